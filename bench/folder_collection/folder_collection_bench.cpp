// SPDX-License-Identifier: Apache-2.0
// Folder collection against `find`: builds a tree of 20,000 files in 2,000
// folders over 4 levels, then times, in one run, `find TREE -type f` and
// AddFolderTree into the image list of the real main window (offscreen),
// counts the event pumps and the longest stretch without one, and reports
// the peak memory.
//
// Usage: folder_collection_bench [TREE] [ROUNDS]
//   TREE is made when missing (default: a temporary folder, removed at the end).
//
// Deep trees: folder_collection_bench --deep DEPTH[,DEPTH...] [OUTDIR]
//   builds one chain of folders per depth ("d/d/d/...", a file in each) in a
//   temporary folder and times GetSubDirectories2016 and AddFolderTree over it
//   once. The walk's folders and the collected entries, with the tree's root
//   written as "ROOT", go to OUTDIR/deep-DEPTH.txt, so two builds can be
//   compared with cmp; their SHA-256 is printed too.

#include "ImageListWidget.h"
#include "MainWindow.h"
#include "MemoryViews.h"
#include "UiServices.h"
#include "Views.h"
#include "WidgetViews.h"
#include "imagelist/FolderCollection.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace
{

constexpr int Folders = 2000;
constexpr int FilesPerFolder = 10;
// Folders are made breadth first, so levels 1 to 3 are full and level 4 is cut off once the total
// reaches Folders.
constexpr int Branching = 7; // 7 + 49 + 343 + 1601 folders on levels 1 to 4

// The real event pump, timed.
class PumpingUi : public UiServices
{
public:
    // Calls of pumpEvents since the last start().
    int pumps = 0;
    // Longest stretch, in nanoseconds, between start() and the first pump, between two pumps, or
    // between the last pump and finish().
    qint64 longestGapNs = 0;

    // Call right before each timed collection, so the gap clock does not carry time from earlier
    // work or rounds.
    void start()
    {
        pumps = 0;
        longestGapNs = 0;
        m_sinceLast.start();
    }
    // Counts the stretch after the last pump, so a collection that never pumps reports its whole
    // duration as the gap.
    void finish() { longestGapNs = std::max(longestGapNs, m_sinceLast.nsecsElapsed()); }

    // The gap is taken before events are handled and the clock restarts after, so time spent
    // handling events is never counted as a gap.
    void pumpEvents() override
    {
        longestGapNs = std::max(longestGapNs, m_sinceLast.nsecsElapsed());
        ++pumps;
        QCoreApplication::processEvents();
        m_sinceLast.start();
    }
    // The dialogs and clipboard answer empty or false at once, so nothing waits for a person
    // during a run.
    QStringList openFileDialog(const FileDialogRequest&) override { return {}; }
    QString saveFileDialog(const FileDialogRequest&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    bool clearClipboard() override { return false; }
    bool setClipboardText(const QString&) override { return false; }
    bool openUrl(const QUrl&) override { return false; }
    double randomDraw() override { return 0; }

protected:
    // Every message box is answered OK without showing.
    MessageAnswer showMessageBox(const QString&, const QString&, int) override { return AnswerOk; }
    QString showInputBox(const QString&, const QString&, const QString&) override { return {}; }

private:
    // Restarted by start() and after each pump.
    QElapsedTimer m_sinceLast;
};

// Each pass gives every folder of the current level up to Branching children named dirN, each with
// FilesPerFolder files, and those children make the next level. With 2000 folders this is 7, 49,
// 343, then 1601 on the fourth level, where the inner loop stops mid-parent. The first failing
// mkpath or open returns false and leaves a partial tree.
bool makeTree(const QString& root)
{
    QStringList level{root};
    int made = 0;
    while (made < Folders) {
        QStringList next;
        for (const QString& parent : std::as_const(level)) {
            for (int b = 0; b < Branching && made < Folders; ++b, ++made) {
                const QString folder = QStringLiteral("%1/dir%2").arg(parent).arg(b);
                if (!QDir().mkpath(folder))
                    return false;
                for (int f = 0; f < FilesPerFolder; ++f) {
                    QFile file(QStringLiteral("%1/image%2.png").arg(folder).arg(f));
                    if (!file.open(QIODevice::WriteOnly))
                        return false;
                    // The files hold a line of text, not image data.
                    file.write("not really a picture\n");
                }
                next << folder;
            }
        }
        level = next;
    }
    return true;
}

// ru_maxrss is the peak resident size in KiB on Linux. It never falls, so later readings minus an
// earlier one give the growth of the peak.
long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Sorts a copy and takes the upper middle for even counts: four values give index 2. The vector
// must not be empty, which rounds being at least 1 ensures.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds including the start of the find process. Output goes to the null device so nothing
// has to be read, and the wait has no time limit.
double timeFind(const QString& tree)
{
    QElapsedTimer timer;
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    timer.start();
    find.start(QStringLiteral("find"), {tree, QStringLiteral("-type"), QStringLiteral("f")});
    find.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e6;
}

// Each level appends "/d" and makes an empty f.png there, so depth 3 gives ROOT/d, ROOT/d/d and
// ROOT/d/d/d, each with one file. mkdir fails if the folder already exists.
bool makeChain(const QString& root, int depth)
{
    QString folder = root;
    for (int level = 0; level < depth; ++level) {
        folder += QStringLiteral("/d");
        if (!QDir().mkdir(folder))
            return false;
        QFile file(folder + QStringLiteral("/f.png"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// Each comma-separated depth gets its own temporary folder, removed at the end of its pass. The
// first depth that reads as 0 or below, or whose chain cannot be made, ends the run with 1.
int runDeep(const QString& depths, const QString& outDir)
{
    PumpingUi ui;
    std::printf("deep chains of folders (one run each)\n");
    std::printf("  %6s %8s %14s %14s %12s  %s\n", "depth", "folders", "walk ms", "collect ms",
                "us/folder", "sha256 of folders + entries (first 16)");
    for (const QString& item : depths.split(QLatin1Char(','))) {
        const int depth = item.toInt();
        QTemporaryDir scratch;
        const QString root = scratch.filePath(QStringLiteral("t"));
        if (depth <= 0 || !QDir().mkdir(root) || !makeChain(root, depth)) {
            std::fprintf(stderr, "cannot make a chain of depth %s\n", qPrintable(item));
            return 1;
        }
        QElapsedTimer timer;
        // The walk fills this list in place. Its size afterwards is printed as the folder count
        // and used for the per-folder cost.
        QStringList folders{root + QLatin1Char('/')};
        timer.start();
        GetSubDirectories2016(ui, folders, true);
        const double walkMs = timer.nsecsElapsed() / 1e6;
        MemoryImageList memory;
        timer.start();
        AddFolderTree(ui, memory, root, QStringLiteral("*.*"));
        const double collectMs = timer.nsecsElapsed() / 1e6;

        // The text holds the walk's folders, "--", the collected entries, then "--". Putting ROOT
        // in place of the temporary path keeps it the same between runs.
        QByteArray text;
        for (const QStringList& part : {folders, memory.entries()}) {
            for (QString line : part)
                text += line.replace(root, QStringLiteral("ROOT")).toUtf8() + '\n';
            text += "--\n";
        }
        // With no OUTDIR only the hash is printed. A failed open or short write ends the run with
        // 1.
        if (!outDir.isEmpty()) {
            QFile out(QStringLiteral("%1/deep-%2.txt").arg(outDir).arg(depth));
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
                return 1;
        }
        const QByteArray sum = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
        std::printf("  %6d %8lld %14.1f %14.1f %12.1f  %s\n", depth,
                    static_cast<long long>(folders.size()), walkMs, collectMs,
                    1000.0 * walkMs / folders.size(), sum.left(16).constData());
        // Flushed so each depth's row shows while the next, possibly long, chain is built.
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication exists, so the real main window can be made without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // "--deep" needs a depth list after it; alone it falls through and is taken as the tree's
    // name.
    if (args.size() > 2 && args.at(1) == QLatin1String("--deep"))
        return runDeep(args.at(2), args.size() > 3 ? args.at(3) : QString());
    QTemporaryDir scratch;
    // The default tree lives in scratch and is removed at exit; a tree given as an argument is
    // kept.
    const QString given = args.size() > 1 ? args.at(1) : scratch.filePath(QStringLiteral("tree"));
    // Text that is not a number, or 0, still gives one round.
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;
    if (given.isEmpty()) {
        std::fprintf(stderr, "the tree needs a folder name\n");
        return 1;
    }
    const QString tree = QFileInfo(given).absoluteFilePath();

    // The tree is only ever made inside a folder of its own, never beside
    // other files.
    if (!QFileInfo::exists(tree)) {
        // An existing tree is used as it is, without checking its contents.
        if (!QDir().mkpath(tree)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(tree));
            return 1;
        }
        std::printf("making %d files in %d folders under %s ...\n", Folders * FilesPerFolder,
                    Folders, qPrintable(tree));
        if (!makeTree(tree)) {
            std::fprintf(stderr, "cannot make the tree\n");
            return 1;
        }
    }

    PumpingUi ui;
    MainWindow window(&ui);
    // Gives ListView1 a column for the collected entries.
    TreeColumns(*window.ListView1).add(QStringLiteral("Image File(s)"));
    window.show();
    ImageListView& list = window.context().ListView1;
    MemoryImageList memory;

    // Run once untimed and before the memory reading, so the first round is not charged for cold
    // caches.
    timeFind(tree); // warm the caches for both sides
    const long peakBefore = peakKiB();
    std::vector<double> findMs, walkMs, memoryMs, widgetMs;
    int items = 0, pumps = 0;
    qint64 longestGapNs = 0;
    for (int round = 0; round < rounds; ++round) {
        findMs.push_back(timeFind(tree));

        QElapsedTimer timer;
        // A fresh folder list each round, so the walk never starts from the previous round's
        // result.
        QStringList folders{tree + QLatin1Char('/')};
        timer.start();
        GetSubDirectories2016(ui, folders, true);
        walkMs.push_back(timer.nsecsElapsed() / 1e6);

        memory.clear();
        timer.start();
        AddFolderTree(ui, memory, tree, QStringLiteral("*.*"));
        memoryMs.push_back(timer.nsecsElapsed() / 1e6);

        // The clearing is drawn before timing starts, so its redraw is not charged to the
        // collection.
        list.clear();
        QCoreApplication::processEvents();
        // Only the widget collection is counted. The walk and the memory collection also pump
        // through ui, but start() resets their counts here.
        ui.start();
        timer.start();
        AddFolderTree(ui, list, tree, QStringLiteral("*.*"));
        widgetMs.push_back(timer.nsecsElapsed() / 1e6);
        ui.finish();
        QCoreApplication::processEvents(); // the view catches up, as it would after the click
        // Items and pumps are taken from the last round, while the longest gap is the largest over
        // all rounds.
        items = list.count();
        pumps = ui.pumps;
        longestGapNs = std::max(longestGapNs, ui.longestGapNs);
    }
    const double find = median(findMs);
    const double widgetTime = median(widgetMs);
    std::printf("\nfolder collection of %d files (%d rounds, medians)\n", items, rounds);
    std::printf("  %-42s %9.1f ms  %5.2fx\n", "find TREE -type f", find, 1.0);
    std::printf("  %-42s %9.1f ms  %5.2fx\n", "GetSubDirectories2016 (folders only)",
                median(walkMs), median(walkMs) / find);
    std::printf("  %-42s %9.1f ms  %5.2fx\n", "AddFolderTree into a memory list", median(memoryMs),
                median(memoryMs) / find);
    std::printf("  %-42s %9.1f ms  %5.2fx   (target <= 5x)\n",
                "AddFolderTree into the window's ListView1", widgetTime, widgetTime / find);
    std::printf("  event pumps per collection: %d, longest gap between pumps: %.1f ms\n", pumps,
                longestGapNs / 1e6);
    std::printf("  peak memory (ru_maxrss): %ld KiB before, %ld KiB after (+%ld KiB)\n", peakBefore,
                peakKiB(), peakKiB() - peakBefore);
    // Exits with 2 when the window's list holds other than 20,000 entries, for example for a given
    // tree of another shape.
    return items == Folders * FilesPerFolder ? 0 : 2;
}
