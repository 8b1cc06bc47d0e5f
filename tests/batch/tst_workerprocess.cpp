// SPDX-License-Identifier: Apache-2.0
// The batch engine's worker processes: the state they start in, and the
// protocol with the real worker program.
#include "WorkerProcess.h"
#include "WorkerProtocol.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <poll.h>

namespace
{
// Waits for one whole reply; false when the worker's output ends first.
bool NextReply(WorkerProcess& worker, std::string& payload)
{
    for (;;) {
        if (worker.takeReply(payload))
            return true;
        pollfd fd{worker.replies(), POLLIN, 0};
        if (::poll(&fd, 1, 60000) <= 0 || !worker.receive())
            return worker.takeReply(payload);
    }
}
} // namespace

class WorkerProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanStart_data();
    void cleanStart();
    void realWorker();
};

void WorkerProcessTest::initTestCase()
{
    // As quelmora-scan itself: a closed pipe or a file-size limit makes its
    // writes fail instead of ending it. A signal it blocks for a while must
    // not stay blocked in a worker either.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    QCOMPARE(::sigprocmask(SIG_BLOCK, &blocked, nullptr), 0);
}

void WorkerProcessTest::cleanStart_data()
{
    QTest::addColumn<QByteArray>("check");
    QTest::newRow("no signal ignored") << QByteArray("ignored");
    QTest::newRow("no signal blocked") << QByteArray("blocked");
}

void WorkerProcessTest::cleanStart()
{
    QFETCH(QByteArray, check);
    WorkerProcess worker;
    QVERIFY(worker.start(SIGNAL_STATE_TOOL, {check}));
    worker.stop(false);
    QCOMPARE(worker.endSignal(), 0);
    // 1: the tool names the signal on its standard error, which a worker
    // does not have.
    QCOMPARE(worker.exitCode(), 0);
}

void WorkerProcessTest::realWorker()
{
    using namespace WorkerProtocol;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray text = dir.filePath(QStringLiteral("notes.png")).toUtf8();
    QFile file(QString::fromUtf8(text));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no image in here\n");
    file.close();

    WorkerProcess worker;
    QVERIFY(worker.start(QUELMORA_SCAN_WORKER, {"5", "72"}));
    // Two requests on their way at once are answered in order.
    QVERIFY(worker.send(Encode(Request{QrFirst, dir.path().toStdString() + "/absent.png"})));
    QVERIFY(worker.send(Encode(Request{QrFirst, text.toStdString()})));
    std::string payload;
    QVERIFY(NextReply(worker, payload));
    Reply reply = Decode(payload);
    QCOMPARE(reply.kind, Reply::Kind::Unreadable);
    QCOMPARE(reply.unreadable.reason, std::string("No such file or directory"));
    QVERIFY(NextReply(worker, payload));
    reply = Decode(payload);
    QCOMPARE(reply.kind, Reply::Kind::QrFirst);
    QCOMPARE(reply.qrFirst.status, 3); // not an image
    QVERIFY(reply.qrFirst.codes.empty());

    // A request of no known step ends the worker with its status for that.
    QVERIFY(worker.send("x/some.png"));
    QVERIFY(!NextReply(worker, payload));
    worker.stop(false);
    QCOMPARE(worker.endSignal(), 0);
    QCOMPARE(worker.exitCode(), 65);
}

QTEST_GUILESS_MAIN(WorkerProcessTest)
#include "tst_workerprocess.moc"
