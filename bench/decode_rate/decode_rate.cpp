// SPDX-License-Identifier: Apache-2.0
// How many of the QR samples each decoder gets right: the zbar method alone
// with our barcode tool (resource 101) and with Debian's zbarimg in its place,
// the QRCode method alone, and the scan run that combines them, per sample
// folder and in total. Run by bench/decode_rate/run.sh.
//
// A zbar answer is right when it equals the expected text as the zbar method
// hands it on (every "QR-Code:" removed, line ends and tabs made blanks, so
// the closing line end becomes a trailing blank); a QRCode answer when it
// equals the expected text exactly; a scan row when it is either.

#include "BenchUi.h"
#include "FileHelpers.h"
#include "MemoryViews.h"
#include "ProgramPaths.h"
#include "SampleManifest.h"
#include "scanrun/BarcodeToolFiles.h"
#include "scanrun/CustomResource.h"
#include "scanrun/DecoderMethods.h"
#include "scanrun/ScanRun.h"
#include "scanrun/ToolResultText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace
{
struct Sample {
    QString folder;
    QString path;
    QString expected;
};

QList<Sample> readManifest(const QString& samples)
{
    QList<Sample> list;
    for (const SampleText& s : ReadSampleManifest(samples))
        list << Sample{s.image.section('/', 0, 0), samples + "/" + s.image, s.expected};
    return list;
}

QString asZbarMethodGivesIt(const QString& expected)
{
    return ToolResultLine("QR-Code:" + expected + "\r\n");
}

struct Tally {
    int images = 0;
    int zbar = 0;
    int debianZbar = 0;
    int reader = 0;
    int scan = 0;
};
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool showMisses = args.contains("--misses");
    QString samples = QDir::cleanPath(QStringLiteral(QUELMORA_QR_SAMPLES_DIR));
    for (const QString& a : args)
        if (!a.startsWith("--"))
            samples = a;

    if (!QFileInfo(samples + "/manifest.tsv").isFile()) {
        std::fprintf(stderr,
                     "no sample images: %s/manifest.tsv is missing (give the samples folder "
                     "as the argument; default ../shared/qr-samples beside the sources)\n",
                     qPrintable(samples));
        return 2;
    }
    const QList<Sample> list = readManifest(samples);
    if (list.isEmpty()) {
        std::fprintf(stderr, "no samples listed in %s/manifest.tsv\n", qPrintable(samples));
        return 2;
    }
    SetProgramFolder(QStringLiteral(QUELMORA_PROGRAM_DIR));
    if (!QFileInfo(ProgramFolder() + "/QRCode").isExecutable()) {
        std::fprintf(stderr, "no QRCode in %s\n", qPrintable(ProgramFolder()));
        return 2;
    }
    // The tools inherit standard error and report every image there.
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0 && ::dup2(null, STDERR_FILENO) >= 0)
        ::close(null);
    QTemporaryDir temp;
    qputenv("TEMP", QFile::encodeName(temp.path()));

    BenchUi ui;
    MemoryForm memory(ui);
    FormContext& form = memory.form;
    QMap<QString, Tally> tally;
    QStringList misses;

    // The zbar method needs the tool files the scan run would write.
    for (const BarcodeToolFile& file : BarcodeToolFiles)
        WriteResourceFile(ui, LoadCustomResource(file.resourceId), TempFolder() + file.literal,
                          file.executable);
    for (const Sample& s : list) {
        Tally& t = tally[s.folder];
        ++t.images;
        const QString r = DecodeZbar(form, s.path);
        if (r == asZbarMethodGivesIt(s.expected))
            ++t.zbar;
        else if (showMisses)
            misses << "zbar    " + s.path + (r.isEmpty() ? " (nothing)" : " (wrong text)");
    }
    // The same with Debian's zbarimg where the scan writes its barcode tool.
    QFile debian(QStringLiteral("/usr/bin/zbarimg"));
    const bool haveDebian = debian.open(QIODevice::ReadOnly);
    if (haveDebian) {
        WriteResourceFile(ui, debian.readAll(), TempFolder() + BarcodeToolFiles[0].literal,
                          BarcodeToolFiles[0].executable);
        for (const Sample& s : list) {
            const QString r = DecodeZbar(form, s.path);
            if (r == asZbarMethodGivesIt(s.expected))
                ++tally[s.folder].debianZbar;
            else if (showMisses)
                misses << "zbarimg " + s.path + (r.isEmpty() ? " (nothing)" : " (wrong text)");
        }
    }
    for (const BarcodeToolFile& file : BarcodeToolFiles)
        DeleteFileQuietly(ui, TempFolder() + file.literal);

    for (const Sample& s : list) {
        const QString r = DecodeThoughtWorks(form, s.path);
        if (r == s.expected)
            ++tally[s.folder].reader;
        else if (showMisses)
            misses << "QRCode  " + s.path + (r.isEmpty() ? " (nothing)" : " (wrong text)");
    }

    for (const Sample& s : list)
        memory.images.append(s.path);
    ScanRun run;
    run.PushButton2_Click(form);
    for (int i = 0; i < list.size() && i < memory.results.rowCount(); ++i) {
        const Sample& s = list[i];
        const QString r = memory.results.cell(i + 1, 2);
        if (memory.results.cell(i + 1, 1) == FileNameOf(s.path) &&
            (r == s.expected || r == asZbarMethodGivesIt(s.expected)))
            ++tally[s.folder].scan;
        else if (showMisses)
            misses << "scan    " + s.path;
    }

    Tally total;
    std::printf("%-10s %7s %12s %15s %7s %9s\n", "folder", "images", "barcode tool",
                "Debian zbarimg", "QRCode", "scan run");
    for (auto it = tally.cbegin(); it != tally.cend(); ++it) {
        const Tally& t = it.value();
        std::printf("%-10s %7d %12d %15d %7d %9d\n", qPrintable(it.key()), t.images, t.zbar,
                    t.debianZbar, t.reader, t.scan);
        total.images += t.images;
        total.zbar += t.zbar;
        total.debianZbar += t.debianZbar;
        total.reader += t.reader;
        total.scan += t.scan;
    }
    std::printf("%-10s %7d %12d %15d %7d %9d\n", "total", total.images, total.zbar,
                total.debianZbar, total.reader, total.scan);
    if (!haveDebian)
        std::printf("Debian zbarimg: /usr/bin/zbarimg missing (apt-get install zbar-tools)\n");
    std::printf("scan run target: at least 130 right: %s\n", total.scan >= 130 ? "met" : "NOT met");
    for (const QString& box : ui.boxes)
        if (box != QLatin1String("Done."))
            std::printf("box: %s\n", qPrintable(QString(box).replace('\r', '\n')));
    for (const QString& m : misses)
        std::printf("miss: %s\n", qPrintable(m));
    return 0;
}
