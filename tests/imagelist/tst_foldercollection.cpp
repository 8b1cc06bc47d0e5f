// SPDX-License-Identifier: Apache-2.0
#include "AppError.h"
#include "FakeUiServices.h"
#include "FileAttributes.h"
#include "FormFixture.h"
#include "LocationTags.h"
#include "MemoryViews.h"
#include "TestEnvironment.h"
#include "TreeFixture.h"
#include "imagelist/FolderButton.h"
#include "imagelist/FolderCollection.h"
#include "imagelist/NamePattern.h"
#include "imagelist/PathRoutines.h"

#include <QDir>
#include <QTest>
#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <functional>

namespace
{
QStringList collect(const QString& folder, const QString& pattern = "*.*",
                    FakeUiServices* ui = nullptr)
{
    FakeUiServices own;
    MemoryImageList list;
    AddFolderTree(ui ? *ui : own, list, folder, pattern);
    return list.entries();
}

// A list that runs a hook before each append, to act in the middle of the
// listing, where no events are pumped.
class HookedList : public MemoryImageList
{
public:
    std::function<void()> beforeAppend;
    void append(const QString& text) override
    {
        if (beforeAppend)
            beforeAppend();
        MemoryImageList::append(text);
    }
};

class FailingList : public MemoryImageList
{
public:
    void append(const QString&) override { throw AppError("Out of memory"); }
};
} // namespace

class TestFolderCollection : public QObject
{
    Q_OBJECT
    TestEnvironment env;

private slots:
    void init() { ClearSettings(); }

