// SPDX-License-Identifier: Apache-2.0
#include "AppConfig.h"
#include "AppError.h"
#include "CommonDialog.h"
#include "ErrorReport.h"
#include "FakeUiServices.h"
#include "LocationTags.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"

#include <QSettings>
#include <QTest>

class TestErrorReport : public QObject
{
    Q_OBJECT
    TestEnvironment env;

private slots:
    void reportText()
    {
        FakeUiServices ui;
        // The message, a location tag and a line number go in, and the box is built from these
        // three alone.
        ShowApplicationError(ui, "File not found", LocationTag::ScanRun, 184);
        QCOMPARE(ui.boxes.size(), 1);
        // The text is built as the message, CR LF, "in" plus the tag's location text, " at line "
        // plus the number, then CR CR and the support note ending in AppConfig::SupportEmail.
        QCOMPARE(ui.boxes[0].text,
                 QString("File not found\r\nin Tavrino2021/08/31.Form1.PushButton2_Click at line "
                         "184\r\rPlease email screenshot of this message to ") +
                     AppConfig::SupportEmail);
        QCOMPARE(ui.boxes[0].title, QString("Application Error"));
        // The box style is compared as a raw number, the one the report always passes.
        QCOMPARE(ui.boxes[0].style, 48);
    }

    // Report and go on; a failing test counts as true; the rest of a failing
    // callee is skipped.
    void trapResumesWithNextStatement()
    {
        FakeUiServices ui;
        // Every failure caught by this trap is reported under the FormLoad tag, which gives the
        // Form_Load location text checked below.
        StatementTrap trap(ui, LocationTag::FormLoad);
        QStringList ran;
        auto callee = [&] {
            ran << "callee start";
            throw AppError("boom");
            ran << "callee rest"; // never reached
        };
        // run returns true when the statement finishes without throwing.
        QVERIFY(trap.run(100, [&] { ran << "100"; }));
        // The AppError stops the callee at the throw. run reports it, returns false and does not
        // rethrow, so the next statement still runs.
        QVERIFY(!trap.run(102, callee));
        QVERIFY(trap.run(104, [&] { ran << "104"; }));
        // A condition that throws is reported and then counts as true, so the guarded line runs.
        if (trap.test(106, [&]() -> bool { throw std::runtime_error("bad test"); }))
            ran << "guarded";
        // A condition that returns false normally is not reported, and its line is skipped.
        if (trap.test(108, [] { return false; }))
            ran << "not guarded";
        QCOMPARE(ran, QStringList({"100", "callee start", "104", "guarded"}));
        QCOMPARE(ui.boxes.size(), 2);
        QVERIFY(ui.boxes[0].text.startsWith(
            "boom\r\nin Tavrino2021/08/31.Form1.Form_Load at line 102\r\r"));
        // A std::runtime_error is reported through its what() text just as an AppError is.
        QVERIFY(ui.boxes[1].text.startsWith("bad test\r\n"));
        QVERIFY(ui.boxes[1].text.contains("at line 106\r\r"));
    }

    void settingsRoundTripInTheirGroup()
    {
        SettingsStore store;
        // When the key has never been written, read returns the default it was given.
        QCOMPARE(store.read("Extension", "*"), QString("*"));
        store.write("Extension", "png");
        QCOMPARE(store.read("Extension", "*"), QString("png"));
        QSettings raw("Drovanik", "Drovanik");
        // The raw QSettings store shows the value kept under a group prefix and not at the top
        // level.
        QCOMPARE(raw.value("Quelmora/Extension").toString(), QString("png"));
    }

    void dialogFilterAndMultiSelection()
    {
        // The description part is kept with its semicolons turned into spaces, and the separate
        // pattern part after the '|' is dropped.
        QCOMPARE(CommonDialog::qtFilter(
                     "All Pictures (*.bmp;*.jpg;*.gif;*.png)|*.bmp;*.jpg;*.gif;*.png"),
                 QString("All Pictures (*.bmp *.jpg *.gif *.png)"));
        // Each description and pattern pair becomes one filter, joined with ";;". The trailing '|'
        // adds no empty filter.
        QCOMPARE(CommonDialog::qtFilter("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|"),
                 QString("Text Files (*.txt);;All Files (*.*)"));

        FakeUiServices ui;
        CommonDialog dialog;
        // The flag value is set as a raw number. The test checks only that it makes the dialog
        // request come out multi-select.
        dialog.Flags = 2621953;
        ui.openAnswers.enqueue({"/p/a.png", "/p/b.png"});
        QVERIFY(dialog.ShowOpen(ui));
        // A multiple selection is stored as the folder followed by each file name, each part
        // separated by a NUL character.
        QCOMPARE(dialog.FileName, QString("/p") + QChar(0) + "a.png" + QChar(0) + "b.png");
        QVERIFY(ui.dialogRequests.last().multiSelect);

        QVERIFY(!dialog.ShowOpen(ui)); // cancelled: the name stays
        // The cancelled dialog keeps the earlier value: "/p" (2) + NUL + "a.png" (5) + NUL +
        // "b.png" (5) = 14 characters.
        QCOMPARE(dialog.FileName.size(), 14);

        QStringList many;
        // Each name is zero-padded to four digits, for example i = 7 gives "/p/file-0007.png" (16
        // characters). In the folder-then-names form the selection comes to 2 + 3000 × 14 = 42002
        // characters, well over the limit.
        for (int i = 0; i < 3000; ++i)
            many << QString("/p/file-%1.png").arg(i, 4, 10, QChar('0'));
        ui.openAnswers.enqueue(many);
        try {
            dialog.ShowOpen(ui);
            QFAIL("a selection over 30000 characters must fail");
        } catch (const AppError& e) {
            // The error is checked by its number alone, with no dialog text involved.
            QCOMPARE(e.number(), 20476);
        }
    }
};

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
