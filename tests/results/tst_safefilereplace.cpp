// SPDX-License-Identifier: Apache-2.0
#include "AppError.h"
#include "FileSizeLimit.h"
#include "LocationTags.h"
#include "ResultsForm.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "results/ResultsButtons.h"
#include "results/SafeFileReplace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace
{
// A small tmpfs, mounted for one test (root only).
class SmallFileSystem
{
public:
    // The mount runs only when the effective user id is 0; otherwise the `&&` skips it and
    // `m_mounted` stays false, as it does when `mount` exits with a non-zero code.
    explicit SmallFileSystem(const QString& folder) : m_folder(folder)
    {
        m_mounted = ::geteuid() == 0 &&
                    QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k,mode=0755",
                                                "quelmora-test", folder}) == 0;
    }
    // Unmounts only what this object mounted. Because the object lives on the test's stack, the
    // unmount also runs when a `QCOMPARE` returns early.
    ~SmallFileSystem()
    {
        if (m_mounted)
            QProcess::execute("umount", {m_folder});
    }
    // Copying is deleted so that exactly one object can issue the `umount` for a mount.
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return m_mounted; }

    // Fills it to the last byte.
    void fill()
    {
        QFile filler(m_folder + "/filler");
        // The file is unbuffered, so each `write` reaches the file system at once and reports the
        // exact point where space runs out.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            qFatal("cannot create the filler");
        const QByteArray block(4096, 'f');
        // Writes 4096-byte blocks until one is short, then single bytes until none fits. The 64k
        // tmpfs is then left with no free byte, even when the last block only partly fit.
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1) {
        }
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

// The earlier results file in its tab-and-CRLF form. Every failing case compares the file's bytes
// to it afterwards.
const QByteArray OldText("Image File\tResult\t\r\nold.png\tkept\t\r\n\r\n");
} // namespace

// A results file that cannot be written completely is never put in place of
// the old one, and the failure says what went wrong and where.
class TestSafeFileReplace : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir dir;

    QStringList filesIn(const QString& folder) const
    {
        // Hidden and system entries are listed too, so a leftover temporary file with a dot name
        // would still fail the comparison.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private slots:
    void init()
    {
        // `removeRecursively` deletes the folder itself, so it is created again. Each test
        // function and each data row starts from an empty folder.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    // Qt buffers small writes: a text that fits its buffer fails only when
    // the buffer is written out, which commit() alone may not report.
    void fileSizeLimitKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        // Both sizes exceed the 1024-byte limit below: 3000 characters fit Qt's buffer, 100000 do
        // not.
        QTest::newRow("fits Qt's write buffer") << 3000;
        QTest::newRow("larger than the buffer") << 100000;
    }
    void fileSizeLimitKeepsTheOldFile()
    {
        QFETCH(int, size);
        const QString path = dir.filePath("results.txt");
        writeBytes(path, OldText);
        QString description;
        {
            // The limit sits in its own block, so it has ended before the checks below read and
            // list files.
            FileSizeLimit limit(1024);
            try {
                ReplaceTextFile(QString(size, QLatin1Char('x')), path);
            } catch (const AppError& error) {
                // If `ReplaceTextFile` throws nothing, `description` stays empty and the
                // `startsWith` check fails with an empty message.
                description = error.description();
            }
        }
        QVERIFY2(description.startsWith("Cannot write '" + path + "': "), qPrintable(description));
        QVERIFY2(description.contains("File too large"), qPrintable(description));
        QCOMPARE(readBytes(path), OldText);
        // Only the old file remains: no partly written copy is left beside it.
        QCOMPARE(filesIn(dir.path()), QStringList{"results.txt"});
    }

    // The window: the error report at the statement that wrote, old file kept.
    void windowReportsAFailedSaveAt120()
    {
        const QString path = dir.filePath("results.txt");
        writeBytes(path, OldText);
        ResultsForm window(Rows{{"a.png", QString(2000, QLatin1Char('r'))}});
        // Queues the path the scripted UI hands back when the save asks where to write.
        window.ui.saveAnswers << path;
        {
            // 512 bytes is less than the 2000-character result, so the save cannot complete.
            FileSizeLimit limit(512);
            PushButton7_Click(window.form);
        }
        QCOMPARE(window.ui.boxes.size(), 1);
        const QString text = window.ui.boxes.first().text;
        // The report is the error description, CRLF, the save location tag and the statement's
        // line, ended by two carriage returns.
        QVERIFY2(text.startsWith("Cannot write '" + path + "': File too large\r\n" +
                                 QLatin1String(LocationTag::SaveResultsText) + "at line 120\r\r"),
                 qPrintable(text));
        QCOMPARE(readBytes(path), OldText);
        QCOMPARE(filesIn(dir.path()), QStringList{"results.txt"});
        // After the failure, the pointer must be back to the default one.
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
    }

    // A real full file system (needs root to mount one).
    void fullFileSystemKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small text") << 100;
        QTest::newRow("large text") << 200000;
    }
    void fullFileSystemKeepsTheOldFile()
    {
        QFETCH(int, size);
        const QString mountPoint = dir.filePath("small");
        QVERIFY(QDir().mkpath(mountPoint));
        // Declared after the mount point exists and destroyed at the end of this function, so the
        // tmpfs is unmounted before the next `init` removes the folder.
        SmallFileSystem disk(mountPoint);
        if (!disk.mounted())
            QSKIP("needs root to mount a small tmpfs; the file-size limit cases cover the rest");
        const QString path = mountPoint + "/results.txt";
        // The old file is written before `fill`, so it exists and then has no room left around it.
        writeBytes(path, OldText);
        disk.fill();
        ResultsForm window(Rows{{"a.png", QString(size, QLatin1Char('r'))}});
        window.ui.saveAnswers << path;
        PushButton7_Click(window.form);
        QCOMPARE(window.ui.boxes.size(), 1);
        const QString text = window.ui.boxes.first().text;
        QVERIFY2(text.startsWith("Cannot write '" + path + "': No space left on device\r\n"),
                 qPrintable(text));
        QVERIFY(text.contains("at line 120\r\r"));
        QCOMPARE(readBytes(path), OldText);
        // The filler and the old file are all there is; names are listed in sorted order.
        QCOMPARE(filesIn(mountPoint), QStringList({"filler", "results.txt"}));
    }

    // Names the system cannot take: the text says why, never "Unknown error".
    void namesTheSystemRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        // A NUL cannot reach the system, so the expected reason is the program's own text, not a
        // system message.
        QTest::newRow("NUL in the name") << QString("res") + QChar(0) + "ults.txt"
                                         << "a file name cannot contain a NUL character";
        // 300 characters is longer than the usual 255-byte limit for one name.
        QTest::newRow("too long") << QString(300, QLatin1Char('n')) << "File name too long";
        QTest::newRow("folder missing") << "missing/results.txt"
                                        << "No such file or directory";
    }
    void namesTheSystemRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QString, why);
        const QString path = dir.filePath(name);
        QString description;
        try {
            ReplaceTextFile("text", path);
        } catch (const AppError& error) {
            description = error.description();
        }
        QString shown = path;
        // The description shows a NUL as backslash-zero, so the expected text is built the same
        // way.
        shown.replace(QChar(0), QStringLiteral("\\0"));
        // Failing to create the file is reported as "Cannot create", while failures while writing
        // say "Cannot write".
        QCOMPARE(description, "Cannot create '" + shown + "': " + why);
        QCOMPARE(filesIn(dir.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSafeFileReplace)
#include "tst_safefilereplace.moc"
