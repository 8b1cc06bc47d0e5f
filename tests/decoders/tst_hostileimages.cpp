// SPDX-License-Identifier: Apache-2.0
// Small files that claim large or costly pictures: each tool and the library
// refuse each one (QRCode 3 or 4, the barcode tool 1) without a result.

#include "ImageDecoders.h"
#include "ToolOutput.h"
#include "ToolRuns.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ToolRuns;

// Every case comes from the corpus script; all reader runs share one folder, and RunReader removes
// any Result.dec left there before each run.
class TestHostileImages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_corpus;
    QTemporaryDir m_readerFolder;
    // Pairs of file name and the reader's expected exit status.
    QList<QPair<QString, int>> m_cases;

private slots:
    void initTestCase()
    {
        QProcess script;
        script.start(QStringLiteral("python3"),
                     {QStringLiteral(QUELMORA_CORPUS_SCRIPT), m_corpus.path()});
        QVERIFY(script.waitForFinished(60000));
        QCOMPARE(script.exitCode(), 0);
        // The script prints one case per line, name and status separated by a tab; lines without
        // exactly two fields are skipped, including the empty one after the final newline.
        for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 2)
                m_cases.append({QString::fromUtf8(fields[0]), fields[1].toInt()});
        }
        // Without this check, a script that printed nothing would leave the data-driven test with
        // no rows, and it would pass.
        QVERIFY(m_cases.size() >= 10);
    }

    void eachIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("readerStatus");
        for (const auto& [name, status] : m_cases)
            QTest::newRow(name.toUtf8().constData()) << name << status;
    }

    void eachIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(int, readerStatus);
        const QString path = m_corpus.filePath(name);

        const Outcome reader = RunReader(path, m_readerFolder.path());
        QCOMPARE(reader.status, readerStatus);
        QCOMPARE(reader.out, QByteArray());
        const Outcome tool = RunBarcodeTool(QStringLiteral(QUELMORA_BARCODE_TOOL), path);
        QCOMPARE(tool.status, 1);
        QCOMPARE(tool.out, QByteArray());

        // The library functions take the path in the local 8-bit file-name encoding.
        const std::string bytes = QFile::encodeName(path).toStdString();
        const decoders::ReaderAnswer answer = decoders::ReadWithReader(bytes);
        QCOMPARE(answer.status, readerStatus);
        QVERIFY(answer.text.empty());
        // Even with no text, the library must give a reason for refusing.
        QVERIFY(!answer.error.empty());
        QCOMPARE(decoders::ScanWithZbar(bytes).status, 1);
    }
};

QTEST_GUILESS_MAIN(TestHostileImages)
#include "tst_hostileimages.moc"
