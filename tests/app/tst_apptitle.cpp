// SPDX-License-Identifier: Apache-2.0
#include "AppTitle.h"

#include <QTest>

class TestAppTitle : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the rules: drop the last word; while the title is over 40 characters, drop
    // another; a word alone over 40 is cut to 40; a cut that would leave nothing is not made.
    void titleFromDisplayName_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("title");

        // 36 letters plus " bcd" make exactly 40, so after " x" is dropped the 40-character limit
        // stops any further cut.
        const QString forty = QString(36, 'a') + " bcd"; // 40 characters
        // 20 + 1 + 20 = 41. Dropping " c" still leaves 41, over the limit, so " bbbb…" goes too,
        // leaving the 20 a's.
        const QString fortyOne = QString(20, 'a') + " " + QString(20, 'b');
        QTest::newRow("no space keeps the whole name") << "Quelmora"
                                                       << "Quelmora";
        QTest::newRow("short name loses its last word") << "Quelmora QR Scanner"
                                                        << "Quelmora QR";
        QTest::newRow("two words") << "Quelmora Pro"
                                   << "Quelmora";
        QTest::newRow("trailing space is the cut") << "Quelmora "
                                                   << "Quelmora";
        QTest::newRow("40 or fewer: one cut only") << forty + " x" << forty;
        QTest::newRow("41 after the first cut: cut again") << fortyOne + " c" << QString(20, 'a');
        QTest::newRow("many words, cut until 40 or fewer")
            << "Quelmora Batch QR Code Reader For Many Image Files At Once Edition"
            << "Quelmora Batch QR Code Reader For Many";
        // After " x" goes, 45 characters with no space remain, so the text is cut to 40.
        QTest::newRow("long word left after a cut keeps 40 characters")
            << QString(45, 'q') + " x" << QString(40, 'q');
        QTest::newRow("long name without space keeps 40 characters")
            << QString(50, 'z') << QString(40, 'z');
        // The only space is at index 0; cutting there would leave an empty title, so the name
        // stays whole.
        QTest::newRow("cut that would leave nothing is not made") << " Quelmora"
                                                                  << " Quelmora";
    }

    void titleFromDisplayName()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, title);
        const QString made = AppTitleFrom(displayName);
        QCOMPARE(made, title);
        // Checked on every row, beyond the exact expected title.
        QVERIFY(made.size() <= 40);
    }
};

QTEST_GUILESS_MAIN(TestAppTitle)
#include "tst_apptitle.moc"
