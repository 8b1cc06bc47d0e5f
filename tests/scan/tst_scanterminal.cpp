// SPDX-License-Identifier: Apache-2.0
// quelmora-scan on a real terminal (a pseudo-terminal): rows and the
// progress line share the screen without running into each other, and a
// terminal that cannot redraw a line, or standard error elsewhere, gets no
// progress line and no escape sequence at all.

#include "ScanImages.h"
#include "ScanOutcome.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace
{
const QString Program = QStringLiteral(QUELMORA_PROGRAM_DIR "/quelmora-scan");

// What a terminal shows for these bytes: CR goes to the line's start, ESC[K
// erases to its end, LF starts a new line, anything else overwrites.
QList<QByteArray> Screen(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    QByteArray line;
    int column = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines << line;
            line.clear();
            column = 0;
        } else if (c == '\x1b' && bytes.mid(i, 3) == "\x1b[K") {
            line.truncate(column);
            i += 2;
        } else {
            if (column < line.size())
                line[column] = c;
            else
                line += c;
            ++column;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}
} // namespace

class TestScanTerminal : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir images;

private slots:
    void initTestCase()
    {
        makeCode(images.filePath("code.png"), "hello world");
        for (int i = 0; i < 40; ++i)
            QVERIFY(QFile::copy(
                images.filePath("code.png"),
                images.filePath(QStringLiteral("c%1.png").arg(i, 2, 10, QLatin1Char('0')))));
        QVERIFY(QFile::remove(images.filePath("code.png")));
    }

    void rowsAndProgress_data()
    {
        QTest::addColumn<QByteArray>("term");
        QTest::addColumn<bool>("stderrOnTerminal");
        QTest::addColumn<bool>("progress");
        QTest::newRow("one terminal") << QByteArray("xterm-256color") << true << true;
        QTest::newRow("TERM=dumb") << QByteArray("dumb") << true << false;
        QTest::newRow("no TERM") << QByteArray() << true << false;
        QTest::newRow("stderr elsewhere") << QByteArray("xterm") << false << false;
    }
    void rowsAndProgress()
    {
        QFETCH(QByteArray, term);
        QFETCH(bool, stderrOnTerminal);
        QFETCH(bool, progress);
        int master = -1;
        int slave = -1;
        struct winsize size {
        };
        size.ws_row = 24;
        size.ws_col = 200;
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, &size) == 0);
        ::fcntl(master, F_SETFL, O_NONBLOCK);

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("TERM");
        if (!term.isEmpty())
            environment.insert("TERM", QString::fromLatin1(term));
        environment.insert("TEMP", images.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(images.path());
        process.setStandardInputFile(QProcess::nullDevice());
        if (!stderrOnTerminal)
            process.setStandardErrorFile(QProcess::nullDevice());
        process.setChildProcessModifier([slave, stderrOnTerminal] {
            ::dup2(slave, STDOUT_FILENO);
            if (stderrOnTerminal)
                ::dup2(slave, STDERR_FILENO);
        });
        // One worker, so the rows come one by one over a while and the
        // progress line is drawn between them.
        process.start(Program, {"-j1", "."});
        QVERIFY(process.waitForStarted());
        ::close(slave);
        QByteArray shown;
        char buffer[4096];
        for (bool ended = false; !ended;) {
            ended = process.waitForFinished(20);
            ssize_t n;
            while ((n = ::read(master, buffer, sizeof buffer)) > 0)
                shown.append(buffer, int(n));
        }
        ::close(master);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        QList<QByteArray> expected = {"Image File\tResult\t"};
        for (int i = 0; i < 40; ++i)
            expected << QStringLiteral("c%1.png\thello world\t")
                            .arg(i, 2, 10, QLatin1Char('0'))
                            .toLatin1();
        expected << QByteArray();
        if (progress)
            expected << "quelmora-scan: 40 images: 40 decoded, 0 without a code, 0 missing or "
                        "unreadable, 0 decoder failures";
        QCOMPARE(Screen(shown), expected);
        QCOMPARE(shown.contains("images/s"), progress);
        QCOMPARE(shown.contains('\x1b'), progress);
    }
};

QTEST_GUILESS_MAIN(TestScanTerminal)
#include "tst_scanterminal.moc"
