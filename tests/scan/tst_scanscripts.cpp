// SPDX-License-Identifier: Apache-2.0
// quelmora-scan as scripts and other tools meet it: what it is given it
// scans, what it skips it says, non-images are no "no code", a closed pipe
// ends it quietly, every format carries each code's exact data, and a batch
// splits into shares and resumes. Real decoders, real images, real files.

#include "Fixtures.h"
#include "ScanImages.h"
#include "ScanOutcome.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const QString Program = QStringLiteral(QUELMORA_PROGRAM_DIR "/quelmora-scan");

QList<QByteArray> lines(const QByteArray& out)
{
    QList<QByteArray> list = out.split('\n');
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

// The first cell of each tsv row after the title.
QList<QByteArray> paths(const QByteArray& tsv)
{
    QList<QByteArray> list;
    for (const QByteArray& line : lines(tsv).mid(1))
        list << line.left(line.indexOf('\t'));
    return list;
}

// The file names of paths.
QList<QByteArray> names(const QList<QByteArray>& paths)
{
    QList<QByteArray> list;
    for (const QByteArray& path : paths)
        list << path.mid(path.lastIndexOf('/') + 1);
    return list;
}

QList<QByteArray> sorted(QList<QByteArray> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// A copy of the program folder's programs that any user may run.
QString reachableProgramCopy(const QString& folder)
{
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, everyone))
        qFatal("cannot make %s", qPrintable(folder));
    const QDir source(QStringLiteral(QUELMORA_PROGRAM_DIR));
    for (const QFileInfo& file : source.entryInfoList(QDir::Files | QDir::Executable)) {
        const QString copy = folder + "/" + file.fileName();
        if (!QFile::copy(file.filePath(), copy) || !QFile::setPermissions(copy, everyone))
            qFatal("cannot copy %s", qPrintable(file.filePath()));
    }
    return folder;
}
} // namespace

class TestScanScripts : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir images; // codes made once: each costs two processes
    QScopedPointer<QTemporaryDir> work;
    QString dir;

    QString image(const QString& name) const { return dir + "/" + name; }
    QString place(const QString& name) const { return work->filePath(name); }

    Outcome run(const QString& program, const QStringList& arguments,
                const QByteArray& input = {}) const
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(work->path());
        process.start();
        process.write(input);
        process.closeWriteChannel();
        return WaitForOutcome(process);
    }
    Outcome scan(const QStringList& arguments, const QByteArray& input = {}) const
    {
        return run(Program, arguments, input);
    }
    // A shell line, with the program's path in $Q.
    Outcome shell(const QString& line, const QByteArray& input = {}) const
    {
        return run("/bin/bash", {"-c", "Q=\"$0\"; " + line, Program}, input);
    }

    void copy(const QString& from, const QString& to) const
    {
        QDir().mkpath(QFileInfo(to).path());
        QFile::remove(to);
        QVERIFY(QFile::copy(from, to));
    }

