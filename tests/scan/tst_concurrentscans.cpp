// SPDX-License-Identifier: Apache-2.0
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// One image of a run and the text its row must carry.
struct ListedImage {
    QString path;
    QString expected;
};

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}
} // namespace

// Two copies of the program scanning at once: both use the same working files
// of the temporary folder and the same result file of the program folder.
class TestConcurrentScans : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir work;

    QString programFolder() const { return work.filePath("program"); }
    QString tempFolder() const { return work.filePath("temp"); }

    // Every third image is inverted: zbar cannot read those, the QR reader
    // can, so both decoders of each run are busy while the other run is.
    QList<ListedImage> makeImages(const QString& run, int count) const
    {
        QList<ListedImage> images;
        QDir().mkpath(work.filePath(run));
        for (int i = 1; i <= count; ++i) {
            const bool inverted = i % 3 == 0;
            const QString text = QStringLiteral("run %1 image %2%3")
                                     .arg(run)
                                     .arg(i, 2, 10, QLatin1Char('0'))
                                     .arg(inverted ? " inverted" : "");
            const QString path = work.filePath(QStringLiteral("%1/img%2.png").arg(run).arg(i));
            QStringList arguments{"-s", "4", "-o", path, text};
            if (inverted)
                arguments << "--foreground=FFFFFF"
                          << "--background=000000";
            if (QProcess::execute("qrencode", arguments) != 0)
                qFatal("qrencode failed");
            // zbar ends its line with a line end, which becomes a blank; the
            // reader's file holds the text alone.
            images << ListedImage{path, inverted ? text : text + ' '};
        }
        return images;
    }

    static QStringList argumentsOf(const QList<ListedImage>& images)
    {
        QStringList arguments;
        for (const ListedImage& image : images)
            arguments << image.path;
        return arguments;
    }

    static QStringList expectedRows(const QList<ListedImage>& images)
    {
        QStringList rows;
        for (const ListedImage& image : images)
            rows << nameOf(image.path) + '\t' + image.expected;
        return rows;
    }

    static QStringList rowsOf(const QByteArray& output)
    {
        QStringList rows;
        const QStringList lines = QString::fromUtf8(output).split(QStringLiteral("\r\n"));
        for (int i = 1; i < lines.size(); ++i)
            if (lines[i].endsWith('\t'))
                rows << lines[i].chopped(1);
        return rows;
    }

private slots:
    void initTestCase()
    {
        // A program folder of the test's own: its result file is not shared
        // with other tests that run the reader of the build.
        QVERIFY(QDir().mkpath(programFolder()));
        for (const char* program : {"quelmora-scan", "QRCode"})
            QVERIFY(QFile::copy(QStringLiteral(QUELMORA_PROGRAM_DIR "/") + program,
                                programFolder() + '/' + program));
        QVERIFY(QDir().mkpath(tempFolder()));
        QVERIFY(QFile::setPermissions(tempFolder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("TEMP", QFile::encodeName(tempFolder()));
    }

    // The shorter run ends while the longer one still decodes: the longer one
    // must keep its barcode tool, and neither may take the other's results.
    void twoScansKeepTheirOwnResults()
    {
        const QList<ListedImage> first = makeImages("a", 30);
        const QList<ListedImage> second = makeImages("b", 45);

        QProcess a;
        QProcess b;
        for (QProcess* scan : {&a, &b}) {
            scan->setProgram(programFolder() + "/quelmora-scan");
            scan->setWorkingDirectory(work.path());
        }
        // The window's scan run, whose tool files both share; the batch
        // engine's workers share no file.
        a.setArguments(QStringList{"--per-image-tools"} + argumentsOf(first));
        b.setArguments(QStringList{"--per-image-tools"} + argumentsOf(second));
        a.start();
        b.start();
        QVERIFY(a.waitForFinished(240000) && b.waitForFinished(240000));
        QCOMPARE(a.exitStatus(), QProcess::NormalExit);
        QCOMPARE(b.exitStatus(), QProcess::NormalExit);
        const QByteArray errors = a.readAllStandardError() + b.readAllStandardError();

        QCOMPARE(rowsOf(a.readAllStandardOutput()), expectedRows(first));
        QCOMPARE(rowsOf(b.readAllStandardOutput()), expectedRows(second));
        QVERIFY2(a.exitCode() == 0 && b.exitCode() == 0, errors.constData());
        // The run that ended last took the tool away.
        QCOMPARE(
            QDir(tempFolder())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
        QCOMPARE(QDir(programFolder()).entryList(QDir::Files),
                 QStringList({"QRCode", "quelmora-scan"}));
    }
};

QTEST_GUILESS_MAIN(TestConcurrentScans)
#include "tst_concurrentscans.moc"
