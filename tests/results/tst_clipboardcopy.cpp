// SPDX-License-Identifier: Apache-2.0
#include "LocationTags.h"
#include "ResultsForm.h"
#include "results/ClipboardText.h"
#include "results/ResultsButtons.h"

#include <QTest>

namespace
{
// The "\r\r" marks a paragraph break. Tests compare the box text with this string exactly.
const QString CopiedMessage =
    QStringLiteral("Results have been copied to the clipboard.\r\rClick a text area where you "
                   "normally type and press Ctrl+V to paste the clipboard.");
}

// Drives PushButton18_Click (copy) and PushButton8_Click (clear list) on a ResultsForm. Its fake
// ui records the clipboard, message boxes and event pumps, and runs onPump at each pump.
class TestClipboardCopy : public QObject
{
    Q_OBJECT

private slots:
    // Every column but the last is padded with spaces to the widest entry in the whole list,
    // marked or not, and followed by a tab. The last cell loses its trailing spaces, and each line
    // ends in \r\n. In the first row, "photo_12.png" has 12 characters, so "a.png" gets 7 spaces.
    // Titles only set the column count and never appear in the copied text.
    void copiedText_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("expected");
        const QStringList two{"Image File", "Result"};
        QTest::newRow("example: widths 12 and 5")
            << Rows{{"a.png", "hello"}, {"photo_12.png", "x"}} << QList<int>{1, 2} << two
            << "a.png       \thello\r\nphoto_12.png\tx\r\n";
        QTest::newRow("empty last cell ends in a tab")
            << Rows{{"a.png", ""}, {"bb.png", "long result"}} << QList<int>{1} << two
            << "a.png \t\r\n";
        QTest::newRow("unmarked long name widens the padding")
            << Rows{{"a.png", "r"}, {"very_long_name.png", "s"}} << QList<int>{1} << two
            << "a.png             \tr\r\n";
        QTest::newRow("marked subset in list order")
            << Rows{{"a.png", "1"}, {"b.png", "2"}, {"c.png", "3"}} << QList<int>{3, 1} << two
            << "a.png\t1\r\nc.png\t3\r\n";
        QTest::newRow("none marked takes every row")
            << Rows{{"a.png", "1"}, {"bb.png", "2"}} << QList<int>{} << two
            << "a.png \t1\r\nbb.png\t2\r\n";
        QTest::newRow("trailing spaces of the last cell go")
            << Rows{{"a.png", "x  "}} << QList<int>{} << two << "a.png\tx\r\n";
        QTest::newRow("tab and line break inside a result stay")
            << Rows{{"a.png", "x\ty\r\nz"}} << QList<int>{} << two << "a.png\tx\ty\r\nz\r\n";
        // "mid" sets that column's width to 3, so the empty cell becomes three spaces. The third
        // title makes a third column.
        QTest::newRow("empty middle cell becomes spaces")
            << Rows{{"a", "", "c"}, {"bb", "mid", "c"}} << QList<int>{}
            << QStringList{"Image File", "Result", "Note"} << "a \t   \tc\r\nbb\tmid\tc\r\n";
    }
    // The clipboard starts as "before", so a copy that placed nothing fails the comparison.
    void copiedText()
    {
        QFETCH(Rows, rows);
        QFETCH(QList<int>, marked);
        QFETCH(QStringList, titles);
        QFETCH(QString, expected);
        ResultsForm window(rows, titles);
        for (int r : marked)
            window.results.setChecked(r, true);
        window.ui.clipboard = QStringLiteral("before");

        PushButton18_Click(window.form);

        QCOMPARE(window.ui.clipboard, expected);
        QVERIFY(window.ui.clipboardHasText);
    }

    // onPump samples the state at every pump while copying. The check on pumps > 0 proves that
    // sampling actually happened.
    void messageStatusAndBusyState()
    {
        ResultsForm window(Rows{{"a.png", "x"}});
        bool busyWhileCopying = true;
        window.ui.onPump = [&] {
            busyWhileCopying =
                busyWhileCopying && window.pointer.busy() &&
                window.bar.text() == QStringLiteral("Copying text to clipboard.. please wait..");
        };

        PushButton18_Click(window.form);

        QVERIFY(window.ui.pumps > 0);
        // Hourglass and status text must hold during every pump. Afterwards the pointer is Default
        // and the status is back to "Progress Bar".
        QVERIFY(busyWhileCopying);
        QCOMPARE(window.ui.boxes.size(), 1);
        QCOMPARE(window.ui.boxes.first().text, CopiedMessage);
        QCOMPARE(window.ui.boxes.first().style, int(StylePlain));
        QCOMPARE(window.ui.boxes.first().title, window.ui.applicationTitle());
        // The status text and the hourglass stay while the box is open.
        QCOMPARE(window.pointerAtBox, QList<Pointer>{Pointer::Hourglass});
        QCOMPARE(window.statusAtBox, QStringList{"Copying text to clipboard.. please wait.."});
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
        QCOMPARE(window.bar.text(), QStringLiteral("Progress Bar"));
    }

    // An empty list makes no clipboard attempt and keeps the old clipboard text, yet the same
    // "copied" message appears.
    void emptyListLeavesTheClipboardAndStillTells()
    {
        ResultsForm window;
        window.ui.clipboard = QStringLiteral("kept");
        window.ui.clipboardHasText = true;

        PushButton18_Click(window.form);

        QCOMPARE(window.ui.clipboardAttempts, 0);
        QCOMPARE(window.ui.clipboard, QStringLiteral("kept"));
        QCOMPARE(window.ui.boxTexts(), QStringList{CopiedMessage});
    }

    void listClearedMeanwhileIsReportedThenTheMessage()
    {
        ResultsForm window(Rows{{"a.png", "x"}, {"b.png", "y"}});
        window.ui.onPump = [&] { window.results.clear(); };

        PushButton18_Click(window.form);

        QCOMPARE(window.ui.boxes.size(), 2);
        QCOMPARE(window.ui.boxes.first().title, QStringLiteral("Application Error"));
        QVERIFY(window.ui.boxes.first().text.contains(QLatin1String(LocationTag::CopyResults) +
                                                      QStringLiteral("at line 110\r\r")));
        QCOMPARE(window.ui.boxes.at(1).text, CopiedMessage);
        QCOMPARE(window.ui.clipboardAttempts, 0);
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
    }

    void clipboardRetries_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("clipboard");
        // Each helper makes at most 1000 attempts: with 1999 failures the clear
        // gives up and the placing succeeds at its very last attempt.
        QTest::newRow("busy once") << 1 << "a.png\tx\r\n";
        QTest::newRow("last attempt succeeds") << 1999 << "a.png\tx\r\n";
        // 5000 failures exhaust both helpers' 1000 attempts, so the clipboard keeps "before".
        QTest::newRow("gives up silently") << 5000 << "before";
    }
    // Expected attempts are qMin(failures + 2, 2000). With 1 failure, the clear fails once and
    // succeeds, then the placing succeeds: 3 attempts. With 1999, 1000 clear attempts and 1000
    // placing attempts make 2000. The message appears whatever happens.
    void clipboardRetries()
    {
        QFETCH(int, failures);
        QFETCH(QString, clipboard);
        ResultsForm window(Rows{{"a.png", "x"}});
        window.ui.clipboard = QStringLiteral("before");
        window.ui.clipboardFailures = failures;

        PushButton18_Click(window.form);

        QCOMPARE(window.ui.clipboard, clipboard);
        QCOMPARE(window.ui.clipboardAttempts, qMin(failures + 2, 2000));
        QCOMPARE(window.ui.boxTexts(), QStringList{CopiedMessage});
    }

    // Returns false after all 1000 attempts fail. That call uses up the configured failures, so
    // the next call succeeds at its first attempt and sets the text.
    void setTextAnswersWhetherItSucceeded()
    {
        FakeUiServices ui;
        ui.clipboardFailures = 1000;
        QVERIFY(!SetClipboardTextWithRetry(ui, QStringLiteral("t"), 0));
        QCOMPARE(ui.clipboardAttempts, 1000);
        QVERIFY(SetClipboardTextWithRetry(ui, QStringLiteral("t"), 13));
        QCOMPARE(ui.clipboard, QStringLiteral("t"));
    }

    // Clearing removes the rows but keeps both columns. It leaves the image list and status text
    // unchanged and shows no box.
    void clearListRemovesOnlyTheResults()
    {
        ResultsForm window(Rows{{"a.png", "x"}, {"b.png", "y"}});
        window.images.append(QStringLiteral("/p/a.png"));
        window.bar.setText(QStringLiteral("Processing: a.png"));

        PushButton8_Click(window.form);

        QCOMPARE(window.results.rowCount(), 0);
        QCOMPARE(window.results.columnCount(), 2);
        QCOMPARE(window.images.entries(), QStringList{"/p/a.png"});
        QCOMPARE(window.bar.text(), QStringLiteral("Processing: a.png"));
        QCOMPARE(window.ui.boxes.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestClipboardCopy)
#include "tst_clipboardcopy.moc"
