// SPDX-License-Identifier: Apache-2.0
#include "AppConfig.h"
#include "AppError.h"
#include "CursorFixture.h"
#include "FakeUiServices.h"
#include "FormLoad.h"
#include "ImageListWidget.h"
#include "MainWindow.h"
#include "ProgramPaths.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"
#include "imagelist/Scrambler.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace
{
// Collects each column's header caption in order, so a test can compare the whole header as one
// list; an extra or missing column changes the list's length and fails the comparison.
QStringList headerTitles(const QTreeWidget* list)
{
    QStringList titles;
    for (int i = 0; i < list->columnCount(); ++i)
        titles << list->headerItem()->text(i);
    return titles;
}

// Creates any missing parent folders first, so a path like x/o.cjs under the program folder can be
// written in one call; returns true only when the file opened and every byte was written, so an
// empty byte array succeeds.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The desktop refuses to open anything.
class RefusingUi : public FakeUiServices
{
public:
    bool openUrl(const QUrl& url) override
    {
        openedUrls << url;
        return false;
    }
};
} // namespace

// Drives the window's start-up steps through FormLoadSteps and RunFormLoad against a fake UI,
// checking which message boxes, opened URLs, settings writes and window state each program-folder
// layout or failing step produces.
class TestFormLoad : public QObject
{
    Q_OBJECT
    TestEnvironment env;
    QTemporaryDir programFolder;

    // Checks the column layout that start-up leaves even after an earlier step failed, so error
    // tests call it to show the later steps still ran; 466 = 133 + 333, so both lists have the
    // same total width.
    void verifyColumns(const MainWindow& window)
    {
        QCOMPARE(headerTitles(window.ListView1), QStringList{"Image File(s)"});
        QCOMPARE(window.ListView1->columnWidth(0), 466);
        QCOMPARE(headerTitles(window.ListView2), QStringList({"Image File", "Result"}));
        QCOMPARE(window.ListView2->columnWidth(0), 133);
        QCOMPARE(window.ListView2->columnWidth(1), 333);
    }

private slots:
    // Runs before every test: empties and recreates the program folder, points the program at it,
    // and clears the stored settings and the application style sheet, so no skin, cursor file or
    // stored "Snapshot" value leaks from one test into the next.
    void init()
    {
        QVERIFY(programFolder.isValid());
        QDir(programFolder.path()).removeRecursively();
        QDir().mkpath(programFolder.path());
        SetProgramFolder(programFolder.path());
        QSettings("Drovanik", "Drovanik").clear();
        qApp->setStyleSheet(QString());
    }
    // The skin test sets the application style sheet; resetting it keeps later tests' palette and
    // colour checks unaffected.
    void cleanup() { qApp->setStyleSheet(QString()); }

