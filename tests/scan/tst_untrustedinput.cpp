// SPDX-License-Identifier: Apache-2.0
// quelmora-scan fed what nobody checked: endless streams as lists, earlier
// results or images; stop signals while it waits for them; lists, names and
// codes holding bytes meant to mislead a terminal or a spreadsheet.

#include "PtyOutput.h"
#include "ScanImages.h"
#include "ScanOutcome.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// An Interleaved 2 of 5 barcode of digits (an even count), as plain PBM:
// what zbar finds beside a QR code in many scans of printed pages.
QByteArray Interleaved2of5(const QByteArray& digits)
{
    static const char* const widths[] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                         "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
    QByteArray row(20, '0');
    const auto put = [&](bool bar, char width) {
        row += QByteArray(width == 'W' ? 5 : 2, bar ? '1' : '0');
    };
    for (int k = 0; k < 4; ++k) // start: bar, space, bar, space, all narrow
        put(k % 2 == 0, 'N');
    for (int i = 0; i + 1 < digits.size(); i += 2)
        for (int k = 0; k < 5; ++k) {
            put(true, widths[digits[i] - '0'][k]);
            put(false, widths[digits[i + 1] - '0'][k]);
        }
    put(true, 'W');
    put(false, 'N');
    put(true, 'N');
    row += QByteArray(20, '0');
    QByteArray pbm = "P1\n" + QByteArray::number(row.size()) + " 60\n";
    for (int y = 0; y < 60; ++y)
        pbm += row + '\n';
    return pbm;
}

// Whether the process has its handlers for the stop signals in place.
bool CatchesStopSignals(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:")) {
            const quint64 caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
            const quint64 wanted = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
            return (caught & wanted) == wanted;
        }
    return false;
}
} // namespace

class TestUntrustedInput : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir work;
    QString dir;

    QString path(const QString& name) const { return dir + "/" + name; }

    void start(QProcess& process, const QStringList& arguments) const
    {
        process.setProgram(QStringLiteral(QUELMORA_PROGRAM_DIR "/quelmora-scan"));
        process.setArguments(arguments);
        process.setWorkingDirectory(dir);
        process.start();
    }

    // Waits a bounded time: these inputs used to keep the scan reading for
    // ever.
    static Outcome finish(QProcess& process, int seconds = 30)
    {
        Outcome outcome;
        if (!process.waitForFinished(seconds * 1000)) {
            process.kill();
            process.waitForFinished();
            outcome.err = "<still running after " + QByteArray::number(seconds) + " s>";
            return outcome;
        }
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        outcome.out = process.readAllStandardOutput();
        outcome.err = process.readAllStandardError();
        return outcome;
    }

    Outcome scan(const QStringList& arguments, const QByteArray& input = {}) const
    {
        QProcess process;
        start(process, arguments);
        process.write(input);
        process.closeWriteChannel();
        return finish(process);
    }

