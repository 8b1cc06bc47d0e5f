// SPDX-License-Identifier: Apache-2.0
// quelmora-scan's batch engine as scripts use it: real decoders, real images
// made here with qrencode and ImageMagick, real files, FIFOs and terminals.

#include "Fixtures.h"
#include "PtyOutput.h"
#include "ScanImages.h"
#include "ScanOutcome.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The row text for an image with no readable code. Tests match it as bytes, both in table rows and
// in JSON and CSV text fields.
const QByteArray Hint = "Unable to decode (Hint: check the quality of the image against the "
                        "images found behind the 'Load Sample' button.";

// Runs zbarimg quietly on one image, waits up to 60 s and returns its exit code. initTestCase
// treats 0 as read and 4 as not read, to check which decoder each fixture needs.
int zbarStatus(const QString& path)
{
    QProcess process;
    process.start("zbarimg", {"--nodbus", "-q", path});
    process.waitForFinished(60000);
    return process.exitCode();
}

} // namespace

class TestScanBatch : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    // Made anew for each test in init() and given to the scans as TEMP. Tests also put their own
    // files here, so the shared images folder stays unchanged.
    QScopedPointer<QTemporaryDir> temp;
    QTemporaryDir images; // made once: generating codes costs a process each
    // The shared images folder's path, set in initTestCase. Every scan runs there, and image()
    // builds names on it.
    QString dir;

    QString image(const QString& name) const { return dir + "/" + name; }

    // Runs the built program in the images folder with its arguments and optional standard input.
    // It also takes extra NAME=VALUE environment pairs and a function run in the child before the
    // program starts; tests use that function to attach a terminal or to set a resource limit.
    Outcome scan(const QStringList& arguments, const QByteArray& input = {},
                 const QStringList& environment = {},
                 const std::function<void()>& childSetup = {}) const
    {
        QProcess process;
        process.setProgram(QStringLiteral(QUELMORA_PROGRAM_DIR "/quelmora-scan"));
        process.setArguments(arguments);
        process.setWorkingDirectory(dir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The name is the text before the first '=' and the value is everything after it, so
        // "QUELMORA_SCAN_FAULT=crash:zbar.png" sets QUELMORA_SCAN_FAULT to "crash:zbar.png".
        for (const QString& pair : environment)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(env);
        if (childSetup)
            process.setChildProcessModifier(childSetup);
        process.start();
        process.write(input);
        // Closing standard input ends any list read from "-". Without it, a scan reading such a
        // list would wait for more names.
        process.closeWriteChannel();
        return WaitForOutcome(process);
    }

    // Arguments as bytes: QProcess passes only text, so a shell hands them on.
    Outcome scanBytes(const QList<QByteArray>& arguments) const
    {
        // "$0" is the program path passed after the script, so exec replaces the shell with
        // quelmora-scan.
        QByteArray script = "exec \"$0\"";
        for (const QByteArray& argument : arguments) {
            // Each argument becomes a double-quoted command substitution of printf, so it stays
            // one word whatever its bytes are.
            script += " \"$(printf '";
            // Every byte goes as a backslash and its octal value, so 0xe9 becomes "\351" and the
            // shell itself reads no raw byte of the argument.
            for (const char c : argument)
                script += "\\" + QByteArray::number(static_cast<unsigned char>(c), 8);
            script += "')\"";
        }
        QProcess process;
        process.setWorkingDirectory(dir);
        // The script is plain ASCII, so the Latin-1 conversion keeps it byte for byte.
        process.start("/bin/sh", {"-c", QString::fromLatin1(script),
                                  QStringLiteral(QUELMORA_PROGRAM_DIR "/quelmora-scan")});
        return WaitForOutcome(process);
    }

    // The window's rows end with CR LF, and a row's text may hold a lone LF:
    // each row up to its CR, as lines() gives it.
    static QList<QByteArray> rowLines(const QByteArray& out)
    {
        QList<QByteArray> rows;
        qsizetype at = 0;
        // Each slice runs from the row's start through its CR, so "a\nb\r\nc\r\n" gives "a\nb\r"
        // and "c\r". Bytes after the last CR LF are dropped, and the table's closing empty line
        // becomes a row of its own, "\r".
        for (qsizetype end; (end = out.indexOf("\r\n", at)) >= 0; at = end + 2)
            rows << out.mid(at, end - at + 1);
        return rows;
    }

    static QList<QByteArray> lines(const QByteArray& out, char end = '\n')
    {
        // Only the one empty tail left by the final separator is dropped, so "x\ny\n" gives x and
        // y, while an empty line in the middle stays.
        QList<QByteArray> list = out.split(end);
        if (!list.isEmpty() && list.last().isEmpty())
            list.removeLast();
        return list;
    }

private slots:
    void initTestCase()
    {
        // All fixtures are made once for every test. Tests that need more files make them in temp
        // instead.
        dir = images.path();
        makeCode(image("zbar.png"), "hello world");
        makeCode(image("reader.png"), "light on dark", true);
        // Puts a tab, a CR LF and a lone LF in one code, for the escaping checks.
        makeCode(image("tabs.png"), "tab\there\r\nline two\nend");
        // The reader's fixture holds a tab and a lone LF but no CR LF.
        makeCode(image("tabs-reader.png"), "tab\there\nline two", true);
        QDir().mkpath(image("a"));
        QDir().mkpath(image("b"));
        // The same file name in two folders, so rows that show bare names can be told apart only
        // by their text.
        makeCode(image("a/same.png"), "from a");
        makeCode(image("b/same.png"), "from b");
        // Named .png but not an image, which gives the "unreadable" status.
        writeBytes(QFile::encodeName(image("text.png")), "not an image\n");
        // A Micro QR symbol.
        runTool("qrencode", {"-M", "-v", "3", "-s", "6", "-o", image("micro.png")}, "M1CRO");
        makeCode(image("crlf.png"), "one\r\ntwo\tthree \\ four");
        QDir().mkpath(image("parts"));
        makeCode(image("parts/left.png"), "left code");
        makeCode(image("parts/right.png"), "right code");
        // ImageMagick's +append sets the two codes side by side, left before right.
        runTool("convert",
                {image("parts/left.png"), image("parts/right.png"), "+append", image("two.png")});
        // Made by the fixture script: a Model 1 symbol, a light code on blue,
        // a page of three codes that no one attempt reads all of, and a code
        // drawn inside another.
        for (const char* name :
             {"model1.png", "light-on-blue.png", "several-codes.png", "code-in-code.png"})
            QVERIFY(QFile::copy(FixturePath(QString::fromLatin1(name)),
                                image(QString::fromLatin1(name))));
        // A white square with no code in it, which gives the "without a code" status.
        QImage blank(120, 120, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(blank.save(image("blank.png")));
        // The fixtures cover both decoders: zbar reads the dark-on-light codes
        // and misses the light-on-dark ones, which only the reader reads.
        QCOMPARE(zbarStatus(image("zbar.png")), 0);
        QCOMPARE(zbarStatus(image("reader.png")), 4);
        QCOMPARE(zbarStatus(image("tabs-reader.png")), 4);
    }

    void init()
    {
        temp.reset(new QTemporaryDir);
        qputenv("TEMP", QFile::encodeName(temp->path()));
    }

    // --window-rows gives the window's scan run's rows, byte for byte, for
    // every kind of image; and each decoder really read its images.
    void sameRowsAsPerImageTools()
    {
        // One of each case, with the folder "a" last. It expands in place to a/same.png, so the
        // output ends with b's row and then a's.
        const QStringList images = {
            "zbar.png",   "reader.png",        "missing.png",       "text.png",
            "tabs.png",   "crlf.png",          "micro.png",         "two.png",
            "model1.png", "light-on-blue.png", "several-codes.png", "blank.png",
            "a/same.png", "tabs-reader.png",   "b/same.png",        "a"};
        // The worker engine with three jobs and the per-image tools must give the same bytes and
        // the same status.
        const Outcome engine = scan(QStringList{"--window-rows", "-j", "3"} + images);
        const Outcome tools = scan(QStringList{"--per-image-tools"} + images);
        QCOMPARE(engine.out, tools.out);
        QCOMPARE(engine.exitCode, tools.exitCode);
        QCOMPARE(engine.exitCode, 4); // a missing file
        // zbar's rows end their text with a blank; the reader's rows do not.
        QVERIFY(engine.out.startsWith("Image File\tResult\t\r\nzbar.png\thello world \t\r\n"
                                      "reader.png\tlight on dark\t\r\n"));
        // The tool's CR LF and tab become blanks; the lone LF stays.
        QVERIFY(engine.out.contains("\t\r\ntabs.png\ttab here line two\nend \t\r\n"));
        QVERIFY(engine.out.contains("\t\r\ntabs-reader.png\ttab\there\nline two\t\r\n"));
        // Unreadable and missing files are named by full path, decoded ones by file name only.
        QVERIFY(engine.out.contains(QFile::encodeName(image("text.png")) + "\t" + Hint));
        QVERIFY(engine.out.contains(QFile::encodeName(image("missing.png")) +
                                    "\tFile Not Found.\t\r\n"));
        QVERIFY(engine.out.endsWith("same.png\tfrom b \t\r\nsame.png\tfrom a \t\r\n\r\n"));

        // One JSON line per image, where the decoder field shows which decoder read it.
        const Outcome json =
            scan({"--window-rows", "--format", "jsonl", "zbar.png", "reader.png", "tabs.png"});
        const QList<QByteArray> rows = lines(json.out);
        QCOMPARE(rows.size(), 3);
        QVERIFY2(rows[0].contains("\"decoder\":\"zbar\""), rows[0]);
        QVERIFY2(rows[1].contains("\"decoder\":\"reader\""), rows[1]);
        QVERIFY2(rows[2].contains("\"decoder\":\"zbar\""), rows[2]);

        // The per-image tools name their decoder and codes too, and a file
        // that is no image is unreadable there as well, never "no code".
        const QStringList some = {"--format",   "jsonl",     "--no-code-ok", "zbar.png",
                                  "reader.png", "blank.png", "text.png"};
        // Even with --no-code-ok the status is 4, which comes from the unreadable text.png.
        const Outcome toolsJson = scan(QStringList{"--per-image-tools"} + some);
        const Outcome engineJson = scan(QStringList{"--window-rows"} + some);
        QCOMPARE(toolsJson.out, engineJson.out);
        QVERIFY2(toolsJson.out.contains("\"status\":\"unreadable\""), toolsJson.out);
        QCOMPARE(toolsJson.exitCode, 4);
        QCOMPARE(engineJson.exitCode, 4);
        QVERIFY2(toolsJson.err.contains("text.png: cannot be read: not an image in a known format"),
                 toolsJson.err);
    }

    // The default engine: each code's exact data in the symbols, one line per
    // image in the row's text, the decoder that read it.
    void qrFirstExactData_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("decoder");
        QTest::addColumn<QByteArray>("symbols"); // as JSON
        QTest::addColumn<QByteArray>("line");    // the text layout's row
        // Without --window-rows, zbar.png is read by zxing, and the row text has no trailing
        // blank.
        QTest::newRow("plain") << "zbar.png" << QByteArray("zxing")
                               << QByteArray(R"(["hello world"])")
                               << QByteArray("zbar.png\thello world\t\r\n");
        // The row escapes CR LF, tab and backslash as \r\n, \t and \\, while the symbols keep the
        // data exact under JSON escaping.
        QTest::newRow("CR LF, tab, backslash")
            << "crlf.png" << QByteArray("zxing") << QByteArray(R"(["one\r\ntwo\tthree \\ four"])")
            << QByteArray(R"(crlf.png	one\r\ntwo\tthree \\ four	)") + "\r\n";
        QTest::newRow("Micro QR") << "micro.png" << QByteArray("zxing")
                                  << QByteArray(R"(["M1CRO"])")
                                  << QByteArray("micro.png\tM1CRO\t\r\n");
        QTest::newRow("light on dark")
            << "reader.png" << QByteArray("reader") << QByteArray(R"(["light on dark"])")
            << QByteArray("reader.png\tlight on dark\t\r\n");
        // Codes in one row are joined by " \| ", from left to right.
        QTest::newRow("two codes, left to right")
            << "two.png" << QByteArray("zxing") << QByteArray(R"(["left code","right code"])")
            << QByteArray(R"(two.png	left code \| right code	)") + "\r\n";
        // The first attempt reads two of them; the third, blurred, is read
        // on a crop where the evidence shows it.
        QTest::newRow("three codes, one read by a later attempt")
            << "several-codes.png" << QByteArray("zxing")
            << QByteArray(R"(["Quelmora fixture: first of three",)"
                          R"("Quelmora fixture: the small soft one",)"
                          R"("Quelmora fixture: the blurred one below"])")
            << QByteArray("several-codes.png\tQuelmora fixture: first of three \\| Quelmora "
                          "fixture: the small soft one \\| Quelmora fixture: the blurred one "
                          "below\t\r\n");
        QTest::newRow("a code inside another")
            << "code-in-code.png" << QByteArray("zxing") << QByteArray(R"(["Quelmora inner"])")
            << QByteArray("code-in-code.png\tQuelmora inner\t\r\n");
        // The QR Model 1 symbol and the light code on blue both go to the reader.
        QTest::newRow("QR Model 1") << "model1.png" << QByteArray("reader")
                                    << QByteArray(R"(["Quelmora fixture: Model 1"])")
                                    << QByteArray("model1.png\tQuelmora fixture: Model 1\t\r\n");
        QTest::newRow("light code on blue")
            << "light-on-blue.png" << QByteArray("reader")
            << QByteArray(R"(["Quelmora fixture: light on blue"])")
            << QByteArray("light-on-blue.png\tQuelmora fixture: light on blue\t\r\n");
    }
    void qrFirstExactData()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, decoder);
        QFETCH(QByteArray, symbols);
        QFETCH(QByteArray, line);
        // The JSON run checks the decoder, and the symbols array followed by a comma, so the array
        // must end exactly there. The text run compares the whole table.
        const Outcome json = scan({"--format", "jsonl", name});
        QCOMPARE(json.exitCode, 0);
        QVERIFY2(json.out.contains("\"decoder\":\"" + decoder + "\""), json.out);
        QVERIFY2(json.out.contains("\"symbols\":" + symbols + ","), json.out);
        const Outcome text = scan({name});
        QCOMPARE(text.out, "Image File\tResult\t\r\n" + line + "\r\n");
    }

    // Workers are replaced after a share of images (zbar leaks a little on
    // some damaged images): the rows stay complete and in input order.
    void workersReplacedAfterTheirShare()
    {
        // A copy of the program in its own folder, so the worker it starts is the one beside it:
        // the wrapper written below.
        const QString program = temp->filePath("program");
        QVERIFY(QDir().mkdir(program));
        QVERIFY(QFile::copy(QUELMORA_PROGRAM_DIR "/quelmora-scan", program + "/quelmora-scan"));
        // The wrapper appends one line to this file for each worker start and then runs the real
        // worker with the same arguments.
        const QByteArray starts = QFile::encodeName(temp->filePath("starts"));
        // The worker beside it notes each start, then runs the real one.
        writeBytes(QFile::encodeName(program + "/quelmora-scan-worker"),
                   "#!/bin/sh\necho >>'" + starts +
                       "'\nexec '" QUELMORA_PROGRAM_DIR "/quelmora-scan-worker' \"$@\"\n");
        // Owner read and execute are enough for the script to run.
        QFile::setPermissions(program + "/quelmora-scan-worker",
                              QFile::ReadOwner | QFile::ExeOwner);
        QByteArray list;
        // 40 names cycle through reader, blank, two and zbar, so decoded and undecoded images mix
        // across the workers.
        for (int i = 0; i < 40; ++i)
            list += QByteArray(i % 4 == 0   ? "reader"
                               : i % 4 == 1 ? "blank"
                               : i % 4 == 2 ? "two"
                                            : "zbar") +
                    ".png\n";
        // Runs the given program with two jobs, tsv output and names read from standard input,
        // plus any extra NAME=VALUE environment pairs.
        const auto run = [&](const QString& scanner, const QStringList& environment) {
            QProcess process;
            process.setWorkingDirectory(dir);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const QString& pair : environment)
                env.insert(pair.section('=', 0, 0), pair.section('=', 1));
            process.setProcessEnvironment(env);
            process.start(scanner, {"-j", "2", "--format", "tsv", "-"});
            process.write(list);
            process.closeWriteChannel();
            return WaitForOutcome(process);
        };
        // QUELMORA_SCAN_WORKER_IMAGES=3 gives each worker at most three images. With 40 images
        // that means at least 14 starts, since 40 / 3 rounds up to 14. The run below uses the real
        // program with its default.
        const Outcome recycled = run(program + "/quelmora-scan", {"QUELMORA_SCAN_WORKER_IMAGES=3"});
        const Outcome whole = run(QUELMORA_PROGRAM_DIR "/quelmora-scan", {});
        // Status 1 comes from the blank images.
        QCOMPARE(recycled.exitCode, 1);
        QCOMPARE(recycled.out, whole.out);
        const QList<QByteArray> rows = lines(recycled.out).mid(1);
        QCOMPARE(rows.size(), 40);
        for (int i = 0; i < 40; ++i)
            QVERIFY2(rows[i].startsWith(lines(list)[i] + "\t"), rows[i]);
        // 40 images, at most 3 each.
        QVERIFY2(lines(readBytes(temp->filePath("starts"))).size() >= 14,
                 readBytes(temp->filePath("starts")));
    }

    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("expected");
        // In jsonl, the unreadable and missing rows carry an empty codes list, the unreadable one
        // also carries an error, and the missing file has no size or time stamp.
        QTest::newRow("jsonl")
            << "jsonl"
            << QByteArray(
                   "{\"path\":\"tabs.png\",\"status\":\"decoded\",\"decoder\":\"zbar\","
                   "\"text\":\"tab here line two\\nend \",\"symbols\":[\"tab\\there\\r\\nline "
                   "two\\nend\"],\"size\":S,\"mtime_ns\":T}\n"
                   "{\"path\":\"./a/../text.png\",\"status\":\"unreadable\",\"decoder\":null,"
                   "\"text\":\"" +
                   Hint +
                   "\",\"symbols\":[],\"codes\":[],\"size\":S,\"mtime_ns\":T,\"error\":\"not an "
                   "image in a "
                   "known format\"}\n"
                   "{\"path\":\"gone.png\",\"status\":\"missing\",\"decoder\":null,"
                   "\"text\":\"File Not Found.\",\"symbols\":[],\"codes\":[]}\n");
        // csv quotes fields that hold tabs or line breaks and ends each record with CR LF. tsv
        // escapes them with backslashes instead and ends each line with LF.
        QTest::newRow("csv") << "csv"
                             << QByteArray("path,status,decoder,text,data\r\n"
                                           "tabs.png,decoded,zbar,\"tab here line two\nend \","
                                           "\"tab\there\r\nline two\nend\"\r\n"
                                           "./a/../text.png,unreadable,," +
                                           Hint +
                                           ",\r\n"
                                           "gone.png,missing,,File Not Found.,\r\n");
        QTest::newRow("tsv") << "tsv"
                             << QByteArray("path\tstatus\tdecoder\ttext\tdata\n"
                                           "tabs.png\tdecoded\tzbar\ttab here line two\\nend "
                                           "\ttab\\there\\r\\nline two\\nend\n"
                                           "./a/../text.png\tunreadable\t\t" +
                                           Hint +
                                           "\t\n"
                                           "gone.png\tmissing\t\tFile Not Found.\t\n");
    }
    // Paths exactly as given; statuses (a text file is no image); each
    // code's exact data beside the row's text, tabs and line breaks escaped
    // by each format's own rules; jsonl stamps each file (S, T here).
    void formats()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, expected);
        const Outcome o =
            scan({"--window-rows", "--format", format, "tabs.png", "./a/../text.png", "gone.png"});
        // Size and modification time differ on every run, so both are replaced by S and T before
        // comparing.
        const QByteArray out = QString::fromUtf8(o.out)
                                   .replace(QRegularExpression(R"("size":\d+,"mtime_ns":\d+)"),
                                            R"("size":S,"mtime_ns":T)")
                                   .toUtf8();
        QCOMPARE(out, expected);
        // Status 4 comes from the missing gone.png.
        QCOMPARE(o.exitCode, 4);
    }

    void readerTextInMachineFormats()
    {
        // The reader's text keeps its tab and lone LF raw in the text column, unlike zbar's. So
        // csv quotes both columns, and tsv escapes both alike.
        const Outcome csv = scan({"--window-rows", "--format", "csv", "tabs-reader.png"});
        QCOMPARE(
            csv.out,
            QByteArray("path,status,decoder,text,data\r\n"
                       "tabs-reader.png,decoded,reader,\"tab\there\nline two\",\"tab\there\nline "
                       "two\"\r\n"));
        const Outcome tsv = scan({"--window-rows", "--format", "tsv", "tabs-reader.png"});
        QCOMPARE(tsv.out, QByteArray("path\tstatus\tdecoder\ttext\tdata\n"
                                     "tabs-reader.png\tdecoded\treader\ttab\\there\\nline "
                                     "two\ttab\\there\\nline two\n"));
    }

    void inputLists_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        // Three ways to give the same two names, each of which must give the same two rows.
        QTest::newRow("dash reads lines")
            << QStringList{"-"} << QByteArray("zbar.png\nreader.png\n");
        // The length 19 is stated because of the NUL: 8 bytes for "zbar.png", the NUL, then 10 for
        // "reader.png". Built from a C string alone, the bytes would stop at the NUL.
        QTest::newRow("files-from stdin, NUL")
            << QStringList{"-0", "--files-from", "-"} << QByteArray("zbar.png\0reader.png", 19);
        // Names on the command line and from the list keep the order given. The list here has no
        // closing newline.
        QTest::newRow("files and a list in order")
            << QStringList{"zbar.png", "-"} << QByteArray("reader.png");
    }
    void inputLists()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        const Outcome o = scan(QStringList{"--window-rows", "--format", "tsv"} + arguments, input);
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(lines(o.out).mid(1),
                 QList<QByteArray>({"zbar.png\tdecoded\tzbar\thello world \thello world",
                                    "reader.png\tdecoded\treader\tlight on dark\tlight on dark"}));
    }

    void extensions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("expected");
        // Dots, stars and letter case are all ignored, in either direction: PNG matches a.png and
        // jpg matches b.JPG.
        QTest::newRow("list with dots and stars")
            << QStringList{"--ext", ".PNG,*.jpg"}
            << QList<QByteArray>{"tree/a.png", "tree/b.JPG", "tree/sub/d.png"};
        QTest::newRow("repeated") << QStringList{"--ext", "gif", "--ext", "jpg"}
                                  << QList<QByteArray>{"tree/b.JPG", "tree/c.gif"};
        QTest::newRow("every file")
            << QStringList{}
            << QList<QByteArray>{"tree/a.png", "tree/b.JPG", "tree/c.gif", "tree/sub/d.png"};
    }
    void extensions()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QByteArray>, expected);
        // The tree is built in temp, so the shared images folder stays as it is.
        QDir().mkpath(temp->filePath("tree/sub"));
        // Every file is a copy of zbar.png, so each row decodes and only the paths differ.
        for (const char* name : {"tree/a.png", "tree/b.JPG", "tree/c.gif", "tree/sub/d.png"})
            QFile::copy(image("zbar.png"), temp->filePath(name));
        QStringList arguments = QStringList{"--format", "tsv"} + options;
        arguments << temp->filePath("tree");
        const Outcome o = scan(arguments);
        QCOMPARE(o.exitCode, 0);
        QList<QByteArray> paths;
        // Strips the temp path and its slash, leaving each name relative to temp.
        for (const QByteArray& line : lines(o.out).mid(1))
            paths << line.left(line.indexOf('\t')).mid(QFile::encodeName(temp->path()).size() + 1);
        // Compared in order, so the folder walk's order is checked too.
        QCOMPARE(paths, expected);
    }

    // A search that finds nothing is no usage error: it says where it looked
    // and for what, and ends with 1, as ripgrep does.
    void nothingFound_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("message");
        // The message lists the extensions joined by ", ", or says "any" when none are given.
        QTest::newRow("no match") << QStringList{"--ext", "gif,bmp"} << "pngs"
                                  << QByteArray("(extensions: gif, bmp)");
        QTest::newRow("empty folder")
            << QStringList{} << "empty" << QByteArray("(extensions: any)");
    }
    void nothingFound()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, folder);
        QFETCH(QByteArray, message);
        QDir().mkpath(temp->filePath("pngs"));
        QDir().mkpath(temp->filePath("empty"));
        QFile::copy(image("zbar.png"), temp->filePath("pngs/only.png"));
        // The folder is given by absolute path.
        const Outcome o = scan(options + QStringList{temp->filePath(folder)});
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.out, QByteArray());
        // The whole standard error is compared, and it names the folder as it was given.
        QCOMPARE(o.err, "quelmora-scan: no image files found in '" +
                            QFile::encodeName(temp->filePath(folder)) + "' " + message + "\n");
    }

    void exitStatuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");
        // The rows rank the statuses: a crash (5) beats a missing file (4), which beats no code
        // (1), which beats all decoded (0). Usage errors give 2.
        QTest::newRow("all decoded")
            << QStringList{"zbar.png", "reader.png"} << QStringList{} << 0 << QByteArray();
        QTest::newRow("one without a code")
            << QStringList{"zbar.png", "blank.png"} << QStringList{} << 1 << QByteArray();
        QTest::newRow("not an image")
            << QStringList{"text.png", "zbar.png"} << QStringList{} << 4
            << QByteArray("text.png: cannot be read: not an image in a known format");
        QTest::newRow("missing beats no code")
            << QStringList{"blank.png", "gone.png"} << QStringList{} << 4
            << QByteArray("gone.png: File Not Found.");
        // The list "a\n" from standard input names a folder. Inside a list it is not expanded and
        // counts as not found.
        QTest::newRow("a folder listed by a list is not present")
            << QStringList{"--files-from", "-"} << QStringList{} << 4
            << QByteArray("a: File Not Found.");
        // QUELMORA_SCAN_FAULT makes the decoder fail on purpose for the named image.
        QTest::newRow("decoder crash beats missing")
            << QStringList{"gone.png", "zbar.png"}
            << QStringList{"QUELMORA_SCAN_FAULT=crash:zbar.png"} << 5
            << QByteArray("zbar.png: the QR decoder crashed (Segmentation fault); counted as "
                          "not decoded");
        // zxing-cpp's Micro QR search aborts on some pages: read again without it.
        QTest::newRow("abort in the Micro QR search")
            << QStringList{"zbar.png", "micro.png"}
            << QStringList{"QUELMORA_SCAN_FAULT=abort-micro:zbar.png"} << 0 << QByteArray();
        // With --window-rows, the same crash is reported as the barcode decoder's.
        QTest::newRow("window rows: barcode decoder crash")
            << QStringList{"--window-rows", "gone.png", "zbar.png"}
            << QStringList{"QUELMORA_SCAN_FAULT=crash:zbar.png"} << 5
            << QByteArray("zbar.png: the barcode decoder crashed");
        QTest::newRow("usage") << QStringList{"--format", "xml", "zbar.png"} << QStringList{} << 2
                               << QByteArray("--format is one of");
        QTest::newRow("nothing given") << QStringList{} << QStringList{} << 2
                                       << QByteArray("No image files or folders given.");
    }
    void exitStatuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        // Every row runs with two jobs. The input "a\n" is read only by the row with --files-from
        // -.
        const Outcome o = scan(QStringList{"-j", "2"} + arguments, "a\n", environment);
        QCOMPARE(o.exitCode, status);
        // An empty message means standard error must stay empty.
        QVERIFY2(message.isEmpty() ? o.err.isEmpty() : o.err.contains(message), o.err);
    }

    // A decoder that crashes or hangs costs its image only; the rows keep the
    // input order; the worker is replaced. As in the window, a barcode tool
    // that gives nothing leaves the image to the reader.
    void failingDecoders_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QByteArray>("message");
        // After zbar crashes, the reader reads zbar.png. Its row has no blank before the tab,
        // unlike a zbar row.
        QTest::newRow("barcode decoder crashes")
            << "crash:zbar.png"
            << "60" << QByteArray("zbar.png\thello world\t")
            << QByteArray("zbar.png: the barcode decoder crashed (Segmentation fault); the QR "
                          "reader tries it");
        // The reader crashing on reader.png leaves that image undecoded, so its row shows the full
        // path and the hint.
        QTest::newRow("reader crashes")
            << "crash-reader:reader.png"
            << "60" << QFile::encodeName(image("reader.png")) + "\t" + Hint + "\t"
            << QByteArray("reader.png: the QR reader crashed (Segmentation fault); counted as "
                          "not decoded");
        // The hang uses a 3 s limit so the test does not wait the full 60 s.
        QTest::newRow("barcode decoder hangs")
            << "hang:zbar.png"
            << "3" << QByteArray("zbar.png\thello world\t")
            << QByteArray("zbar.png: the barcode decoder did not finish within 3 s");
    }
    void failingDecoders()
    {
        QFETCH(QString, fault);
        QFETCH(QString, limit);
        QFETCH(QByteArray, row);
        QFETCH(QByteArray, message);
        // The faulty image sits among others, so the order and the other rows can be checked too.
        const QStringList order = {"tabs.png", "zbar.png", "reader.png", "blank.png", "a/same.png"};
        const Outcome o =
            scan(QStringList{"--window-rows", "-j", "2", "--image-limit", limit} + order, {},
                 {"QUELMORA_SCAN_FAULT=" + fault});
        // Each of these faults ends with status 5.
        QCOMPARE(o.exitCode, 5);
        QVERIFY2(o.err.contains(message), o.err);
        const QList<QByteArray> rows = rowLines(o.out);
        // The title, five image rows and the table's closing empty line make seven.
        QCOMPARE(rows.size(), 7);
        QVERIFY(rows[1].startsWith("tabs.png\t"));
        // The faulty image is zbar.png in two rows and reader.png in the third, so its row may be
        // the second or the third image.
        QVERIFY2(rows[2] == row + "\r" || rows[3] == row + "\r", o.out);
        QVERIFY(rows[4].startsWith(QFile::encodeName(image("blank.png")) + "\t"));
        // a/same.png, read by zbar, shows its bare name and the trailing blank.
        QVERIFY2(rows[5].startsWith("same.png\tfrom a \t"), o.out);
    }

    // Many images over few workers: every row in input order.
    void orderKept()
    {
        QByteArray list;
        QByteArray expected;
        for (int i = 0; i < 60; ++i) {
            // Reader, blank and zbar images take turns. Status 1 comes from the blanks.
            const char* name = i % 3 == 0 ? "reader.png" : i % 3 == 1 ? "blank.png" : "zbar.png";
            // Names alternate between "./" and "././" prefixes, so row i matching line i checks
            // both the order and that paths are kept as given.
            list += QByteArray("./") + QByteArray(i % 2 ? "" : "./") + name + "\n";
        }
        const Outcome o = scan({"-j", "3", "--format", "tsv", "-"}, list);
        QCOMPARE(o.exitCode, 1);
        const QList<QByteArray> rows = lines(o.out).mid(1);
        QCOMPARE(rows.size(), 60);
        for (int i = 0; i < 60; ++i)
            QVERIFY2(rows[i].startsWith(lines(list)[i] + "\t"), rows[i]);
    }

    // An idle worker takes over the image waiting behind a slow one; when
    // both copies are answered, the image is still said and counted once.
    void takenOverImageSaidOnce()
    {
        // A 2000 by 2000 page of random grey, so that decoding it takes long. The fixed seed makes
        // the page the same on every run.
        QImage noise(2000, 2000, QImage::Format_Grayscale8);
        QRandomGenerator random(26);
        for (int y = 0; y < noise.height(); ++y) {
            uchar* line = noise.scanLine(y);
            for (int x = 0; x < noise.width(); ++x)
                line[x] = uchar(random.bounded(256));
        }
        const QString slow = temp->filePath("slow.png");
        QVERIFY(noise.save(slow));
        // Two workers: the first gets slow.png and then text.png, the second
        // blank.png and, once idle, the copy of text.png.
        const Outcome o = scan({"-j", "2", "-q", "--format", "tsv", slow, "blank.png", "text.png"});
        QCOMPARE(o.exitCode, 4);
        // The title plus three rows: the taken-over copy adds no row of its own.
        QCOMPARE(lines(o.out).size(), 4);
        QCOMPARE(o.err.count("text.png: cannot be read"), 1);
    }

    // Without its worker program the scan says so and fails; nothing is
    // written.
    void workerMissing()
    {
        // The program is copied alone, with no worker beside it.
        const QString alone = temp->filePath("quelmora-scan");
        QVERIFY(QFile::copy(QStringLiteral(QUELMORA_PROGRAM_DIR "/quelmora-scan"), alone));
        QProcess process;
        process.setWorkingDirectory(dir);
        process.start(alone, {"-o", temp->filePath("out.txt"), "zbar.png"});
        QVERIFY(process.waitForFinished(60000));
        // Status 5, the same as for a failed decoder.
        QCOMPARE(process.exitCode(), 5);
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.contains("cannot start a decoding worker"), err);
        // The output file is never created.
        QVERIFY(!QFile::exists(temp->filePath("out.txt")));
    }

    // A name that is not valid UTF-8 is scanned by its bytes; the text
    // formats keep the bytes, JSON adds them in base64.
    void nameNotUtf8()
    {
        // The byte 0xe9 on its own is not valid UTF-8, so the name cannot pass through a QString.
        const QByteArray name = "caf\xe9.png";
        const QByteArray path = QFile::encodeName(temp->path()) + "/" + name;
        writeBytes(path, readBytes(image("zbar.png")));
        // scanBytes hands the raw bytes on to the program.
        const Outcome text = scanBytes({path});
        QCOMPARE(text.exitCode, 0);
        // The text table keeps the name's bytes exactly as they are.
        QCOMPARE(text.out, "Image File\tResult\t\r\n" + name + "\thello world\t\r\n\r\n");
        const Outcome json = scanBytes({"--format", "jsonl", path});
        // JSON carries the whole path's bytes in path_base64.
        QVERIFY2(json.out.contains("\"path_base64\":\"" + path.toBase64() + "\""), json.out);
        QVERIFY(json.out.contains("\"status\":\"decoded\""));
        // The window's text paths cannot carry it: said, not "File Not Found.".
        const Outcome tools = scanBytes({"--per-image-tools", path});
        ::unlink(path.constData()); // QTemporaryDir cannot remove a name it cannot decode
        QCOMPARE(tools.exitCode, 5);
        // Status 5, with a message that names the cause.
        QVERIFY2(tools.err.contains("not valid UTF-8"), tools.err);
    }

    // Control characters from a code reach a terminal escaped, a file raw.
    void controlCharactersOnATerminal()
    {
        // A code whose data holds escape and bell bytes.
        makeCode(temp->filePath("esc.png"), "\x1b]0;owned\x07\x1b[2Jbye");
        int master = -1;
        int slave = -1;
        // A pseudo-terminal pair. The child's standard output is set to the slave side, so the
        // program sees a terminal.
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        const Outcome o =
            scan({temp->filePath("esc.png")}, {}, {}, [slave] { ::dup2(slave, STDOUT_FILENO); });
        ::close(slave);
        // Before draining, the parent has closed its copy of the slave, so that side stays open
        // only in the child.
        const QByteArray shown = DrainPty(master);
        QCOMPARE(o.exitCode, 0);
        // Each control byte shows as \x and its hex value, and no raw escape byte reaches the
        // terminal.
        QVERIFY2(shown.contains("esc.png\t\\x1b]0;owned\\x07\\x1b[2Jbye\t"), shown);
        QVERIFY(!shown.contains('\x1b'));

        const QString file = temp->filePath("out.txt");
        QCOMPARE(scan({"-o", file, temp->filePath("esc.png")}).exitCode, 0);
        // Written to a file instead, the same bytes stay raw.
        QVERIFY(readBytes(file).contains("esc.png\t\x1b]0;owned\x07\x1b[2Jbye\t"));
    }

    // A write that fails keeps the old file as it was and says so (exit 3):
    // a file-size limit stands in for a full disk.
    void failedWriteKeepsOldFile()
    {
        const QString file = temp->filePath("results.txt");
        writeBytes(QFile::encodeName(file), "the old results\n");
        QStringList many;
        // 40 copies of blank.png. Each row carries the full path and the hint, so the table grows
        // past the 200-byte limit set in the child.
        for (int i = 0; i < 40; ++i)
            many << "blank.png";
        const Outcome o = scan(QStringList{"-j", "2", "-o", file} + many, {}, {}, [] {
            // An RLIMIT_FSIZE of 200 bytes makes any write past that size fail with EFBIG, which
            // is reported as "File too large".
            struct rlimit limit = {200, 200};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(o.exitCode, 3);
        QVERIFY2(o.err.contains("File too large"), o.err);
        // The old file is untouched, and no temporary file is left beside it.
        QCOMPARE(readBytes(file), QByteArray("the old results\n"));
        QCOMPARE(QDir(temp->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"results.txt"});
    }

    // Devices and FIFOs are written to, never replaced by a regular file.
    void nonRegularTargets()
    {
        // Writes to /dev/full fail with ENOSPC, which gives status 3.
        const Outcome full = scan({"-o", "/dev/full", "zbar.png"});
        QCOMPARE(full.exitCode, 3);
        QVERIFY2(full.err.contains("No space left on device"), full.err);

        QCOMPARE(scan({"-o", "/dev/null", "zbar.png"}).exitCode, 0);
        struct stat st {
        };
        // /dev/null is still a character device after the scan wrote to it.
        QVERIFY(::stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode));

        const QByteArray fifo = QFile::encodeName(temp->filePath("fifo"));
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        // cat opens the FIFO for reading first, because opening a FIFO for writing blocks until a
        // reader is there.
        QProcess reader;
        reader.start("cat", {QString::fromUtf8(fifo)});
        QVERIFY(reader.waitForStarted());
        const Outcome o = scan({"-o", QString::fromUtf8(fifo), "zbar.png"});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(o.exitCode, 0);
        // cat received the whole table through the FIFO.
        QCOMPARE(reader.readAllStandardOutput(),
                 QByteArray("Image File\tResult\t\r\nzbar.png\thello world\t\r\n\r\n"));
        // lstat shows the name is still a FIFO, not a regular file put in its place.
        QVERIFY(::lstat(fifo.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    }

    // --per-image-tools: what the window's decoder methods say of a tool that
    // did not end well reaches standard error, and the status says it.
    void perImageToolsSaysWhatHappened()
    {
        const QString program = temp->filePath("program");
        QVERIFY(QDir().mkdir(program));
        QVERIFY(QFile::copy(QUELMORA_PROGRAM_DIR "/quelmora-scan", program + "/quelmora-scan"));
        // A fake QRCode beside the program that kills itself with signal 9. The per-image tools
        // run it for reader.png.
        writeBytes(QFile::encodeName(program + "/QRCode"), "#!/bin/sh\nkill -9 $$\n");
        QFile::setPermissions(program + "/QRCode", QFile::ReadOwner | QFile::ExeOwner);
        QProcess process;
        process.setWorkingDirectory(dir);
        process.start(program + "/quelmora-scan", {"--per-image-tools", "reader.png"});
        QVERIFY(process.waitForFinished(60000));
        // Status 5 for the killed tool, and the image's row falls back to the hint.
        QCOMPARE(process.exitCode(), 5);
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.contains(QFile::encodeName(image("reader.png")) +
                              ": the QR reader was ended by signal 9"),
                 err);
        QVERIFY(process.readAllStandardOutput().contains("\t" + Hint + "\t"));
    }

    // The window's error reports in --per-image-tools mode change the status.
    void errorReportsGiveNonZeroStatus()
    {
        const QString notAFolder = temp->filePath("file");
        writeBytes(QFile::encodeName(notAFolder), "x");
        // TEMP names a regular file, not a folder, so temporary files cannot be made under it and
        // error reports are shown.
        const Outcome o = scan({"--per-image-tools", "zbar.png"}, {}, {"TEMP=" + notAFolder});
        QCOMPARE(o.exitCode, 5);
        QVERIFY2(o.err.contains("Application Error") &&
                     o.err.contains("error report(s) were shown"),
                 o.err);
    }

    // Progress with counts when asked for (a terminal shows it by default);
    // -q leaves only errors.
    void progressAndQuiet()
    {
        const Outcome shown =
            scan({"--progress", "-j", "2", "zbar.png", "reader.png", "blank.png"});
        QCOMPARE(shown.exitCode, 1);
        // --progress shows progress even though standard error is not a terminal. The summary
        // counts decoded images and images without a code.
        QVERIFY2(shown.err.contains("[3/3] ") && shown.err.contains(" images/s") &&
                     shown.err.contains("3 images: 2 decoded, 1 without a code"),
                 shown.err);
        // -q wins over --progress, so only the error line remains. gone.png gives status 4.
        const Outcome quiet = scan({"-q", "--progress", "zbar.png", "gone.png"});
        QCOMPARE(quiet.exitCode, 4);
        QCOMPARE(quiet.err, QByteArray("quelmora-scan: gone.png: File Not Found.\n"));
    }

    void versionAndHelp()
    {
        // --version output starts with the program name.
        const Outcome version = scan({"--version"});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith("quelmora-scan "));
        const Outcome help = scan({"--help"});
        QCOMPARE(help.exitCode, 0);
        // Help must name the main options and the exit status table.
        for (const char* part : {"--files-from", "--format", "--per-image-tools", "--window-rows",
                                 "-j, --jobs", "Exit status", "  5  a decoder failed"})
            QVERIFY2(help.out.contains(part), part);
    }
};

QTEST_GUILESS_MAIN(TestScanBatch)
#include "tst_scanbatch.moc"