    // Nothing optional in the program folder: a silent start with a white
    // window, the caption, the title and the columns.
    void plainStart()
    {
        FakeUiServices ui;
        // Blanking the title first shows that start-up sets it, rather than the fake keeping an
        // earlier value.
        ui.setApplicationTitle(QString());
        MainWindow window(&ui);
        FormLoadSteps steps = window.formLoadSteps();
        RunFormLoad(steps);

        // An empty boxes list means no step reported an error; with no draw queued, no URL is
        // opened either.
        QCOMPARE(ui.boxes.size(), 0);
        QCOMPARE(window.windowTitle(), QString("Quelmora"));
        QCOMPARE(ui.applicationTitle(), QString("Quelmora"));
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(window.SkinFramework1.calls().isEmpty());
        QCOMPARE(window.palette().color(window.backgroundRole()), QColor(Qt::white));
        QCOMPARE(window.pointer().customCursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(window.pointer().pointer(), Pointer::Default);
        QCOMPARE(ui.openedUrls.size(), 0);
        verifyColumns(window);
    }

    // A skin file is loaded and applied in five calls; the window takes the
    // button-face colour. A folder of that name is no skin.
    void skin_data()
    {
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("skin file") << false;
        QTest::newRow("folder named like the skin") << true;
    }
    void skin()
    {
        QFETCH(bool, asFolder);
        // The skin is looked up at exactly this path under the program folder; the folder row
        // creates a directory of the same name there.
        const QString skinPath = programFolder.path() + "/x/o.cjs";
        const QByteArray sheet = "QPushButton { color: rgb(1, 2, 3); }";
        if (asFolder)
            QVERIFY(QDir().mkpath(skinPath));
        else
            QVERIFY(writeFile(skinPath, sheet));

        FakeUiServices ui;
        MainWindow window(&ui);
        FormLoadSteps steps = window.formLoadSteps();
        RunFormLoad(steps);

        QCOMPARE(ui.boxes.size(), 0);
        if (asFolder) {
            QVERIFY(window.SkinFramework1.calls().isEmpty());
            QCOMPARE(window.palette().color(window.backgroundRole()), QColor(Qt::white));
            return;
        }
        // The fake skin object records each call as text, so this fixes both the calls and their
        // order: load, set options, the two auto-apply switches, then apply to the window.
        QCOMPARE(window.SkinFramework1.calls(),
                 QStringList({"LoadSkin(" + skinPath + ", )", "ApplyOptions = 1",
                              "AutoApplyNewWindows = true", "AutoApplyNewThreads = true",
                              "ApplyWindow(Form1)"}));
        QCOMPARE(window.backgroundRole(), QPalette::Button);
        QCOMPARE(window.palette().color(window.backgroundRole()),
                 window.palette().color(QPalette::Button));
        QVERIFY(window.palette().color(window.backgroundRole()) != QColor(Qt::white));
        // The skin file's bytes become the application style sheet unchanged.
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(sheet));
        verifyColumns(window);
    }

    // An existing apply-option value keeps its other bits.
    void skinOptionsKeepOtherBits()
    {
        QVERIFY(writeFile(programFolder.path() + "/x/o.cjs", ""));
        FakeUiServices ui;
        MainWindow window(&ui);
        // Presets option bits 6 (binary 110); start-up must OR in bit 1, giving 6 | 1 = 7, rather
        // than overwrite the value with 1.
        window.SkinFramework1.setApplyOptions(6);
        FormLoadSteps steps = window.formLoadSteps();
        RunFormLoad(steps);
        QCOMPARE(window.SkinFramework1.ApplyOptions(), 7);
    }