private slots:
    void initTestCase()
    {
        dir = work.path();
        QImage blank(120, 120, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(blank.save(path("blank.png")));
    }

    // A list line can be no longer than a path, a resume line no longer than
    // a row: an endless stream ends the run with a message instead of
    // filling the memory.
    void endlessInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("standardInput");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("list of lines on standard input")
            << QStringList{"-"} << "/dev/zero" << 4 << QByteArray("longer than a path");
        QTest::newRow("earlier results") << QStringList{"--resume", "/dev/zero", "blank.png"} << ""
                                         << 2 << QByteArray("longer than 4096 KiB");
        QTest::newRow("earlier results with one long line")
            << QStringList{"--resume", "long.jsonl", "blank.png"} << "" << 2
            << QByteArray("longer than 4096 KiB");
    }
    void endlessInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, standardInput);
        QFETCH(int, status);
        QFETCH(QByteArray, said);
        writeBytes(QFile::encodeName(path("long.jsonl")),
                   "{\"path\":\"x\"}\n" + QByteArray(5 << 20, 'x') + "\n");
        QProcess process;
        if (!standardInput.isEmpty())
            process.setStandardInputFile(standardInput);
        start(process, arguments);
        const Outcome o = finish(process);
        QCOMPARE(o.exitCode, status);
        QVERIFY2(o.err.contains(said), o.err);
    }

    // A stop signal ends the run wherever it waits, with 128 + the signal's
    // number, as a shell reports it.
    void stopSignals_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<int>("signal");
        for (const int signal : {SIGINT, SIGTERM})
            for (const char* waiting : {"list", "list, one image at a time", "earlier results",
                                        "image on standard input"})
                QTest::addRow("%s, %s", waiting, strsignal(signal)) << waiting << signal;
    }
    void stopSignals()
    {
        QFETCH(QString, waiting);
        QFETCH(int, signal);
        const QString fifo = path("results.fifo");
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Held open for writing, never written: the scan waits for its rows.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        QProcess process;
        QStringList arguments = {"-"};
        if (waiting == "earlier results")
            arguments = {"--resume", fifo, "blank.png"};
        else if (waiting.contains("one image"))
            arguments = {"--per-image-tools", "-"};
        start(process, arguments);
        QVERIFY(process.waitForStarted());
        // Standard input stays open: a list or an image that never ends.
        process.write(waiting == "image on standard input" ? QByteArray("\x89PNG\r\n\x1a\n", 8)
                                                           : QByteArray("blank.png\n"));
        for (int i = 0; i < 500 && !CatchesStopSignals(process.processId()); ++i)
            QThread::msleep(10);
        QVERIFY(CatchesStopSignals(process.processId()));
        QThread::msleep(300);
        ::kill(pid_t(process.processId()), signal);
        const Outcome o = finish(process, 20);
        ::close(writer);
        QCOMPARE(o.exitCode, 128 + signal);
        QVERIFY2(o.err.contains("interrupted"), o.err);
    }

    // A NUL inside a line of a list is no path: that line is refused, not
    // read as another name; a line longer than a path ends the list.
    void listLines_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("NUL inside a line")
            << QByteArray("blank.png\nbl\0ank.png\n", 21) << QByteArray("line 2 holds a NUL");
        QTest::newRow("line longer than a path")
            << "blank.png\n" + QByteArray(5000, 'a') + "\nblank.png\n"
            << QByteArray("line 2 is longer than a path can be (4095 bytes)");
    }
    void listLines()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, said);
        const Outcome o = scan({"--format", "tsv", "-"}, list);
        QCOMPARE(o.exitCode, 4);
        QVERIFY2(o.err.contains(said), o.err);
        const QList<QByteArray> rows = o.out.split('\n');
        QCOMPARE(rows.size(), 3); // the title, one row, nothing after the last line end
        QVERIFY2(rows[1].startsWith("blank.png\tno-code\t"), o.out);
    }

    // Something named as an image that is no regular file is said to be so,
    // not "File Not Found.", and is never read.
    void notRegularFiles()
    {
        const QString fifo = path("named.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString& name : {QString("/dev/zero"), fifo}) {
            const Outcome o = scan({"--format", "jsonl", name});
            QCOMPARE(o.exitCode, 4);
            QVERIFY2(o.err.contains(": not a regular file ("), o.err);
            QVERIFY2(o.out.contains("\"status\":\"missing\""), o.out);
        }
    }

    // --csv-for-spreadsheets defuses what a spreadsheet takes for a formula:
    // the full-width signs too, and a sign after blanks.
    void spreadsheetFormulas_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("defused");
        QTest::newRow("full-width equals") << QString::fromUtf8("＝HYPERLINK(\"x\")") << true;
        QTest::newRow("full-width plus") << QString::fromUtf8("＋1＋2") << true;
        QTest::newRow("full-width minus") << QString::fromUtf8("－1") << true;
        QTest::newRow("full-width at") << QString::fromUtf8("＠SUM(A1)") << true;
        QTest::newRow("blank, then equals") << " =1+2" << true;
        QTest::newRow("ideographic blank, then at") << QString::fromUtf8("\u3000@A1") << true;
        QTest::newRow("plain text") << "hello = world" << false;
    }
    void spreadsheetFormulas()
    {
        QFETCH(QString, data);
        QFETCH(bool, defused);
        makeCode(path("formula.png"), data.toUtf8());
        const Outcome o = scan({"--format", "csv", "--csv-for-spreadsheets", "formula.png"});
        QCOMPARE(o.exitCode, 0);
        const QByteArray cell = data.toUtf8();
        const QByteArray expected = (defused ? "'" : "") + cell;
        QVERIFY2(o.out.endsWith("," + expected + "\r\n") ||
                     o.out.endsWith(",\"" + QByteArray(expected).replace("\"", "\"\"") + "\"\r\n"),
                 o.out);
    }

    // Bidi controls turn the text shown around: on a terminal they are shown
    // escaped, as control characters are; a file gets them unchanged.
    void bidiControlsOnATerminal()
    {
        const QByteArray data =
            QString::fromUtf8("safe\u202Etxt.exe \u2066a\u2069 \u200Fb\u061Cc").toUtf8();
        makeCode(path("bidi.png"), data);
        int master = -1;
        int slave = -1;
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        QProcess process;
        process.setChildProcessModifier([slave] { ::dup2(slave, STDOUT_FILENO); });
        start(process, {"bidi.png"});
        const Outcome o = finish(process);
        ::close(slave);
        const QByteArray shown = DrainPty(master);
        QCOMPARE(o.exitCode, 0);
        QVERIFY2(shown.contains("bidi.png\tsafe\\u202etxt.exe \\u2066a\\u2069 \\u200fb\\u061cc\t"),
                 shown);
        for (const char* raw : {"\u202E", "\u2066", "\u2069", "\u200F", "\u061C"})
            QVERIFY2(!shown.contains(raw), shown);
        const Outcome file = scan({"bidi.png"});
        QVERIFY2(file.out.contains("bidi.png\t" + data + "\t"), file.out);
    }

    // --window-rows: zbar reads every symbology, as the window's tool does;
    // the row's text shows both codes as the window does, and jsonl's symbols
    // hold each code's own data, never the barcode glued onto the QR code's.
    void windowRowsSymbolsOfEachCode()
    {
        makeCode(path("qr.png"), "hello code");
        writeBytes(QFile::encodeName(path("bars.pbm")), Interleaved2of5("090687"));
        runTool("convert", {path("qr.png"), path("bars.pbm"), "-background", "white", "-gravity",
                            "center", "-append", path("both.png")});
        const Outcome o = scan({"--window-rows", "--format", "jsonl", "both.png"});
        QCOMPARE(o.exitCode, 0);
        QVERIFY2(o.out.contains("\"symbols\":[\"hello code\",\"090687\"]"), o.out);
        QVERIFY2(o.out.contains("\"text\":\"hello code I2/5:090687 \""), o.out);
    }
};

QTEST_GUILESS_MAIN(TestUntrustedInput)
#include "tst_untrustedinput.moc"
