// SPDX-License-Identifier: Apache-2.0
// quelmora-scan's record of each code (jsonl's codes, a row per code in
// tsv), PDF files read page by page, and the bounds on all frames or pages
// of one file, through the real program on files made here.

#include "FrameFiles.h"
#include "QrencodeImages.h"
#include "ScanImages.h"
#include "ScanOutcome.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestPerCode : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir images;
    QString dir;

    QString image(const QString& name) const { return dir + "/" + name; }

    Outcome scan(const QStringList& arguments) const
    {
        QProcess process;
        process.setProgram(QStringLiteral(QUELMORA_PROGRAM_DIR "/quelmora-scan"));
        process.setArguments(arguments);
        process.setWorkingDirectory(dir);
        process.start();
        process.closeWriteChannel();
        return WaitForOutcome(process);
    }

    // The jsonl record of one file.
    QJsonObject record(const QString& name, const QStringList& options = {}) const
    {
        const Outcome outcome = scan(options + QStringList{"--format", "jsonl", name});
        const QJsonDocument json = QJsonDocument::fromJson(outcome.out);
        if (!json.isObject())
            qWarning("not one JSON object: %s", outcome.out.constData());
        return json.object();
    }

    // A grey PGM of a code, as make-pdf.py takes its pages.
    void makePage(const QString& name, const QByteArray& text) const
    {
        runTool("qrencode", {"-s", "6", "-o", image(name + ".png")}, text);
        runTool("convert",
                {image(name + ".png"), "-colorspace", "Gray", "-depth", "8", image(name + ".pgm")});
    }

    void makePdf(const QString& name, const QStringList& pages,
                 const QStringList& options = {}) const
    {
        runTool("python3",
                QStringList{QUELMORA_SOURCE_DIR "/tests/fixtures/make-pdf.py", image(name)} +
                    pages + options);
    }