    void cursorFile()
    {
        // The arguments 5 and 7 come back below as the loaded cursor's hot spot.
        QVERIFY(WriteCursorFile(programFolder.path() + "/HAND-M.CUR", 5, 7));
        FakeUiServices ui;
        MainWindow window(&ui);
        FormLoadSteps steps = window.formLoadSteps();
        RunFormLoad(steps);

        QCOMPARE(ui.boxes.size(), 0);
        const QCursor custom = window.pointer().customCursor();
        QCOMPARE(custom.shape(), Qt::BitmapCursor);
        QCOMPARE(custom.pixmap().size(), QSize(32, 32));
        QCOMPARE(custom.hotSpot(), QPoint(5, 7));
        // A red centre pixel shows the image was read from the file rather than taken from a stock
        // shape.
        QCOMPARE(custom.pixmap().toImage().pixelColor(16, 16), QColor(Qt::red));
        // Loading the image does not change the pointer state.
        QCOMPARE(window.pointer().pointer(), Pointer::Default);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    // A cursor file that is no picture fails step 106 alone.
    void unreadableCursorFile()
    {
        QVERIFY(writeFile(programFolder.path() + "/HAND-M.CUR", "this is not a cursor"));
        FakeUiServices ui;
        // 0.06 is a draw that opens the home page, so the single opened URL checked below proves
        // the steps after the failing one still ran.
        ui.draws.enqueue(0.06); // the draw after the failing step still runs
        MainWindow window(&ui);
        FormLoadSteps steps = window.formLoadSteps();
        RunFormLoad(steps);

        QCOMPARE(ui.boxes.size(), 1);
        // The report names the failing step's number, 106, and ends in "\r\r"; the test matches
        // this fragment rather than the whole text.
        QVERIFY2(
            ui.boxes[0].text.contains("\r\nin Tavrino2021/08/31.Form1.Form_Load at line 106\r\r"),
            qPrintable(ui.boxes[0].text));
        QCOMPARE(ui.boxes[0].title, QString("Application Error"));
        QCOMPARE(ui.boxes[0].style, 48);
        // After the failure the custom cursor stays the default pointing hand.
        QCOMPARE(window.pointer().customCursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(ui.openedUrls.size(), 1);
        verifyColumns(window);
    }

    // As the row names state, a draw d becomes a number from 1 to 100, e.g. 0.0599 gives 6 and
    // 0.9999 gives 100; only 7, from draws 0.06 up to below 0.07, opens the home page.
    void homePageDraw_data()
    {
        QTest::addColumn<double>("draw");
        QTest::addColumn<bool>("opens");
        QTest::newRow("0 draws 1") << 0.0 << false;
        QTest::newRow("0.0599 draws 6") << 0.0599 << false;
        QTest::newRow("0.06 draws 7") << 0.06 << true;
        QTest::newRow("0.0699 draws 7") << 0.0699 << true;
        QTest::newRow("0.07 draws 8") << 0.07 << false;
        QTest::newRow("0.9999 draws 100") << 0.9999 << false;
    }
    void homePageDraw()
    {
        QFETCH(double, draw);
        QFETCH(bool, opens);
        FakeUiServices ui;
        ui.draws.enqueue(draw);
        MainWindow window(&ui);
        FormLoadSteps steps = window.formLoadSteps();
        RunFormLoad(steps);
        QCOMPARE(ui.boxes.size(), 0);
        // An empty queue afterwards shows that start-up took exactly one draw.
        QCOMPARE(ui.draws.size(), 0);
        QCOMPARE(ui.openedUrls, opens ? QList<QUrl>{QUrl(AppConfig::HomePage)} : QList<QUrl>{});
    }

    void homePageRefused()
    {
        RefusingUi ui;
        // 0.065 lies in the opening range, so the refusal is reported as a failure of step 108
        // while start-up still finishes the columns.
        ui.draws.enqueue(0.065);
        MainWindow window(&ui);
        FormLoadSteps steps = window.formLoadSteps();
        RunFormLoad(steps);
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains("Form1.Form_Load at line 108\r\r"));
        verifyColumns(window);
    }

    // The record of the sample images runs at 110 while "Snapshot" is empty,
    // and at 130 only if it is still empty then.
    void sampleRecord_data()
    {
        // Rows: an empty value that the record fills runs once at 110 and is skipped at 130; a
        // record that writes nothing runs at both; a value already stored skips both.
        QTest::addColumn<QString>("snapshotBefore");
        QTest::addColumn<QString>("recordWrites");
        QTest::addColumn<int>("runs");
        QTest::newRow("first start: recorded once") << QString() << "scrambled" << 1;
        QTest::newRow("empty sample folder: tried twice") << QString() << QString() << 2;
        QTest::newRow("already recorded: not run") << "scrambled"
                                                   << "other" << 0;
    }
    void sampleRecord()
    {
        QFETCH(QString, snapshotBefore);
        QFETCH(QString, recordWrites);
        QFETCH(int, runs);
        SettingsStore settings;
        if (!snapshotBefore.isEmpty())
            settings.write("Snapshot", snapshotBefore);

        FakeUiServices ui;
        MainWindow window(&ui);
        FormLoadSteps steps = window.formLoadSteps();
        int ran = 0;
        // Replaces the real recorder with a counter that stores recordWrites, so the check at 130
        // sees whatever the run at 110 left behind.
        steps.recordSampleFiles = [&] {
            ++ran;
            settings.write("Snapshot", recordWrites);
        };
        RunFormLoad(steps);
        QCOMPARE(ran, runs);
        QCOMPARE(ui.boxes.size(), 0);
    }

    // A failing record is reported with 110; start-up goes on with 130 and the columns.
    void failingRecord()
    {
        FakeUiServices ui;
        MainWindow window(&ui);
        FormLoadSteps steps = window.formLoadSteps();
        QStringList ran;
        // The first call throws and the second succeeds; two runs show that a failure at 110
        // leaves "Snapshot" empty, so 130 tries again.
        steps.recordSampleFiles = [&] {
            ran << "record";
            if (ran.size() == 1)
                throw AppError("Path not found", ErrorNumber::PathNotFound);
            SettingsStore().write("Snapshot", "scrambled");
        };
        RunFormLoad(steps);
        QCOMPARE(ran.size(), 2);
        QCOMPARE(ui.boxes.size(), 1);
        // The exception's message leads the report, followed by the step number 110.
        QVERIFY(ui.boxes[0].text.startsWith(
            "Path not found\r\nin Tavrino2021/08/31.Form1.Form_Load at line 110\r\r"));
        verifyColumns(window);
    }

    // The window's own start-up records the files of its Samples folder once.
    void windowRecordsSamples()
    {
        // Creates two empty files; the stored value must list their full paths in this order,
        // joined by "|".
        QDir(programFolder.path()).mkdir("Samples");
        for (const char* name : {"a.png", "b.png"}) {
            QFile file(programFolder.filePath(QString("Samples/") + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        FakeUiServices ui;
        MainWindow window(&ui);
        FormLoadSteps steps = window.formLoadSteps();
        RunFormLoad(steps);
        QCOMPARE(ui.boxes.size(), 0);
        const QString stored = SettingsStore().read("Snapshot", "");
        const QString folder = programFolder.path() + "/Samples/";
        // The stored value is scrambled with AppConfig::SampleKey, so unscrambling it with the
        // same key must give the joined list of paths.
        QCOMPARE(UnscrambleText(ui, stored, AppConfig::SampleKey),
                 folder + "a.png|" + folder + "b.png");
    }

    // Each failing step is reported once with its number, and the rest of
    // the sequence still runs.
    void failingSteps_data()
    {
        // Caption and icon failures both report 102, so they share one step number.
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("line");
        QTest::newRow("skin") << "skin" << 100;
        QTest::newRow("caption") << "caption" << 102;
        QTest::newRow("icon") << "icon" << 102;
    }
    void failingSteps()
    {
        QFETCH(QString, step);
        QFETCH(int, line);
        FakeUiServices ui;
        ui.setApplicationTitle(QString());
        MainWindow window(&ui);
        FormLoadSteps steps = window.formLoadSteps();
        // Only the chosen step is replaced by this thrower; the other steps keep the window's own
        // code.
        const auto fail = [] { throw AppError("Step failed"); };
        if (step == "skin")
            steps.applySkin = fail;
        else if (step == "caption")
            steps.setCaption = [&](const QString&) { fail(); };
        else
            steps.setIcon = fail;
        RunFormLoad(steps);
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains(QString("Form1.Form_Load at line %1\r\r").arg(line)));
        // The application title is set even when the caption step fails; only the window title
        // stays empty in that case.
        QCOMPARE(ui.applicationTitle(), QString("Quelmora"));
        QCOMPARE(window.windowTitle(), step == "caption" ? QString() : QString("Quelmora"));
        verifyColumns(window);
    }
};

// QTEST_MAIN creates the application object and runs every private slot, with init and cleanup
// around each test.
QTEST_MAIN(TestFormLoad)
#include "tst_formload.moc"