    void normalizeBackslashes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("nothing doubled") << "/home/u/a.png"
                                         << "/home/u/a.png";
        QTest::newRow("top folder joined") << "//a.png"
                                           << "/a.png";
        QTest::newRow("pair in the middle") << "/home//a.png"
                                            << "/home/a.png";
        QTest::newRow("run of three") << "/home///a.png"
                                      << "/home//a.png";
        QTest::newRow("run of four") << "/home////a.png"
                                     << "/home//a.png";
        QTest::newRow("trailing pair") << "/home//"
                                       << "/home/";
        QTest::newRow("backslashes are plain characters") << "a\\\\b"
                                                          << "a\\\\b";
    }
    void normalizeBackslashes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(NormalizeBackslashes(text), expected);
    }

    void hasUnsupportedChar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << "Photos 2020" << false;
        QTest::newRow("accents") << QString::fromUtf8("Été à Zürich") << false;
        QTest::newRow("outside Latin-1") << QString::fromUtf8("写真") << false;
        QTest::newRow("control") << QString("a\x01") << true;
        QTest::newRow("newline") << "a\nb" << true;
        QTest::newRow("delete 127") << QString("a") + QChar(127) << true;
        QTest::newRow("159") << QString("a") + QChar(159) << true;
        QTest::newRow("160 is fine") << QString("a") + QChar(160) << false;
        QTest::newRow("question mark") << "why?" << true;
        QTest::newRow("undecodable byte") << QFile::decodeName("a\xff") << true;
    }
    void hasUnsupportedChar()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QCOMPARE(HasUnsupportedChar(name), expected);
    }

    void namePattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("*.* takes a dotless name") << "*.*"
                                                  << "README" << true;
        QTest::newRow("*.* takes a dot-file") << "*.*"
                                              << ".hidden" << true;
        QTest::newRow("extension in capitals") << "*.png"
                                               << "A.PNG" << true;
        QTest::newRow("extension not last") << "*.png"
                                            << "a.png.txt" << false;
        QTest::newRow("no dot before the extension") << "*.png"
                                                     << "apng" << false;
        QTest::newRow("longer extension") << "*.png"
                                          << "a.pngx" << false;
        QTest::newRow("only the extension") << "*.png"
                                            << ".png" << true;
        QTest::newRow("two-part extension") << "*.tar.gz"
                                            << "A.TAR.GZ" << true;
        QTest::newRow("accented capitals")
            << QString::fromUtf8("*.é") << QString::fromUtf8("X.É") << true;
        QTest::newRow("question mark") << "*.p?g"
                                       << "a.pig" << true;
        QTest::newRow("question mark needs a character") << "*.p?g"
                                                         << "a.pg" << false;
        QTest::newRow("star inside") << "*.j*g"
                                     << "x.JPEG" << true;
        QTest::newRow("star inside, wrong end") << "*.j*g"
                                                << "x.jpe" << false;
        QTest::newRow("prefix with .*") << "a*.*"
                                        << "abc" << true;
        QTest::newRow("prefix with .*, other start") << "a*.*"
                                                     << "b.c" << false;
    }
    void namePattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QCOMPARE(NamePattern(pattern).matches(name), expected);
    }

    void passesFolderTest_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain folder") << "/home/u/" << 16 << true;
        QTest::newRow("hidden folder") << "/home/u/.cache/" << 18 << true;
        QTest::newRow("link to a folder") << "/home/u/l/" << 1040 << true;
        QTest::newRow("hidden system folder") << "/home/u/x/" << 22 << false;
        QTest::newRow("hidden system link") << "/home/u/x/" << 1046 << false;
        QTest::newRow("read-only hidden system folder") << "/home/u/x/" << 23 << true;
        QTest::newRow("top folder") << "/" << 22 << true;
        QTest::newRow("top folder joined") << "//" << 1046 << true;
    }
    void passesFolderTest()
    {
        QFETCH(QString, folder);
        QFETCH(int, attributes);
        QFETCH(bool, expected);
        QCOMPARE(PassesFolderTest(folder, attributes), expected);
    }

    // All files of the folder, then of its children, then of its
    // grandchildren; names in byte order within each folder; the window gets
    // its events after each folder fetched, each subfolder met and each
    // folder taken in a final pass.
    void levelByLevelOrderAndPumps()
    {
        TreeFixture tree;
        tree.file("b.png");
        tree.file("a.png");
        tree.file("Z/z.png");
        tree.file("Z/Y/y.png");
        tree.file("B/b1.png");
        tree.file("B/X/W/w.png");
        FakeUiServices ui;
        const QStringList entries = collect(tree.root(), "*.*", &ui);
        QCOMPARE(tree.relative(entries),
                 QStringList({"R/a.png", "R/b.png", "R/B/b1.png", "R/Z/z.png", "R/Z/Y/y.png",
                              "R/B/X/W/w.png"}));
        // R: fetched + 2 met; level 1 (B, Z): 2 fetched + 2 met; level 2 (X, Y):
        // 2 fetched + 1 met; level 3 (W): 1 fetched; the final pass takes
        // B, Z, X, Y, W, each once.
        QCOMPARE(ui.pumps, 3 + 4 + 3 + 1 + 5);
    }

    // A deep and bushy tree comes out level by level, each level ordered by
    // parent and then by name, exactly as a plain breadth-first walk of the
    // same tree gives it.
    void deepTreeKeepsItsOrder()
    {
        TreeFixture tree;
        const QStringList names = {"b", "A", "a b", "a"};
        QStringList level{""};
        for (int depth = 0; depth < 4; ++depth) {
            QStringList next;
            for (const QString& parent : std::as_const(level))
                for (const QString& name : names)
                    next << parent + name + '/';
            for (const QString& folder : std::as_const(next))
                tree.folder(folder);
            level = next;
        }
        QString chain = "a/a/a/a/";
        for (int depth = 0; depth < 40; ++depth) {
            chain += QString("%1/").arg(depth % 3 ? "z" : "y");
            tree.folder(chain);
        }

        QStringList expected{tree.root() + '/'};
        for (int i = 0; i < expected.size(); ++i) {
            QList<QByteArray> children;
            for (const QString& child :
                 QDir(expected.at(i)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                children << child.toUtf8();
            std::sort(children.begin(), children.end());
            for (const QByteArray& child : std::as_const(children))
                expected << expected.at(i) + QString::fromUtf8(child) + '/';
        }
        QCOMPARE(expected.size(), 1 + 4 + 16 + 64 + 256 + 40);

        FakeUiServices ui;
        QStringList folders{tree.root() + '/'};
        GetSubDirectories2016(ui, folders, true);
        QCOMPARE(folders, expected);
        QVERIFY(ui.boxes.isEmpty());
    }

    // The path limit holds for what the walk takes as for what it enters: a
    // folder just short of it is listed, and of its files only those whose
    // whole path stays below it are taken.
    void filesBeyondThePathLimitAreNotTaken()
    {
        TreeFixture tree;
        int fd = ::open(QFile::encodeName(tree.root()).constData(), O_RDONLY | O_DIRECTORY);
        QList<QPair<int, QByteArray>> made;
        QByteArray path = QFile::encodeName(tree.root());
        // The deepest folder's path ends 3 bytes short of the limit.
        while (path.size() < PATH_MAX - 3) {
            const QByteArray name(qMin(200, int(PATH_MAX - 3 - path.size() - 1)), 'd');
            QVERIFY(!name.isEmpty());
            QVERIFY(::mkdirat(fd, name.constData(), 0755) == 0);
            made.append({fd, name});
            fd = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
            QVERIFY(fd >= 0);
            path += '/' + name;
        }
        QCOMPARE(path.size(), PATH_MAX - 3);
        for (const char* name : {"a", "f.png"})
            ::close(::openat(fd, name, O_CREAT | O_WRONLY, 0644));

        const QStringList entries = collect(tree.root());
        ::unlinkat(fd, "a", 0);
        ::unlinkat(fd, "f.png", 0);
        ::close(fd);
        for (int i = made.size() - 1; i >= 0; --i) {
            ::unlinkat(made.at(i).first, made.at(i).second.constData(), AT_REMOVEDIR);
            if (i > 0)
                ::close(made.at(i).first);
        }
        ::close(made.first().first);
        QCOMPARE(entries, QStringList{QFile::decodeName(path + "/a")});
    }

    // What the listing takes and leaves, in one folder: lock files, the
    // hidden-archive mark, FIFOs and devices (never opened, so nothing
    // blocks), folders whose names match, and names the shell would treat
    // specially, which must arrive unchanged.
    void filtersOfTheListing()
    {
        TreeFixture tree;
        tree.file("plain.png");
        tree.file("~lock.png");
        tree.file(".hidden.png");
        tree.file(".readonly.png");
        tree.chmod(".readonly.png", 0444);
        tree.fifo("pipe.png");
        tree.link("device.png", "/dev/null");
        tree.link("dangling.png", tree.path("nowhere"));
        tree.link("linked.png", tree.path("plain.png"));
        tree.folder("folder.png");
        tree.file("with space 'quote' \"double\" %p $HOME `x`;.png");
        tree.file("new\nline.png");
        tree.rawFile("bad\xff.png");
        QCOMPARE(FileAttributesOf(tree.path(".hidden.png")), 34);
        QCOMPARE(FileAttributesOf(tree.path(".readonly.png")), 35);
        QCOMPARE(FileAttributesOf(tree.path("pipe.png")), Attribute::System);

        QCOMPARE(tree.relative(collect(tree.root())),
                 QStringList({"R/.readonly.png", "R/linked.png", "R/new\nline.png", "R/plain.png",
                              "R/with space 'quote' \"double\" %p $HOME `x`;.png"}));
        // The listing itself keeps hidden files and lock files; the expansion
        // drops them.
        QCOMPARE(
            ListFilesInFolder(tree.root(), "*.png"),
            QStringList({".hidden.png", ".readonly.png", "linked.png", "new\nline.png", "plain.png",
                         "with space 'quote' \"double\" %p $HOME `x`;.png", "~lock.png"}));
        QCOMPARE(ListFilesInFolder(tree.root() + "/", "*.png"),
                 ListFilesInFolder(tree.root(), "*.png"));
    }

    void existenceTests()
    {
        TreeFixture tree;
        const QString file = tree.file("a.png");
        tree.fifo("pipe");
        QVERIFY(IsExistingFile(file));
        QVERIFY(!IsExistingFile(tree.path("missing.png")));
        QVERIFY(!IsExistingFile(tree.root()));
        QVERIFY(!IsExistingFile(tree.path("pipe")));
        QVERIFY(!IsExistingFile("/dev/null"));
        QVERIFY(!IsExistingFile(""));
        QVERIFY(IsFolder(tree.root()));
        QVERIFY(!IsFolder(file));
        QVERIFY(!IsFolder(tree.path("missing")));
        QVERIFY(!IsFolder(""));
    }

    void extensionIsMatchedWithoutCase()
    {
        TreeFixture tree;
        tree.file("A.PNG");
        tree.file("b.png");
        tree.file("c.Png.jpg");
        tree.file("sub/D.pNg");
        QCOMPARE(tree.relative(collect(tree.root(), "*.png")),
                 QStringList({"R/A.PNG", "R/b.png", "R/sub/D.pNg"}));
        QCOMPARE(tree.relative(collect(tree.root(), "*.*")).size(), 4);
    }

    // Control characters, 127 to 159, "?" and bytes that are not UTF-8 keep
    // the walk out of a folder; a folder named like a file is walked.
    void foldersWithUnsupportedNamesAreNotEntered()
    {
        TreeFixture tree;
        tree.file("ok/a.png");
        tree.file("dotted.png/b.png");
        tree.file("ctl\x01/c.png");
        tree.file(QString("del") + QChar(127) + "/d.png");
        tree.file(QString("nel") + QChar(133) + "/e.png");
        tree.file("why?/f.png");
        tree.file("tab\there/g.png");
        tree.rawFolder("bad\xff");
        tree.rawFile("bad\xff/h.png");
        QCOMPARE(tree.relative(collect(tree.root())),
                 QStringList({"R/dotted.png/b.png", "R/ok/a.png"}));
    }

    void emptyAndMissingFoldersAddNothing()
    {
        TreeFixture tree;
        tree.folder("empty/inner");
        FakeUiServices ui;
        QVERIFY(collect(tree.path("empty"), "*.*", &ui).isEmpty());
        QVERIFY(collect(tree.path("missing"), "*.*", &ui).isEmpty());
        QVERIFY(ListFilesInFolder(tree.path("missing"), "*.*").isEmpty());
        QVERIFY(ui.boxes.isEmpty());
    }

    void sameFolderCollectedTwiceGivesEveryFileTwice()
    {
        TreeFixture tree;
        tree.file("a.png");
        tree.file("s/b.png");
        FakeUiServices ui;
        MemoryImageList list;
        AddFolderTree(ui, list, tree.root(), "*.*");
        AddFolderTree(ui, list, tree.root(), "*.*");
        QCOMPARE(tree.relative(list.entries()),
                 QStringList({"R/a.png", "R/s/b.png", "R/a.png", "R/s/b.png"}));
    }

    // Links back to an ancestor, to itself and in a ring: every folder is
    // walked once and the walk ends.
    void linkLoopsAreWalkedOnce()
    {
        TreeFixture tree;
        tree.file("a.png");
        tree.file("sub/b.png");
        tree.file("sub/deep/c.png");
        tree.link("sub/deep/up", tree.root());
        tree.link("sub/self", tree.path("sub"));
        tree.folder("ring1");
        tree.folder("ring2");
        tree.link("ring1/to2", tree.path("ring2"));
        tree.link("ring2/to1", tree.path("ring1"));
        tree.file("ring2/r.png");
        QCOMPARE(tree.relative(collect(tree.root())),
                 QStringList({"R/a.png", "R/ring2/r.png", "R/sub/b.png", "R/sub/deep/c.png"}));
    }

    // A chain of folders deeper than the system's path limit: folders whose
    // path reaches PATH_MAX are not entered, the walk ends without a message,
    // and every file the system can still name is collected.
    void walkStopsAtThePathLimit()
    {
        TreeFixture tree;
        const QByteArray name(250, 'd');
        const int depth = PATH_MAX / (name.size() + 1) + 2;
        QList<int> fds{::open(QFile::encodeName(tree.root()).constData(), O_RDONLY | O_DIRECTORY)};
        QStringList reachable;
        QString path = tree.root();
        for (int level = 0; level < depth; ++level) {
            QVERIFY(::mkdirat(fds.last(), name.constData(), 0755) == 0);
            fds << ::openat(fds.last(), name.constData(), O_RDONLY | O_DIRECTORY);
            QVERIFY(fds.last() >= 0);
            ::close(::openat(fds.last(), "f.png", O_CREAT | O_WRONLY, 0644));
            path += '/' + QString::fromLatin1(name);
            if (QFile::encodeName(path + '/').size() < PATH_MAX)
                reachable << path + "/f.png";
        }
        FakeUiServices ui;
        const QStringList entries = collect(tree.root(), "*.*", &ui);
        // Removed by hand: QTemporaryDir cannot name the deepest folders.
        for (int level = depth; level > 0; --level) {
            ::unlinkat(fds.at(level), "f.png", 0);
            ::close(fds.at(level));
            ::unlinkat(fds.at(level - 1), name.constData(), AT_REMOVEDIR);
        }
        ::close(fds.first());
        QVERIFY(reachable.size() > 10 && reachable.size() < depth);
        QCOMPARE(entries, reachable);
        QVERIFY(ui.boxes.isEmpty());
    }

    // A link to a folder outside the tree is followed like a folder.
    void linkToOutsideFolderIsWalked()
    {
        TreeFixture tree, outside;
        outside.file("o.png");
        tree.file("a.png");
        tree.link("out", outside.root());
        QCOMPARE(tree.relative(collect(tree.root())), QStringList({"R/a.png", "R/out/o.png"}));
    }

    // Two folders whose contents cannot be read are dropped with everything
    // below them; the walk completes without a message.
    void unreadableFoldersAreDropped()
    {
        TreeFixture tree;
        tree.file("a.png");
        tree.file("closed1/x.png");
        tree.file("closed1/open/y.png");
        tree.file("mid/b.png");
        tree.file("mid/closed2/z.png");
        tree.file("mid/deep/c.png");
        tree.file("unlisted/d.png");
        tree.close("closed1");
        tree.close("mid/closed2");
        tree.chmod("unlisted", 0311); // may be entered, not listed
        FakeUiServices ui;
        MemoryImageList list;
        {
            ObeyFolderModes obey;
            DIR* probe = ::opendir(QFile::encodeName(tree.path("closed1")).constData());
            if (probe) {
                ::closedir(probe);
                QSKIP("this process reads closed folders (root that cannot give up "
                      "CAP_DAC_OVERRIDE); the vanished-folder test covers dropped folders");
            }
            AddFolderTree(ui, list, tree.root(), "*.*");
        }
        QCOMPARE(tree.relative(list.entries()),
                 QStringList({"R/a.png", "R/mid/b.png", "R/mid/deep/c.png"}));
        QVERIFY(ui.boxes.isEmpty());
    }

    // A folder that goes away in the middle of the walk (while the window
    // has its events) takes its files with it; the rest is collected.
    void vanishingFolders_data()
    {
        QTest::addColumn<int>("atPump");
        QTest::addColumn<QStringList>("expected");
        // Pumps: 1 R fetched, 2 "gone" met, 3 "kept" met, 4 gone fetched,
        // 5 "inner" met, 6 kept fetched, 7 inner fetched, 8 to 10 the final
        // pass (the walk is over after 10).
        QTest::newRow("met, not yet fetched") << 3 << QStringList({"R/a.png", "R/kept/k.png"});
        QTest::newRow("fetched, not yet listed") << 4 << QStringList({"R/a.png", "R/kept/k.png"});
        QTest::newRow("walked, not yet listed") << 10 << QStringList({"R/a.png", "R/kept/k.png"});
    }
    void vanishingFolders()
    {
        QFETCH(int, atPump);
        QFETCH(QStringList, expected);
        TreeFixture tree;
        tree.file("a.png");
        tree.file("gone/g.png");
        tree.file("gone/inner/i.png");
        tree.file("kept/k.png");
        FakeUiServices ui;
        ui.onPump = [&] {
            if (ui.pumps == atPump)
                QDir(tree.path("gone")).removeRecursively();
        };
        QCOMPARE(tree.relative(collect(tree.root(), "*.*", &ui)), expected);
        QVERIFY(ui.boxes.isEmpty());
    }

    void fileVanishingBetweenListingAndTestIsSkipped()
    {
        TreeFixture tree;
        tree.file("a.png");
        const QString b = tree.file("b.png");
        tree.file("c.png");
        FakeUiServices ui;
        HookedList list;
        list.beforeAppend = [&] { QFile::remove(b); };
        AddFolderTree(ui, list, tree.root(), "*.*");
        QCOMPARE(tree.relative(list.entries()), QStringList({"R/a.png", "R/c.png"}));
    }

    // The button: the prompt with its default, both settings, the browser
    // with the last folder, the busy pointer during the walk.
    void buttonCollectsWithTypedExtension()
    {
        TreeFixture tree;
        tree.file("a.png");
        tree.file("b.jpg");
        tree.file("s/C.PNG");
        TestForm t;
        t.ui.setApplicationTitle("Quelmora title");
        t.ui.inputAnswers << "png";
        t.ui.folderAnswers << tree.root();
        QList<bool> busyDuringWalk;
        t.ui.onPump = [&] { busyDuringWalk << t.pointer.busy(); };
        PushButton3_Click(t.form);

        QCOMPARE(t.ui.inputPrompts,
                 QStringList({"Enter file extension to load:\r\r(* for all files, txt for all "
                              "txt files, doc for all doc files, etc.)"}));
        QCOMPARE(t.ui.inputTitles, QStringList({"Quelmora title"}));
        QCOMPARE(t.ui.inputDefaults, QStringList({"*"}));
        QCOMPARE(t.ui.folderTitles, QStringList({"Please select folder:"}));
        QCOMPARE(t.ui.folderStarts, QStringList({""}));
        QCOMPARE(t.settings.read("Extension", "?"), QString("png"));
        QCOMPARE(t.settings.read("LastFolder", "?"), tree.root());
        QCOMPARE(tree.relative(t.images.entries()), QStringList({"R/a.png", "R/s/C.PNG"}));
        QVERIFY(!busyDuringWalk.isEmpty());
        QVERIFY(!busyDuringWalk.contains(false));
        QCOMPARE(t.pointer.pointer(), Pointer::Default);
        QVERIFY(t.ui.boxes.isEmpty());

        // The next press offers both remembered answers; "*" takes every file.
        t.ui.inputAnswers << "*";
        t.ui.folderAnswers << tree.path("s");
        PushButton3_Click(t.form);
        QCOMPARE(t.ui.inputDefaults.last(), QString("png"));
        QCOMPARE(t.ui.folderStarts.last(), tree.root());
        QCOMPARE(t.settings.read("Extension", "?"), QString("*"));
        QCOMPARE(tree.relative(t.images.entries()).mid(2), QStringList({"R/s/C.PNG"}));
    }

    void buttonCancelled_data()
    {
        QTest::addColumn<QStringList>("inputAnswers");
        QTest::addColumn<QString>("extension");
        // Stored before the press: "jpg" and "/old".
        QTest::newRow("prompt cancelled") << QStringList() << "jpg";
        QTest::newRow("empty answer") << QStringList({""}) << "jpg";
        QTest::newRow("browser cancelled") << QStringList({"PNG"}) << "PNG";
    }
    void buttonCancelled()
    {
        QFETCH(QStringList, inputAnswers);
        QFETCH(QString, extension);
        TestForm t;
        t.settings.write("Extension", "jpg");
        t.settings.write("LastFolder", "/old");
        for (const QString& answer : inputAnswers)
            t.ui.inputAnswers << answer;
        PushButton3_Click(t.form);
        QCOMPARE(t.ui.inputDefaults, QStringList({"jpg"}));
        QCOMPARE(t.ui.folderStarts,
                 inputAnswers.value(0).isEmpty() ? QStringList() : QStringList({"/old"}));
        QCOMPARE(t.settings.read("Extension", "?"), extension);
        QCOMPARE(t.settings.read("LastFolder", "?"), QString("/old"));
        QCOMPARE(t.images.count(), 0);
        QCOMPARE(t.pointer.pointer(), Pointer::Default);
        QVERIFY(t.ui.boxes.isEmpty());
    }

    // A failure inside the expansion is reported under the button's name with
    // the expansion's statement number; the collection goes on and the
    // pointer is back to the arrow at the end.
    void buttonReportsFailuresOfTheExpansion()
    {
        TreeFixture tree;
        tree.file("a.png");
        tree.file("s/b.png");
        FakeForm<> t;
        FailingList list;
        FormContext form = t.with(list);
        t.ui.inputAnswers << "*";
        t.ui.folderAnswers << tree.root();
        PushButton3_Click(form);
        QCOMPARE(t.ui.boxes.size(), 2);
        for (const FakeUiServices::Box& box : t.ui.boxes) {
            QVERIFY(box.text.startsWith(
                "Out of memory\r\n" + QString(LocationTag::FolderCollection) + "at line 126\r\r"));
            QCOMPARE(box.title, QString("Application Error"));
        }
        QCOMPARE(t.pointer.pointer(), Pointer::Default);
    }

    // Without the button's trap (a drop, the command-line tool) a failure
    // passes to the caller.
    void expansionWithoutTrapPassesFailuresOn()
    {
        TreeFixture tree;
        tree.file("a.png");
        FakeUiServices ui;
        FailingList list;
        QVERIFY_THROWS_EXCEPTION(AppError, AddFolderTree(ui, list, tree.root(), "*.*"));
        QVERIFY(ui.boxes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderCollection)
#include "tst_foldercollection.moc"
