// SPDX-License-Identifier: Apache-2.0
#include "AppError.h"
#include "FileSizeLimit.h"
#include "LocationTags.h"
#include "ResultsForm.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "results/ResultsButtons.h"
#include "results/ResultsText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Drives PushButton7_Click (save list). The fake ui's saveAnswers supplies the chosen path; with
// no answer queued, the dialog counts as cancelled.
class TestResultsText : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir dir;

    void checkErrorReportAt120(const FakeUiServices& ui)
    {
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes.first().title, QStringLiteral("Application Error"));
        QCOMPARE(ui.boxes.first().style, int(StyleWarning));
        QVERIFY2(ui.boxes.first().text.contains(QLatin1String(LocationTag::SaveResultsText) +
                                                QStringLiteral("at line 120\r\r")),
                 qPrintable(ui.boxes.first().text));
    }

private slots:
    // Removing and recreating the folder gives each test an empty folder at the same path.
    void init()
    {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    // The title line holds as many titles as the first row has non-empty cells. Each non-empty
    // cell is followed by a tab, while empty cells are skipped, so later text moves left. A row
    // with no text becomes an empty line, and the file ends with one extra \r\n. The last row
    // expects UTF-8 bytes.
    void savedFileLayout_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("all filled") << Rows{{"a.png", "hello"}, {"b.png", "world"}}
                                    << QByteArray("Image File\tResult\t\r\n"
                                                  "a.png\thello\t\r\n"
                                                  "b.png\tworld\t\r\n"
                                                  "\r\n");
        QTest::newRow("first result empty: one title")
            << Rows{{"/p/a.png", ""}, {"b.png", "x"}}
            << QByteArray("Image File\t\r\n/p/a.png\t\r\nb.png\tx\t\r\n\r\n");
        QTest::newRow("empty file text moves the result left")
            << Rows{{"a.png", "r1"}, {"", "r2"}}
            << QByteArray("Image File\tResult\t\r\na.png\tr1\t\r\nr2\t\r\n\r\n");
        QTest::newRow("row with no text is an empty line")
            << Rows{{"a.png", "r1"}, {"", ""}, {"c.png", "r3"}}
            << QByteArray("Image File\tResult\t\r\na.png\tr1\t\r\n\r\nc.png\tr3\t\r\n\r\n");
        QTest::newRow("tab and line break inside a result stay as they are")
            << Rows{{"a.png", "x\ty\r\nz"}}
            << QByteArray("Image File\tResult\t\r\na.png\tx\ty\r\nz\t\r\n\r\n");
        QTest::newRow("locale encoding")
            << Rows{{"Märchen.png", "日本"}}
            << QByteArray("Image File\tResult\t\r\n"
                          "M\xc3\xa4rchen.png\t\xe6\x97\xa5\xe6\x9c\xac\t\r\n"
                          "\r\n");
    }
    void savedFileLayout()
    {
        QFETCH(Rows, rows);
        QFETCH(QByteArray, expected);
        ResultsForm window(rows);
        const QString path = dir.filePath("results.txt");
        window.ui.saveAnswers << path;

        PushButton7_Click(window.form);

        QCOMPARE(window.ui.boxes.size(), 0);
        QCOMPARE(readBytes(path), expected);
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
        QCOMPARE(window.dialog.Flags, 2621953L);
        const FileDialogRequest request = window.ui.dialogRequests.value(0);
        QCOMPARE(request.title, QStringLiteral("Save List"));
        QCOMPARE(request.qtFilter, QStringLiteral("Text Files (*.txt);;All Files (*.*)"));
    }

    // The file holds exactly ResultsTextLayout's text followed by one \r\n.
    void layoutIsTheFileWithoutItsLastLineBreak()
    {
        ResultsForm window(Rows{{"a.png", "hello"}, {"", "r2"}});
        const QString path = dir.filePath("results.txt");
        window.ui.saveAnswers << path;
        PushButton7_Click(window.form);
        QCOMPARE(readBytes(path), (ResultsTextLayout(window.ui, window.results) + "\r\n").toUtf8());
    }

    // With no answer queued, the dialog is cancelled. The image path left in the shared dialog is
    // offered as the initial name, and the image must stay byte for byte as it was, with no box
    // shown.
    void cancelRightAfterTheImageDialogWritesNothing()
    {
        // The open dialog left an image's path in the shared dialog.
        const QString image = dir.filePath("photo.png");
        writeBytes(image, "\x89PNG image bytes");
        ResultsForm window(Rows{{"photo.png", "hello"}});
        window.dialog.FileName = image;

        PushButton7_Click(window.form);

        QCOMPARE(window.ui.dialogRequests.size(), 1);
        QCOMPARE(window.ui.dialogRequests.first().initialName, image);
        QCOMPARE(readBytes(image), QByteArray("\x89PNG image bytes"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"photo.png"});
        QCOMPARE(window.ui.boxes.size(), 0);
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
    }

    // The second dialog offers the path chosen by the first.
    void proposesTheNameItLastHeld()
    {
        ResultsForm window(Rows{{"a.png", "x"}});
        const QString first = dir.filePath("first.txt");
        window.ui.saveAnswers << first;
        PushButton7_Click(window.form);
        PushButton7_Click(window.form); // cancelled
        QCOMPARE(window.ui.dialogRequests.size(), 2);
        QCOMPARE(window.ui.dialogRequests.at(1).initialName, first);
    }

    // The 5000-byte file must end up exactly as long as the new text, and no extension is added.
    // Permissions survive, and no other file remains beside it. User flags appear because Qt
    // reports them for the owner when the current user owns the file.
    void replacesAnExistingFileKeepingNameAndPermissions()
    {
        const QString path = dir.filePath("results"); // no extension, none added
        writeBytes(path, QByteArray(5000, 'o'));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        ResultsForm window(Rows{{"a.png", "x"}});
        window.ui.saveAnswers << path;

        PushButton7_Click(window.form);

        QCOMPARE(window.ui.boxes.size(), 0);
        QCOMPARE(readBytes(path), QByteArray("Image File\tResult\t\r\na.png\tx\t\r\n\r\n"));
        QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                               QFile::WriteUser | QFile::ReadGroup);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"results"});
    }

    void emptyListIsReportedAndCreatesNoFile()
    {
        ResultsForm window;
        const QString path = dir.filePath("results.txt");
        window.ui.saveAnswers << path;

        PushButton7_Click(window.form);

        checkErrorReportAt120(window.ui);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
    }

    // The list is cleared at the fifth pump. The pointer must never be Default during building,
    // and the result is the line-120 report with no file created.
    void busyWhileBuildingAndListClearedMeanwhileWritesNothing()
    {
        // Another click empties the list while the text is being built.
        ResultsForm window(Rows{{"a.png", "x"}, {"b.png", "y"}, {"c.png", "z"}});
        const QString path = dir.filePath("results.txt");
        window.ui.saveAnswers << path;
        QList<Pointer> pointerAtPump;
        window.ui.onPump = [&] {
            pointerAtPump << window.pointer.pointer();
            if (pointerAtPump.size() == 5)
                window.results.clear();
        };

        PushButton7_Click(window.form);

        QCOMPARE(pointerAtPump.size(), 5);
        QVERIFY(!pointerAtPump.contains(Pointer::Default));
        checkErrorReportAt120(window.ui);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
    }

    // The report names the full target path, and the plain file named like a folder stays
    // unchanged.
    void targetInAFolderThatIsAFileFails()
    {
        const QString notAFolder = dir.filePath("plain");
        writeBytes(notAFolder, "x");
        ResultsForm window(Rows{{"a.png", "x"}});
        window.ui.saveAnswers << notAFolder + "/results.txt";

        PushButton7_Click(window.form);

        checkErrorReportAt120(window.ui);
        QVERIFY(window.ui.boxes.first().text.contains(notAFolder + "/results.txt"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"plain"});
        QCOMPARE(readBytes(notAFolder), QByteArray("x"));
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
    }

    // 2000 rows make a text far larger than the 4096-byte limit. The old content must survive, and
    // no other entry, hidden ones included, may remain.
    void writeFailurePartWayKeepsTheOldFile()
    {
        const QString path = dir.filePath("results.txt");
        const QByteArray old("Image File\tResult\t\r\nold.png\tkept\t\r\n\r\n");
        writeBytes(path, old);
        Rows rows;
        for (int n = 0; n < 2000; ++n)
            rows << QStringList{QStringLiteral("image%1.png").arg(n), QStringLiteral("result")};
        ResultsForm window(rows);
        window.ui.saveAnswers << path;
        {
            // The braces confine the limit object's lifetime to the click.
            FileSizeLimit limit(4096); // the new text is about 40 kB
            PushButton7_Click(window.form);
        }

        checkErrorReportAt120(window.ui);
        QCOMPARE(readBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"results.txt"});
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
    }
};

QTEST_GUILESS_MAIN(TestResultsText)
#include "tst_resultstext.moc"