private slots:
    void initTestCase()
    {
        dir = images.path();
        makeCode(image("code.png"), "hello world");
        makeCode(image("formula.png"), "=HYPERLINK(\"http://evil.example\",\"x\")");
        makeCode(image("at.png"), "@SUM(1)");
        makeCode(image("minus.png"), "-2+3");
        // Two codes side by side, one holding a line feed.
        makeCode(image("left.png"), "left\ncode");
        makeCode(image("right.png"), "right");
        runTool("convert", {image("left.png"), image("right.png"), "+append", image("two.png")});
        runTool("convert", {"-size", "60x60", "xc:white", image("blank.png")});
    }

    void init()
    {
        work.reset(new QTemporaryDir);
        qputenv("TEMP", QFile::encodeName(work->path()));
    }

    // Named files are scanned whatever their names; a folder walk takes
    // every regular file with a matching extension, and --no-hidden,
    // --max-depth and --follow narrow or widen it as fd's do.
    void folderWalk_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<QByteArray>("message");
        const QList<QByteArray> top = {"t/.dot.png", "t/a.png", "t/caf\xe9.png", "t/~x.png"};
        QTest::newRow("everything")
            << QStringList{} << top + QList<QByteArray>{"t/.hid/h.png", "t/sub/b.png"}
            << QByteArray();
        QTest::newRow("no hidden")
            << QStringList{"--no-hidden"}
            << QList<QByteArray>{"t/a.png", "t/caf\xe9.png", "t/~x.png", "t/sub/b.png"}
            << QByteArray("quelmora-scan: left out 2 hidden files or folders (dot-names); scan "
                          "them without --no-hidden\n");
        QTest::newRow("max depth 1") << QStringList{"--max-depth", "1"} << top << QByteArray();
        QTest::newRow("follow") << QStringList{"--follow", "--ext", "png"}
                                << top + QList<QByteArray>{"t/.hid/h.png", "t/out/o.png",
                                                           "t/sub/b.png"}
                                << QByteArray();
    }
    void folderWalk()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(QByteArray, message);
        for (const char* name :
             {"t/a.png", "t/.dot.png", "t/~x.png", "t/.hid/h.png", "t/sub/b.png", "outside/o.png"})
            copy(image("code.png"), place(name));
        const QByteArray base = QFile::encodeName(work->path());
        writeBytes(base + "/t/caf\xe9.png", readBytes(image("code.png")));
        writeBytes(base + "/t/notes.txt", "not an image");
        QVERIFY(::mkfifo(base + "/t/pipe.png", 0600) == 0); // never blocks the walk
        QVERIFY(::symlink("../outside", base + "/t/out") == 0);
        QVERIFY(::symlink("..", base + "/t/sub/loop") == 0); // entered once at most
        QStringList arguments = QStringList{"--format", "tsv", "--ext", "png"} + options;
        arguments << "t";
        const Outcome o = scan(arguments);
        QCOMPARE(o.err, message);
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(paths(o.out), expected);
        ::unlink(base + "/t/caf\xe9.png"); // QTemporaryDir cannot remove a name it cannot decode

        const Outcome dotFile = scan({"t/.dot.png"});
        QCOMPARE(dotFile.exitCode, 0);
        QCOMPARE(dotFile.out,
                 QByteArray("Image File\tResult\t\r\n.dot.png\thello world\t\r\n\r\n"));
    }

    // A file of the walk that cannot be read gets a row and a message.
    void unreadableFileInFolder()
    {
        copy(image("code.png"), place("t/a.png"));
        copy(image("code.png"), place("t/locked.png"));
        QFile::setPermissions(place("t/locked.png"), QFileDevice::WriteOwner);
        QString program = Program;
        QStringList command = {"--format", "tsv", "t"};
        if (::geteuid() == 0) {
            // Root reads every file: the scan runs as another user, from a
            // copy of the program folder it can reach (the build tree may lie
            // in a private folder, as in a home of mode 0700).
            QFile::setPermissions(work->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther);
            program = reachableProgramCopy(place("program")) + "/quelmora-scan";
            QFile::setPermissions(place("t"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther);
            QFile::setPermissions(place("t/a.png"),
                                  QFileDevice::ReadOwner | QFileDevice::ReadOther);
            command =
                QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + command;
            program = "setpriv";
        }
        const Outcome o = run(program, command);
        QCOMPARE(o.exitCode, 4);
        QCOMPARE(paths(o.out), QList<QByteArray>({"t/a.png", "t/locked.png"}));
        QVERIFY2(o.out.contains("t/locked.png\tunreadable\t"), o.out);
        QVERIFY2(o.err.contains("t/locked.png: cannot be read: Permission denied"), o.err);
    }

    // What is not an image, or an image the loaders refuse, is unreadable
    // (exit 4, the reason on standard error), never "no code".
    void nonImages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("text named .png")
            << QByteArray("just some text\n") << QByteArray("not an image");
        QTest::newRow("PNG cut short")
            << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QByteArray("cannot be read: ");
        QTest::newRow("too large")
            << QByteArray("P5\n29000 29000\n255\n") << QByteArray("cannot be read: ");
    }
    void nonImages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, reason);
        writeBytes(QFile::encodeName(place("bad.png")), bytes);
        copy(image("code.png"), place("good.png"));
        const Outcome o = scan({"--format", "tsv", "good.png", "bad.png"});
        QCOMPARE(o.exitCode, 4);
        QCOMPARE(lines(o.out).size(), 3);
        QVERIFY2(lines(o.out)[2].startsWith("bad.png\tunreadable\t"), o.out);
        QVERIFY2(o.err.startsWith("quelmora-scan: bad.png: cannot be read: ") &&
                     o.err.contains(reason),
                 o.err);
    }

    // A pattern the shell did not expand is named as one.
    void quotedPattern()
    {
        copy(image("code.png"), place("imgs/a.png"));
        const Outcome o = scan({"imgs/*.png"});
        QCOMPARE(o.exitCode, 4);
        QCOMPARE(o.err, QByteArray("quelmora-scan: imgs/*.png: no such file (a pattern? the shell "
                                   "expands patterns; quote nothing)\n"));
    }

    // A reader of standard output that goes away ends the scan at once,
    // quietly, with success, so `set -o pipefail` scripts go on.
    void closedPipe()
    {
        QByteArray list;
        for (int i = 0; i < 40; ++i)
            list += QFile::encodeName(image("code.png")) + "\n";
        QElapsedTimer clock;
        clock.start();
        const Outcome o = shell("set -o pipefail; \"$Q\" -j 1 --format tsv - | head -1", list);
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.out, QByteArray("path\tstatus\tdecoder\ttext\tdata\n"));
        QCOMPARE(o.err, QByteArray());
        // A hanging image further down is never reached: the scan stopped.
        copy(image("code.png"), place("hang.png"));
        const Outcome stopped =
            shell("QUELMORA_SCAN_FAULT=hang:hang.png \"$Q\" -j 1 - | head -1", list + "hang.png\n");
        QCOMPARE(stopped.exitCode, 0);
        QVERIFY2(clock.elapsed() < 50000, "the scan went on after its reader left");
    }

    // Each code's exact data in every format: a vCard's CR LF inside one code
    // read by the reader stays one code; csv quotes it, tsv escapes it.
    void exactData_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lindqvist;Maren\r\nTEL:+1-555-"
                                "0142\r\nEND:VCARD";
        QByteArray jsonCard = card;
        jsonCard.replace("\r\n", "\\r\\n");
        QByteArray tsvCard = card;
        tsvCard.replace("\r\n", "\\r\\n");
        QTest::newRow("jsonl") << QStringList{"--format", "jsonl"}
                               << "\"symbols\":[\"" + jsonCard + "\"]";
        // The row's text keeps one line (line breaks written as \r\n); the
        // data column is exact.
        QTest::newRow("csv") << QStringList{"--format", "csv"}
                             << ",reader," + tsvCard + ",\"" + card + "\"\r\n";
        QByteArray tsvText = tsvCard;
        tsvText.replace("\\", "\\\\");
        QTest::newRow("tsv") << QStringList{"--format", "tsv"}
                             << "\treader\t" + tsvText + "\t" + tsvCard + "\n";
    }
    void exactData()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, expected);
        const Outcome o = scan(options + QStringList{FixturePath("vcard-crlf-inverted.png")});
        QCOMPARE(o.exitCode, 0);
        QVERIFY2(o.out.contains(expected), o.out);
    }

    // Several codes in one image: one cell joined by a line feed, or a row
    // per code.
    void severalCodes_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one cell")
            << QStringList{"--format", "tsv"}
            << QByteArray(
                   "two.png\tdecoded\tzxing\tleft\\\\ncode \\\\| right\tleft\\ncode\\nright\n");
        QTest::newRow("a row per code")
            << QStringList{"--format", "csv", "--one-row-per-code"}
            // with each code's page, version, level, character set, bytes and corners
            << QByteArray("two.png,decoded,zxing,left\\ncode \\| right,\"left\ncode\",1,1,L,"
                          "ISO-8859-1,bGVmdApjb2Rl,\"16,16 100,16 100,100 16,100\"\r\n"
                          "two.png,decoded,zxing,left\\ncode \\| right,right,1,1,L,ISO-8859-1,"
                          "cmlnaHQ=,\"132,16 216,16 216,100 132,100\"\r\n");
    }
    void severalCodes()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, expected);
        copy(image("two.png"), place("two.png"));
        const Outcome o = scan(options + QStringList{"two.png"});
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.out.mid(o.out.indexOf('\n') + 1), expected);
    }

    // Cells a spreadsheet would run are defused on request only.
    void csvForSpreadsheets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("exact");
        QTest::addColumn<QByteArray>("defused");
        QTest::newRow("=") << "formula.png"
                           << QByteArray("\"=HYPERLINK(\"\"http://evil.example\"\",\"\"x\"\")\"")
                           << QByteArray("\"'=HYPERLINK(\"\"http://evil.example\"\",\"\"x\"\")\"");
        QTest::newRow("@") << "at.png" << QByteArray("@SUM(1)") << QByteArray("'@SUM(1)");
        QTest::newRow("-") << "minus.png" << QByteArray("-2+3") << QByteArray("'-2+3");
    }
    void csvForSpreadsheets()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, exact);
        QFETCH(QByteArray, defused);
        const Outcome plain = scan({"--format", "csv", image(name)});
        QVERIFY2(plain.out.endsWith("," + exact + "\r\n"), plain.out);
        const Outcome safe = scan({"--format", "csv", "--csv-for-spreadsheets", image(name)});
        QVERIFY2(safe.out.endsWith("," + defused + "\r\n"), safe.out);
    }

    // Lists written on Windows; image bytes on standard input are one image
    // named "-", as zbarimg reads them.
    void standardInput_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("png") << "png";
        QTest::newRow("gif") << "gif";
        QTest::newRow("bmp") << "bmp";
        QTest::newRow("pgm") << "pgm";
    }
    void standardInput()
    {
        QFETCH(QString, type);
        runTool("convert", {image("code.png"), place("code." + type)});
        const Outcome o = scan({"--format", "tsv", "-"}, readBytes(place("code." + type)));
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.out, QByteArray("path\tstatus\tdecoder\ttext\tdata\n"
                                   "-\tdecoded\tzxing\thello world\thello world\n"));
        const Outcome text = scan({"-"}, readBytes(place("code." + type)));
        QVERIFY2(text.out.contains("\r\n-\thello world\t\r\n"), text.out);

        copy(image("code.png"), place("a.png"));
        const Outcome list = scan({"--format", "tsv", "-"}, "a.png\r\n");
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(paths(list.out), QList<QByteArray>{"a.png"});
    }

    void oneImageSaysImage()
    {
        const Outcome o = scan({"--progress", image("code.png")});
        QVERIFY2(o.err.contains("quelmora-scan: 1 image: 1 decoded"), o.err);
    }

    // Shares are disjoint and together hold every image once; a share with
    // nothing to do ends with success.
    void shards()
    {
        QByteArray list;
        for (int i = 0; i < 24; ++i) {
            copy(image("code.png"), place(QStringLiteral("s/%1.png").arg(i)));
            list += "s/" + QByteArray::number(i) + ".png\n";
        }
        const Outcome whole = scan({"--format", "tsv", "s"});
        QCOMPARE(whole.exitCode, 0);
        QList<QByteArray> union_;
        for (int k = 1; k <= 3; ++k) {
            const Outcome share =
                scan({"--format", "tsv", "--shard", QStringLiteral("%1/3").arg(k), "-"}, list);
            QCOMPARE(share.exitCode, 0);
            QVERIFY(!paths(share.out).isEmpty());
            union_ += lines(share.out).mid(1);
        }
        QCOMPARE(sorted(union_), sorted(lines(whole.out).mid(1)));

        // An image's share goes by its cleaned absolute path: other spellings
        // of the folder, and a run started inside it, agree.
        for (int k = 1; k <= 3; ++k) {
            const QString shard = QStringLiteral("%1/3").arg(k);
            const Outcome plain = scan({"--format", "tsv", "--shard", shard, "s"});
            const Outcome dotted = scan({"--format", "tsv", "--shard", shard, "./s/"});
            const Outcome inside =
                shell(QStringLiteral("cd s && \"$Q\" --format tsv --shard %1 .").arg(shard));
            QVERIFY(!paths(plain.out).isEmpty());
            QCOMPARE(names(paths(dotted.out)), names(paths(plain.out)));
            QCOMPARE(names(paths(inside.out)), names(paths(plain.out)));
        }

        const Outcome idle = scan({"--shard", "2/2", "s/0.png", "s/0.png"});
        const Outcome other = scan({"--shard", "1/2", "s/0.png", "s/0.png"});
        QCOMPARE(idle.exitCode, 0);
        QCOMPARE(other.exitCode, 0);
        QVERIFY(idle.out.isEmpty() != other.out.isEmpty());
    }

    // A run killed midway resumes where it stopped: the rows it holds are
    // not decoded again, its cut-off last line is dropped from the file
    // before the new rows are appended (every line parses as JSON), and a
    // file changed since is scanned again.
    void resume()
    {
        for (int i = 0; i < 12; ++i)
            copy(image(i % 3 ? "code.png" : "at.png"), place(QStringLiteral("r/%1.png").arg(i)));
        const Outcome whole = scan({"--format", "jsonl", "r"});
        QCOMPARE(whole.exitCode, 0);
        const QList<QByteArray> rows = lines(whole.out);
        QCOMPARE(rows.size(), 12);
        // As a kill leaves it: five whole rows and half of the sixth.
        writeBytes(QFile::encodeName(place("out.jsonl")),
                   rows.mid(0, 5).join('\n') + "\n" + rows[5].left(30));
        copy(image("at.png"), place("r/1.png")); // changed since: scanned again
        const Outcome resumed = shell("\"$Q\" --format jsonl --resume out.jsonl r >> out.jsonl");
        QCOMPARE(resumed.exitCode, 0);
        QCOMPARE(resumed.err,
                 QByteArray("quelmora-scan: passed over 4 images already in 'out.jsonl'\n"));
        const QList<QByteArray> after = lines(readBytes(place("out.jsonl")));
        QCOMPARE(after.size(), 5 + 8);
        for (const QByteArray& line : after)
            QVERIFY2(QJsonDocument::fromJson(line).isObject(), line);
        QList<QByteArray> expected = rows;
        // r/1.png was replaced: its older row stays, its new one is added.
        const Outcome now = scan({"--format", "jsonl", "r/1.png"});
        expected << lines(now.out);
        QCOMPARE(sorted(after), sorted(expected));

        // A last row whole but for its line end is kept and ended.
        writeBytes(QFile::encodeName(place("whole.jsonl")), rows[0]);
        QCOMPARE(shell("\"$Q\" --format jsonl --resume whole.jsonl r/0.png r/10.png >> "
                       "whole.jsonl")
                     .exitCode,
                 0);
        QCOMPARE(lines(readBytes(place("whole.jsonl"))), QList<QByteArray>({rows[0], rows[2]}));

        // All done: nothing left, success, and the note says why.
        const Outcome again =
            scan({"--progress", "--format", "jsonl", "--resume", "out.jsonl", "r"});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.out, QByteArray());
        QVERIFY2(again.err.contains("passed over 12 images already in 'out.jsonl'"), again.err);
    }

    // The README's GNU parallel recipes give a single run's rows.
    void parallelRecipes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("shards") << "parallel --will-cite -j 4 \"$Q\" --no-code-ok --format jsonl "
                                   "--shard {}/4 p ::: 1 2 3 4 > all.jsonl";
        QTest::newRow("pipe") << "find p -type f | parallel --will-cite --pipe -N 5 \"$Q\" "
                                 "--no-code-ok --format jsonl - > all.jsonl";
    }
    void parallelRecipes()
    {
        QFETCH(QString, line);
        for (int i = 0; i < 20; ++i)
            copy(image(i % 5 == 0 ? "blank.png"
                       : i % 2    ? "code.png"
                                  : "minus.png"),
                 place(QStringLiteral("p/%1.png").arg(i)));
        // Images without a code are an ordinary result of a batch job.
        const Outcome whole = scan({"--format", "jsonl", "p"});
        QCOMPARE(whole.exitCode, 1);
        const Outcome o = shell(line);
        QVERIFY2(o.exitCode == 0, o.err);
        QCOMPARE(sorted(lines(readBytes(place("all.jsonl")))), sorted(lines(whole.out)));
    }

    // Letters bundle as getopt bundles them; a bundle means what the
    // options spelled out mean.
    void bundledOptions()
    {
        copy(image("code.png"), place("b/a.png"));
        copy(image("code.png"), place("b/a.skip.png"));
        const Outcome bundled = scan({"-qE", "*.skip.png", "-j2", "--format=tsv", "b"});
        const Outcome spelled =
            scan({"--quiet", "--jobs", "2", "--exclude=*.skip.png", "--format", "tsv", "b"});
        QCOMPARE(bundled.exitCode, 0);
        QCOMPARE(bundled.out, spelled.out);
        QCOMPARE(paths(bundled.out), QList<QByteArray>({"b/a.png"}));
        QCOMPARE(scan({"-qo", "out.tsv", "-j1", "--format", "tsv", "b/a.png"}).exitCode, 0);
        QCOMPARE(paths(readBytes(place("out.tsv"))), QList<QByteArray>({"b/a.png"}));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("value letter not last")
            << QStringList{"-jq", "x.png"} << QByteArray("--jobs needs a number from 1 to");
        QTest::newRow("unknown letter in a bundle")
            << QStringList{"-qx", "x.png"} << QByteArray("unknown option -x\n");
        QTest::newRow("value missing")
            << QStringList{"x.png", "-qj"} << QByteArray("-j needs a value.");
        QTest::newRow("flag with a value")
            << QStringList{"--stats=yes", "x.png"} << QByteArray("--stats takes no value.");
        QTest::newRow("empty exclude")
            << QStringList{"-E", "", "x.png"} << QByteArray("--exclude needs a pattern");
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const Outcome o = scan(arguments);
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.err.contains(message), o.err);
    }

    // -V names the libraries of the build, as ripgrep and ZXingReader do.
    void version()
    {
        const Outcome o = scan({"-V"});
        QCOMPARE(o.exitCode, 0);
        const QString text = QString::fromUtf8(o.out);
        for (const char* line :
             {"^quelmora-scan \\d", "^Qt 6\\.\\d+\\.\\d+ \\(running 6",
              "^zxing-cpp [12]\\.\\d+\\.\\d+$", "^zbar 0\\.\\d+\\.\\d+ \\(static\\)$",
              "^libpng 1\\.6", "^libjpeg-turbo \\d", "^giflib 5\\.", "^libwebp 1\\.",
              "^libtiff 4\\."})
            QVERIFY2(text.contains(QRegularExpression(QString::fromLatin1(line),
                                                      QRegularExpression::MultilineOption)),
                     qPrintable(QString::fromLatin1(line) + " in " + text));
    }

    // The shell completions offer exactly the options --help names.
    void completionsKnowEveryOption()
    {
        const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z0-9-]+"));
        const auto optionsIn = [&option](const QByteArray& text) {
            QSet<QString> found;
            for (const QRegularExpressionMatch& m : option.globalMatch(QString::fromUtf8(text)))
                found << m.captured();
            return found;
        };
        const Outcome help = scan({"--help"});
        QCOMPARE(help.exitCode, 0);
        const QSet<QString> expected = optionsIn(help.out);
        QVERIFY(expected.contains("--no-code-ok"));
        for (const char* file : {"quelmora-scan.bash", "_quelmora-scan", "quelmora-scan.fish"}) {
            QByteArray text =
                readBytes(QStringLiteral(QUELMORA_SOURCE_DIR "/packaging/completions/") +
                          QLatin1String(file));
            QVERIFY2(!text.isEmpty(), file);
            // fish names long options without their dashes.
            if (QByteArray(file).endsWith(".fish"))
                text.replace(" -l ", " --");
            QCOMPARE(optionsIn(text), expected);
        }
    }

    // --exclude leaves out of a folder walk what fd -E leaves out: a name
    // anywhere, or a path below the folder searched.
    void exclude_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QList<QByteArray>>("expected");
        // Level by level, as the walk goes; e/sub/thumbs is a file.
        QTest::newRow("file name glob")
            << QStringList{"*.bak.png"}
            << QList<QByteArray>{"e/a.png",      "e/old/d.png",    "e/sub/c.png",
                                 "e/sub/thumbs", "e/thumbs/t.png", "e/sub/old/f.png"};
        QTest::newRow("name at any depth")
            << QStringList{"old", "thumbs"}
            << QList<QByteArray>{"e/a.png", "e/x.bak.png", "e/sub/c.png"};
        QTest::newRow("folders only")
            << QStringList{"thumbs/"}
            << QList<QByteArray>{"e/a.png",     "e/x.bak.png",  "e/old/d.png",
                                 "e/sub/c.png", "e/sub/thumbs", "e/sub/old/f.png"};
        QTest::newRow("path below")
            << QStringList{"sub/*"}
            << QList<QByteArray>{"e/a.png", "e/x.bak.png", "e/old/d.png", "e/thumbs/t.png"};
        QTest::newRow("top level only")
            << QStringList{"/old/"}
            << QList<QByteArray>{"e/a.png",      "e/x.bak.png",    "e/sub/c.png",
                                 "e/sub/thumbs", "e/thumbs/t.png", "e/sub/old/f.png"};
    }
    void exclude()
    {
        QFETCH(QStringList, patterns);
        QFETCH(QList<QByteArray>, expected);
        for (const char* name : {"e/a.png", "e/x.bak.png", "e/thumbs/t.png", "e/sub/c.png",
                                 "e/sub/thumbs", "e/old/d.png", "e/sub/old/f.png"})
            copy(image("code.png"), place(name));
        QStringList arguments = {"--format", "tsv"};
        for (const QString& pattern : patterns)
            arguments << "--exclude" << pattern;
        const Outcome o = scan(arguments << "e");
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(paths(o.out), expected);
    }

    // --stats counts per status, on standard error or as jsonl's last
    // record, which --resume then passes over.
    void stats()
    {
        copy(image("code.png"), place("st/a.png"));
        copy(image("two.png"), place("st/b.png"));
        copy(image("blank.png"), place("st/c.png"));
        writeBytes(QFile::encodeName(place("st/d.png")), "not an image");
        const Outcome json = scan({"--stats", "--format", "jsonl", "st"});
        QCOMPARE(json.exitCode, 4);
        QCOMPARE(lines(json.out).size(), 5);
        const QJsonObject stats =
            QJsonDocument::fromJson(lines(json.out).last()).object().value("stats").toObject();
        QCOMPARE(stats.value("images").toInt(), 4);
        QCOMPARE(stats.value("decoded").toInt(), 2);
        QCOMPARE(stats.value("no-code").toInt(), 1);
        QCOMPARE(stats.value("unreadable").toInt(), 1);
        QCOMPARE(stats.value("missing").toInt(), 0);
        QCOMPARE(stats.value("error").toInt(), 0);
        QVERIFY(stats.value("seconds").toDouble() > 0);
        QVERIFY(stats.value("images_per_second").toDouble() > 0);

        writeBytes(QFile::encodeName(place("st.jsonl")), json.out);
        const Outcome resumed =
            scan({"-q", "--stats", "--format", "tsv", "--resume", "st.jsonl", "st"});
        QCOMPARE(resumed.exitCode, 0);
        QCOMPARE(lines(resumed.out).size(), 1); // the title: every image was held
        QVERIFY2(resumed.err.startsWith("0 images\n0 decoded\n0 no-code\n0 missing\n0 "
                                        "unreadable\n0 error\n4 passed over"),
                 resumed.err);
        QVERIFY2(resumed.err.contains("\nimages per second") ||
                     resumed.err.contains(" images per second\n"),
                 resumed.err);
    }

    // --no-code-ok: an image without a code is a success; what is missing
    // or unreadable still is not.
    void noCodeOk_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::newRow("no code") << QStringList{"blank.png", "code.png"} << 1;
        QTest::newRow("no code, ok") << QStringList{"--no-code-ok", "blank.png", "code.png"} << 0;
        QTest::newRow("missing, ok") << QStringList{"--no-code-ok", "blank.png", "gone.png"} << 4;
    }
    void noCodeOk()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        copy(image("blank.png"), place("blank.png"));
        copy(image("code.png"), place("code.png"));
        QCOMPARE(scan(arguments).exitCode, status);
    }
};

QTEST_GUILESS_MAIN(TestScanScripts)
#include "tst_scanscripts.moc"