private slots:
    void initTestCase()
    {
        dir = images.path();
        runTool("qrencode", {"-8", "-o", image("latin1.png")}, "\xE9t\xE9");
        runTool("qrencode", {"-8", "-o", image("utf8.png")}, "\xC3\xA9t\xC3\xA9");
        runTool("qrencode", {"-v", "5", "-l", "Q", "-s", "4", "-m", "4", "-o", image("v5q.png")},
                "version five");
        runTool("qrencode", {"-M", "-v", "3", "-l", "M", "-s", "6", "-o", image("micro.png")},
                "M1CRO");
        makeCode(image("inverted.png"), "light on dark", true);
        makePage("two", "page two");
        makePage("three", "page three");
        // Pages 1 and 4 hold no code.
        makePdf("pages.pdf",
                {"blank:600x800", image("two.pgm"), image("three.pgm"), "blank:300x300"});
        // Eight A4 pages at 300 dpi: more pixels than one image may have, the
        // code on the last page.
        makePdf("long.pdf", QStringList(7, "blank:2480x3508") << image("three.pgm"));
        makePdf("locked.pdf", {image("two.pgm")}, {"--password", "secret"});
        writeBytes(QFile::encodeName(image("broken.pdf")), "%PDF-1.4\n1 0 obj << /Type");
        // More pages than a file may have read, each of four pixels.
        FrameFiles::Tiff(image("many.tif"), std::vector<GreyImage>(1001, GreyImage(2, 2, 255)));
        QImage page2(image("two.png")), page3(image("three.png"));
        std::vector<GreyImage> tiffPages{GreyImage(64, 64, 255)};
        for (const QImage& page : {page2, page3})
            tiffPages.push_back(GreyOf(page));
        FrameFiles::Tiff(image("pages.tif"), tiffPages);
    }

    // The same text from other bytes is another code: its bytes and the
    // character set it was read with say so. Version, level, kind, corners
    // and the reading attempt come with each.
    void codeFacts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("expected"); // the fields to compare

        QTest::newRow("Latin-1") << "latin1.png"
                                 << QJsonObject{{"bytes", "6XTp"},
                                                {"text", QString::fromUtf8("été")},
                                                {"text_encoding", "ISO-8859-1"},
                                                {"eci", QJsonValue::Null},
                                                {"decoder", "zxing"},
                                                {"attempt", "first"},
                                                {"page", 1}};
        QTest::newRow("UTF-8") << "utf8.png"
                               << QJsonObject{{"bytes", "w6l0w6k="},
                                              {"text", QString::fromUtf8("été")},
                                              {"text_encoding", "UTF-8"}};
        QTest::newRow("version and level")
            << "v5q.png"
            << QJsonObject{{"format", "QRCode"},
                           {"version", 5},
                           {"ec_level", "Q"},
                           // 37 modules of 4 pixels, 4 modules in.
                           {"corners", QJsonArray{QJsonArray{16, 16}, QJsonArray{164, 16},
                                                  QJsonArray{164, 164}, QJsonArray{16, 164}}}};
        QTest::newRow("Micro QR") << "micro.png"
                                  << QJsonObject{{"format", "MicroQRCode"},
                                                 {"version", 3},
                                                 {"ec_level", "M"},
                                                 {"attempt", "micro-qr"}};
        QTest::newRow("the reader's further attempts")
            << "inverted.png"
            << QJsonObject{{"decoder", "reader"}, {"attempt", "inverted"}, {"version", 1}};
    }
    void codeFacts()
    {
        QFETCH(QString, name);
        QFETCH(QJsonObject, expected);
        const QJsonObject row = record(name);
        const QJsonArray codes = row.value("codes").toArray();
        QCOMPARE(codes.size(), 1);
        const QJsonObject code = codes.first().toObject();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(code.value(it.key()) == it.value(),
                     qPrintable(it.key() + ": " + QJsonDocument(code).toJson()));
        // Beside the symbols scripts read today, unchanged.
        QCOMPARE(row.value("symbols").toArray().first(), code.value("text"));
    }

    // Each page of a PDF is read like an image; codes say their page, and a
    // row per code carries them in tsv.
    void pdfPages()
    {
        const QJsonObject row = record("pages.pdf");
        QCOMPARE(row.value("status").toString(), "decoded");
        QCOMPARE(row.value("symbols").toArray(), (QJsonArray{"page two", "page three"}));
        const QJsonArray codes = row.value("codes").toArray();
        QCOMPARE(codes.size(), 2);
        QCOMPARE(codes[0].toObject().value("page").toInt(), 2);
        QCOMPARE(codes[1].toObject().value("page").toInt(), 3);
        QVERIFY(!row.contains("error"));

        const Outcome tsv = scan({"--format", "tsv", "--one-row-per-code", "pages.pdf"});
        QCOMPARE(tsv.exitCode, 0);
        const QList<QByteArray> lines = tsv.out.split('\n');
        QCOMPARE(lines.value(0), "path\tstatus\tdecoder\ttext\tdata\tpage\tversion\tec_level\t"
                                 "text_encoding\tbytes_base64\tcorners");
        QVERIFY2(lines.value(1).startsWith("pages.pdf\tdecoded\tzxing\tpage two \\\\| page "
                                           "three\tpage two\t2\t1\tL\t"),
                 lines.value(1));
        QVERIFY2(lines.value(2).contains("\tpage three\t3\t1\tL\t"), lines.value(2));

        // Coarser pages: still read, a fraction of the pixels.
        QCOMPARE(record("pages.pdf", {"--pdf-dpi", "150"}).value("symbols").toArray().size(), 2);
    }

    // Multi-page TIFFs say the pages of their codes the same way.
    void tiffPages()
    {
        const QJsonArray codes = record("pages.tif").value("codes").toArray();
        QCOMPARE(codes.size(), 2);
        QCOMPARE(codes[0].toObject().value("page").toInt(), 2);
        QCOMPARE(codes[1].toObject().value("page").toInt(), 3);
    }

    // PDFs that cannot be read are unreadable with the reason, like bad images.
    void badPdfs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("encrypted") << "locked.pdf"
                                   << "cannot read the PDF: it is encrypted and needs a password";
        QTest::newRow("broken") << "broken.pdf"
                                << "cannot read the PDF: not a readable PDF file";
    }
    void badPdfs()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const Outcome outcome = scan({"--format", "jsonl", name});
        QCOMPARE(outcome.exitCode, 4);
        const QJsonObject row = QJsonDocument::fromJson(outcome.out).object();
        QCOMPARE(row.value("status").toString(), "unreadable");
        QCOMPARE(row.value("error").toString(), error);
        QVERIFY2(outcome.err.contains(error.toUtf8()), outcome.err);
    }

    // A document is read to its end: each page keeps one image's bound.
    void longPdfReadToItsEnd()
    {
        const QJsonObject row = record("long.pdf");
        QCOMPARE(row.value("status").toString(), "decoded");
        const QJsonArray codes = row.value("codes").toArray();
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes[0].toObject().value("page").toInt(), 8);
        QVERIFY(!row.contains("error"));
    }

    // The pages past the bounds are left out, and the row says so.
    void pagesLeftOutAreNamed()
    {
        const QJsonObject row = record("many.tif");
        QCOMPARE(row.value("status").toString(), "no-code");
        QCOMPARE(row.value("error").toString(),
                 "pages 1001 and on left out: the pages of one file together may have at most "
                 "1000 pages");
    }
};

QTEST_GUILESS_MAIN(TestPerCode)
#include "tst_percode.moc"
