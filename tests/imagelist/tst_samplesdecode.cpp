// SPDX-License-Identifier: Apache-2.0
// Every shipped sample image decodes to the text of its manifest, with the
// barcode tool as the program runs it, or with the program's own QR reader
// for the samples the barcode tool cannot read.

#include "SampleManifest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{
const QString SamplesDir = QUELMORA_PROGRAM_DIR "/Samples";

struct Sample {
    QString image, decoder, expected;
};

QList<Sample> manifest()
{
    QFile file(QUELMORA_SOURCE_DIR "/Samples/manifest.tsv");
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no sample manifest");
    QList<Sample> samples;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QStringList fields = QString::fromUtf8(lines.at(i)).split('\t');
        if (fields.size() != 3)
            qFatal("bad manifest row %d", i + 1);
        samples << Sample{fields.at(0), fields.at(1), UnescapeManifestText(fields.at(2))};
    }
    return samples;
}

QByteArray run(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return "did not end";
    return process.readAllStandardOutput();
}
} // namespace

class TestSamplesDecode : public QObject
{
    Q_OBJECT

private slots:
    // The program folder holds the images of the manifest and nothing else,
    // since every file there is loaded into the image list.
    void programFolderHoldsExactlyTheSamples()
    {
        QStringList images;
        QSet<QString> formats;
        for (const Sample& sample : manifest()) {
            images << sample.image;
            formats << sample.image.section('.', -1);
        }
        images.sort();
        QCOMPARE(QDir(SamplesDir)
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 images);
        QVERIFY(images.size() >= 6 && images.size() <= 10);
        QCOMPARE(formats, QSet<QString>({"png", "jpg", "gif", "bmp"}));
    }

    void decode_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<QString>("expected");
        for (const Sample& sample : manifest())
            QTest::newRow(qPrintable(sample.image))
                << sample.image << sample.decoder << sample.expected;
    }
    void decode()
    {
        QFETCH(QString, image);
        QFETCH(QString, decoder);
        QFETCH(QString, expected);
        const QString path = SamplesDir + '/' + image;
        QVERIFY(QFile::exists(path));
        const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
        QVERIFY2(!zbarimg.isEmpty(), "zbarimg is not installed");
        const QString zbarText =
            QString::fromUtf8(run(zbarimg, {"--nodbus", "-q", "-Sqrcode.binary", path}));
        if (decoder == "zbar") {
            QCOMPARE(zbarText, "QR-Code:" + expected + QChar('\n'));
            return;
        }
        // The manifest says zbar cannot read it: that is what the sample shows.
        QCOMPARE(decoder, QString("qrcode"));
        QCOMPARE(zbarText, QString());
        // The reader leaves its result in "Result.dec" of its current folder.
        QTemporaryDir work;
        run(QUELMORA_QRCODE_PROGRAM, {"type=decode", "output=" + path}, work.path());
        QFile result(work.filePath("Result.dec"));
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(result.readAll()), expected);
    }
};

QTEST_GUILESS_MAIN(TestSamplesDecode)
#include "tst_samplesdecode.moc"
