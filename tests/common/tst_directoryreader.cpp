// SPDX-License-Identifier: Apache-2.0
#include "DirectoryReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gives the folder's path in the file system's own byte encoding, the form DirectoryReader takes
// its names in.
QByteArray native(const QTemporaryDir& dir)
{
    return QFile::encodeName(dir.path());
}

void makeFile(const QByteArray& path)
{
    // O_EXCL makes the open fail if the name already exists, so two fixtures with the same name
    // fail the test with that path as the message.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// Keeps the entries' order, so comparing the result with a list checks the sort order as well as
// the names.
QList<QByteArray> namesOf(const std::vector<DirectoryEntry>& entries)
{
    QList<QByteArray> names;
    for (const DirectoryEntry& entry : entries)
        names << entry.name;
    return names;
}
} // namespace

// The one way the program lists a folder: the window's folder collection,
// quelmora-scan's walk and the clean-up of private folders all read through it.
class TestDirectoryReader : public QObject
{
    Q_OBJECT

private slots:
    void givesEveryNameAsBytesInByteOrder()
    {
        QTemporaryDir dir;
        // Every name is made in this one fresh folder, so the listing holds exactly the six names
        // made below.
        const QByteArray top = native(dir);
        // Not UTF-8, upper before lower case, a dot-file: byte order, as is.
        for (const QByteArray& name : {QByteArray("b.png"), QByteArray("\xff\xfe.png"),
                                       QByteArray("B.png"), QByteArray(".hidden")})
            makeFile(top + '/' + name);
        QVERIFY(::mkdir(top + "/sub", 0700) == 0);
        // The link names its target relatively, "sub", so it resolves inside this folder.
        QVERIFY(::symlink("sub", top + "/link") == 0);

        // With AT_FDCWD the name is resolved from the current folder, the same as a plain open of
        // an absolute path.
        DirectoryReader reader(AT_FDCWD, top);
        QVERIFY(reader.isOpen());
        const std::vector<DirectoryEntry> entries = reader.sortedEntries();
        QCOMPARE(reader.error(), 0);
        // Byte values decide the order: '.' (0x2E) comes before 'B' (0x42), then 'b' (0x62), 'l',
        // 's', and the name starting with byte 0xFF comes last. No case folding is applied and the
        // dot-file is not dropped.
        QCOMPARE(namesOf(entries),
                 (QList<QByteArray>{".hidden", "B.png", "b.png", "link", "sub", "\xff\xfe.png"}));
        // The listing's types, unfollowed, where the file system gives them.
        for (const DirectoryEntry& entry : entries) {
            // Some file systems report no type in a listing. Such entries are skipped rather than
            // failed, because the reader gives the type as listed and does not look it up.
            if (entry.type == DT_UNKNOWN)
                continue;
            // "link" must come out as DT_LNK and not as DT_DIR, which shows the type is that of
            // the link itself and not of the folder it points to.
            const unsigned char expected = entry.name == "sub"    ? DT_DIR
                                           : entry.name == "link" ? DT_LNK
                                                                  : DT_REG;
            QCOMPARE(int(entry.type), int(expected));
        }
    }

    void readsRelativeToAnOpenFolder()
    {
        QTemporaryDir dir;
        const QByteArray top = native(dir);
        QVERIFY(::mkdir(top + "/sub", 0700) == 0);
        makeFile(top + "/sub/inner.png");
        DirectoryReader parent(AT_FDCWD, top);
        QVERIFY(parent.isOpen());
        // The child is opened through the parent's descriptor with a relative name, so it depends
        // on the parent still being open and not on the current folder.
        DirectoryReader sub(parent.fd(), "sub");
        QVERIFY(sub.isOpen());
        QCOMPARE(namesOf(sub.sortedEntries()), QList<QByteArray>{"inner.png"});
    }

    void reportsWhyAFolderCannotBeOpened_data()
    {
        // flags are passed to the reader's open along with its own, and error is the errno
        // expected afterwards, where 0 means the open succeeds.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << QByteArray("missing") << 0 << ENOENT;
        QTest::newRow("a file") << QByteArray("file") << 0 << ENOTDIR;
        QTest::newRow("a link, not followed") << QByteArray("link") << int(O_NOFOLLOW) << ENOTDIR;
        // Without O_NOFOLLOW the link to a folder is followed and opens without error, in contrast
        // with the row above it.
        QTest::newRow("a link, followed") << QByteArray("link") << 0 << 0;
        // Must fail at once, never wait for a writer.
        QTest::newRow("a FIFO") << QByteArray("fifo") << int(O_NONBLOCK) << ENOTDIR;
    }
    void reportsWhyAFolderCannotBeOpened()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, flags);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QByteArray top = native(dir);
        makeFile(top + "/file");
        QVERIFY(::mkdir(top + "/folder", 0700) == 0);
        QVERIFY(::symlink("folder", top + "/link") == 0);
        QVERIFY(::mkfifo(top + "/fifo", 0600) == 0);

        // Each row builds all four kinds of fixture and then opens only the one its name picks.
        DirectoryReader reader(AT_FDCWD, top + '/' + name, flags);
        QCOMPARE(reader.error(), error);
        // A failed open leaves the reader closed with a negative descriptor, and only the error
        // code tells why.
        QCOMPARE(reader.isOpen(), error == 0);
        QCOMPARE(reader.fd() >= 0, error == 0);
        DirectoryEntry entry;
        // Reading a reader that never opened yields no entry and an empty sorted list, not a
        // failure.
        QVERIFY(!reader.next(entry));
        QVERIFY(reader.sortedEntries().empty());
    }

    // The clean-up reads a folder it holds open, once per call: each reading
    // starts at the top, and the caller's descriptor stays usable.
    void readsAnOpenDescriptorFromTheTopEachTime()
    {
        QTemporaryDir dir;
        const QByteArray top = native(dir);
        makeFile(top + "/a");
        makeFile(top + "/b");
        const int fd = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        for (int round = 0; round < 2; ++round) {
            DirectoryReader reader(fd);
            QVERIFY(reader.isOpen());
            // The reader works on a descriptor of its own and not on the caller's. That is how
            // each round can start again from the first entry and how closing the reader leaves
            // the caller's descriptor alone.
            QVERIFY(reader.fd() != fd);
            QCOMPARE(namesOf(reader.sortedEntries()), (QList<QByteArray>{"a", "b"}));
        }
        struct stat st {
        };
        // The fstat shows the caller's descriptor is still open after both readers have been
        // destroyed.
        QCOMPARE(::fstat(fd, &st), 0);
        ::close(fd);

        DirectoryReader closed(fd);
        // A descriptor that is already closed cannot be taken over: the reader reports EBADF and
        // not an empty listing.
        QCOMPARE(closed.error(), EBADF);
    }
};

QTEST_GUILESS_MAIN(TestDirectoryReader)
#include "tst_directoryreader.moc"
