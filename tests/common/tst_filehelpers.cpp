// SPDX-License-Identifier: Apache-2.0
#include "AppError.h"
#include "FakeUiServices.h"
#include "FileAttributes.h"
#include "FileHelpers.h"
#include "ProgramPaths.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

class TestFileHelpers : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    // One folder is shared by every slot and row of this object, so fixture names are reused
    // across rows.
    QTemporaryDir dir;

    // Replaces a file of an earlier row, which may have been made read-only.
    QString write(const QString& name, const QByteArray& bytes)
    {
        // Removing the file first means the open that follows succeeds even when an earlier row
        // made the file read-only. A fixture that cannot be written aborts the whole run with
        // qFatal rather than failing a single row.
        QFile::remove(dir.filePath(name));
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        file.write(bytes);
        // Returns the full path, which callers hand straight to the function under test.
        return file.fileName();
    }

private slots:
    void readWholeFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // An empty file reads back as the text "empty file", the same result as a file holding
        // those very bytes in the next row.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("empty file");
        QTest::newRow("the text empty file")
            << QByteArray("empty file") << QStringLiteral("empty file");
        // The UTF-8 bytes are decoded and the CR LF is kept as it is.
        QTest::newRow("utf-8") << QByteArray("M\xc3\xa4rchen\r\n") << QStringLiteral("Märchen\r\n");
        // The explicit length of 6 is needed because the bytes contain NULs. The mark is not
        // stripped: it stays as the first character of the result.
        QTest::newRow("utf-16le with mark") << QByteArray("\xff\xfe"
                                                          "a\0\xe4\0",
                                                          6)
                                            << QString(QChar(0xFEFF)) + "aä";
        // A first byte of 0xFE alone does not start a two-byte decoding. The two bytes come out as
        // the single character U+00FE.
        QTest::newRow("first byte 0xFE") << QByteArray("\xfe\x00", 2) << QString(QChar(0x00FE));
    }
    void readWholeFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(ReadWholeFile(write("read.bin", bytes)), expected);
    }

    void readWholeFileOfMissingFileIsEmpty()
    {
        // A missing file gives an empty string, while a folder (next test) throws AppError.
        QCOMPARE(ReadWholeFile(dir.filePath("missing")), QString());
    }

    void readWholeFileOfFolderFails()
    {
        QVERIFY_THROWS_EXCEPTION(AppError, ReadWholeFile(dir.path()));
    }

    void fileNameOf_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The result is everything after the last '/', so a path ending in '/' gives an empty
        // name, and a path with no '/' is returned whole.
        QTest::newRow("full path") << "/home/u/a b.png"
                                   << "a b.png";
        QTest::newRow("no separator") << "a.png"
                                      << "a.png";
        QTest::newRow("trailing separator") << "/home/u/"
                                            << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fileNameOf()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(FileNameOf(path), expected);
    }

    void writeTextFileAddsLineEndAndReplaces()
    {
        // The old content is longer than the new text, so any leftover bytes would show up in the
        // comparison below.
        const QString path = write("out.txt", "old content that is longer");
        WriteTextFile(QStringLiteral("Märchen"), path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The text is written as UTF-8 with CR LF appended, and the file is truncated to exactly
        // that.
        QCOMPARE(file.readAll(), QByteArray("M\xc3\xa4rchen\r\n"));
    }

    void writeTextFileIntoMissingFolderFails()
    {
        // A missing folder is not created. The write throws AppError instead.
        QVERIFY_THROWS_EXCEPTION(AppError, WriteTextFile("x", dir.filePath("no/such/file")));
    }

    void writeResourceFileNeverOverwrites()
    {
        FakeUiServices ui;
        const QString path = dir.filePath("tool");
        WriteResourceFile(ui, "first", path, true);
        // The second call finds the file already there and leaves "first" in place.
        WriteResourceFile(ui, "second", path, true);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("first"));
        struct stat st {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The tool is written with owner-only read, write and execute, mode 0700.
        QCOMPARE(st.st_mode & 0777, 0700u);
        // The fake's pumps counter reaches 2 after two calls, so the call that wrote nothing still
        // counts once.
        QCOMPARE(ui.pumps, 2);
        // Nothing of the private name it was written under stays behind.
        QCOMPARE(QDir(dir.path()).entryList({"tool*"}, QDir::Files | QDir::Hidden),
                 QStringList{"tool"});
    }

    void deleteFileQuietly()
    {
        FakeUiServices ui;
        const QString path = write("gone.txt", "x");
        // The file is made read-only, to show that its own mode does not stop the delete.
        QFile::setPermissions(path, QFile::ReadOwner);
        DeleteFileQuietly(ui, path);
        QVERIFY(!QFile::exists(path));
        DeleteFileQuietly(ui, path);       // missing: no failure
        DeleteFileQuietly(ui, dir.path()); // a folder is never removed
        QVERIFY(QFileInfo(dir.path()).isDir());
        // Each of the three calls counts once, including the one on a missing file and the one on
        // a folder.
        QCOMPARE(ui.pumps, 3);
    }

    // A delete that fails changes nothing: no permission is taken from a
    // folder, none is changed through a link on what it points to. And a
    // file in a folder we may not change stays (for anyone but root).
    void failedDeleteChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link to a folder, named with a slash") << "link/";
        QTest::newRow("a link to a read-only file, in a closed folder") << "closed";
    }
    void failedDeleteChangesNothing()
    {
        QFETCH(QString, kind);
        QTemporaryDir here;
        // Only the "closed" row uses a file as the target; the other rows use a folder.
        const QString target = here.filePath(kind == "closed" ? "target.txt" : "target");
        if (kind == "closed") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkdir(target));
        }
        // The mode is set exactly so that the check after the delete can compare all mode bits
        // against it.
        const int mode = kind == "closed" ? 0400 : 0755;
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode), 0);
        QString path = target;
        const QString folder = here.filePath("closed");
        if (kind == "link/") {
            QVERIFY(QFile::link(target, here.filePath("link")));
            // The trailing slash makes the path resolve through the link to the folder itself.
            path = here.filePath("link") + "/";
        } else if (kind == "closed") {
            QVERIFY(QDir().mkdir(folder));
            // The link sits in its own folder, which is made 0555 next, so for a user other than
            // root its entries cannot be removed.
            path = folder + "/link";
            QVERIFY(QFile::link(target, path));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        }

        FakeUiServices ui;
        DeleteFileQuietly(ui, path);

        struct stat st {
        };
        // stat follows to the target, so the check is on the target's mode, whatever happened to
        // the link.
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        // The target keeps exactly the mode it had, so no permission was taken away in order to
        // delete it.
        QCOMPARE(int(st.st_mode & 07777), mode);
        if (kind == "closed") {
            // Root may change any folder; everyone else keeps the link.
            QCOMPARE(QFileInfo(path).isSymLink(), ::geteuid() != 0);
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        }
    }

    void attributesAndPresence_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<bool>("plain");
        // The attribute values are compared as raw numbers. The plain column is true only for a
        // regular file, a read-only file and a link to a file.
        QTest::newRow("regular") << "a.png" << 32 << true;
        QTest::newRow("hidden") << ".a.png" << 34 << false;
        QTest::newRow("read-only") << "ro.png" << 33 << true;
        QTest::newRow("hidden read-only") << ".ro.png" << 35 << false;
        QTest::newRow("folder") << "sub" << 16 << false;
        QTest::newRow("fifo") << "pipe" << 4 << false;
        QTest::newRow("link to file") << "link.png" << 1056 << true;
        // A missing name gives -1, and it is the only row where FileExists is false.
        QTest::newRow("missing") << "missing.png" << -1 << false;
    }
    void attributesAndPresence()
    {
        write("a.png", "x");
        write(".a.png", "x");
        QFile::setPermissions(write("ro.png", "x"), QFile::ReadOwner);
        QFile::setPermissions(write(".ro.png", "x"), QFile::ReadOwner);
        // All fixtures are made again on every row. The mkdir, mkfifo and link calls go unchecked
        // because later rows find them already in place.
        QDir(dir.path()).mkdir("sub");
        ::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600);
        QFile::link(dir.filePath("a.png"), dir.filePath("link.png"));

        QFETCH(QString, name);
        QFETCH(int, attributes);
        QFETCH(bool, plain);
        QCOMPARE(FileAttributesOf(dir.filePath(name)), attributes);
        QCOMPARE(PlainFileExists(dir.filePath(name)), plain);
        // FileExists is true for every row except the missing one, which is the only row with a
        // negative attribute value.
        QCOMPARE(FileExists(dir.filePath(name)), attributes >= 0);
    }

    void tempFolderFromTemp()
    {
        QTemporaryDir own;
        // An owner-only TEMP folder is taken as it is, with no subfolder.
        QFile::setPermissions(own.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("TEMP", QFile::encodeName(own.path()));
        QCOMPARE(QDir(TempFolder()).canonicalPath(), QDir(own.path()).canonicalPath());
    }

    void tempFolderSharedUsesPrivateSubfolder()
    {
        QTemporaryDir shared;
        ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
        qputenv("TEMP", QFile::encodeName(shared.path()));
        const QString expected = shared.path() + "/quelmora-" + QString::number(::getuid());
        const QString chosen = QDir(TempFolder()).canonicalPath();
        QCOMPARE(chosen, QDir(expected).canonicalPath());
        struct stat st {
        };
        QCOMPARE(::stat(QFile::encodeName(expected).constData(), &st), 0);
        // The subfolder is made owner-only, mode 0700.
        QCOMPARE(st.st_mode & 0777, 0700u);
    }

    void tempFolderDefaultsToCache()
    {
        qunsetenv("TEMP");
        const QString folder = QDir(TempFolder()).canonicalPath();
        // With TEMP unset, the folder lies under the test environment's path and is created if it
        // is missing.
        QVERIFY(folder.startsWith(QDir(env.path()).canonicalPath()));
        QVERIFY(QFileInfo(folder).isDir());
    }
};

QTEST_GUILESS_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
