// SPDX-License-Identifier: Apache-2.0
// quelmora-scan --per-image-tools with a tool that never ends (stopped, or
// waiting for ever), and stopped itself with SIGINT: the run goes on or ends
// as it says, kills what it started and leaves nothing in TEMP.

#include "ScanFixture.h"
#include "ScanOutcome.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

// Each call to useReader gives a row its own program folder and TEMP, numbered by count.
class TestStalledTools : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir work;
    // A copy of quelmora-scan beside a fake QRCode script.
    QString program;
    // The folder given to the scan as TEMP, which must be empty when a run ends.
    QString temp;
    int count = 0;

    // A program folder whose QR reader is the given script.
    void useReader(const QByteArray& script)
    {
        // count is bumped here, so a caller that needs the row's number beforehand reads count +
        // 1.
        program = work.filePath(QString("program%1").arg(++count));
        QVERIFY(QDir().mkdir(program));
        QVERIFY(QFile::copy(QUELMORA_PROGRAM_DIR "/quelmora-scan", program + "/quelmora-scan"));
        writeFile(program + "/QRCode", "#!/bin/sh\n" + script, true);
        temp = work.filePath(QString("temp%1").arg(count));
        QVERIFY(QDir().mkdir(temp));
        // qputenv changes this process's TEMP, which QProcess::systemEnvironment in the tests then
        // passes to the scan.
        QCOMPARE(::chmod(QFile::encodeName(temp).constData(), 0700), 0);
        qputenv("TEMP", QFile::encodeName(temp));
    }

    // Every process the fake reader wrote down has gone.
    void noneLeft(const QString& pidFile)
    {
        // Each pid is written with a newline, so one pid splits into two entries, e.g. "123\n"
        // gives ["123", ""]; more than one entry means at least one pid was written.
        const QList<QByteArray> pids = readFile(pidFile).split('\n');
        QVERIFY(pids.size() > 1);
        for (const QByteArray& pid : pids)
            if (!pid.isEmpty())
                QTRY_VERIFY2(::kill(pid.toInt(), 0) != 0, pid.constData());
    }

    QStringList tempEntries() const
    {
        return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                    QDir::System);
    }

private slots:
    void stalledReaderCostsItsImageOnly_data()
    {
        QTest::addColumn<QByteArray>("stall");
        // The shell stops itself with SIGSTOP, so only its own pid needs ending.
        QTest::newRow("stops itself") << QByteArray("kill -STOP $$\n");
        // The shell waits on a sleep whose pid is also written down, so both processes must be
        // ended.
        QTest::newRow("waits for ever") << QByteArray("sleep 600 & echo $! >> \"$PIDS\"; wait\n");
    }
    void stalledReaderCostsItsImageOnly()
    {
        QFETCH(QByteArray, stall);
        const QString pids = work.filePath(QString("pids%1").arg(count + 1));
        // The reader first writes its own pid, so noneLeft has at least one pid to check.
        useReader("echo $$ >> \"$PIDS\"\n" + stall);
        const QString first = writeBlankImage(work.filePath("first.png"));
        const QString second = writeBlankImage(work.filePath("second.png"));

        QProcess scan;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PIDS", pids);
        scan.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        // --image-limit 2 gives each image 2 s; with both images stalling, the run takes at least
        // 2 × 2 s = 4000 ms, as checked below.
        scan.start(program + "/quelmora-scan",
                   {"--per-image-tools", "--image-limit", "2", first, second});
        // Bounded wait; the scan is killed if it hangs, so no process outlives the test.
        const bool ended = scan.waitForFinished(60000);
        if (!ended)
            scan.kill();
        QVERIFY2(ended, "the run waits for the stalled tool");
        QVERIFY(clock.elapsed() >= 4000);
        QCOMPARE(scan.exitCode(), 5);
        const QByteArray err = scan.readAllStandardError();
        for (const QString& image : {first, second})
            QVERIFY2(err.contains(QFile::encodeName(image) +
                                  ": the QR reader did not finish within 2 s"),
                     err);
        // rows[0] is the title; each stalled image still gets its own row, in order.
        const QList<QByteArray> rows = scan.readAllStandardOutput().split('\n');
        QVERIFY(rows.size() > 2);
        QVERIFY(rows[1].startsWith(QFile::encodeName(first) + "\t"));
        QVERIFY(rows[2].startsWith(QFile::encodeName(second) + "\t"));
        noneLeft(pids);
        QCOMPARE(tempEntries(), QStringList());
    }

    // SIGINT mid-run: the tool goes, TEMP is left clean, the old results file
    // stays, and the run says it was interrupted (status 130).
    void interruptedRunCleansUp()
    {
        const QString pids = work.filePath("interrupted pids");
        const QString started = work.filePath("reader started");
        // After its pid, the reader touches STARTED, so the test knows it is running before
        // sending the signal.
        useReader("echo $$ >> \"$PIDS\"\n: > \"$STARTED\"\n"
                  "sleep 600 & echo $! >> \"$PIDS\"; wait\n");
        const QString image = writeBlankImage(work.filePath("slow.png"));
        const QString results = work.filePath("results.txt");
        writeFile(results, "old results\n");

        QProcess scan;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PIDS", pids);
        environment.insert("STARTED", started);
        scan.setProcessEnvironment(environment);
        scan.start(program + "/quelmora-scan", {"--per-image-tools", "-o", results, image, image});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 30000);
        // TEMP is not empty while the reader runs, so the empty check after the signal shows
        // cleanup happened.
        QVERIFY(!tempEntries().isEmpty());
        ::kill(scan.processId(), SIGINT);
        const bool ended = scan.waitForFinished(30000);
        if (!ended)
            scan.kill();
        QVERIFY(ended);
        // NormalExit with code 130 means the scan handled SIGINT and exited itself rather than
        // dying from the signal.
        QCOMPARE(scan.exitStatus(), QProcess::NormalExit);
        QCOMPARE(scan.exitCode(), 130);
        const QByteArray err = scan.readAllStandardError();
        // The stop must be reported as an interruption, not as a tool that hit its time limit.
        QVERIFY2(err.contains("interrupted") && !err.contains("did not finish"), err);
        QCOMPARE(tempEntries(), QStringList());
        QCOMPARE(readFile(results), QByteArray("old results\n"));
        // No hidden .quelmora-scan* file may remain beside results.txt.
        QCOMPARE(QDir(work.path()).entryList({".quelmora-scan*"}, QDir::Files | QDir::Hidden),
                 QStringList());
        noneLeft(pids);
    }
};

QTEST_GUILESS_MAIN(TestStalledTools)
#include "tst_stalledtools.moc"
