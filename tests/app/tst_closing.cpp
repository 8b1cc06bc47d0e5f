// SPDX-License-Identifier: Apache-2.0
#include "FakeUiServices.h"
#include "MainWindow.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace
{
const char* ChildFlag = "--closing-child";

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The child: a window in the middle of a long operation that lets window
// events run between its steps, as a scan does. The close request arrives
// the way the window system delivers it.
int runClosingChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    FakeUiServices ui;
    ui.onPump = [] { QCoreApplication::processEvents(); };
    MainWindow window(&ui);
    window.show();
    QTimer::singleShot(0, &window, [&] {
        FormContext& form = window.context();
        form.pointer.setPointer(Pointer::Hourglass);
        form.settings.write("Extension", "png");
        say("operation started");
        QTimer::singleShot(100, &window, [&] {
            QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
        });
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 20000) {
            form.ui.pumpEvents();
            QThread::msleep(5);
        }
        say("operation finished");
    });
    app.exec();
    say("event loop ended");
    return 3;
}
} // namespace

class TestClosing : public QObject
{
    Q_OBJECT
    TestEnvironment env;

private slots:
    // Closing ends the process at once, even inside a running operation and
    // while busy; what was written to the settings is kept.
    void closingEndsTheProgramMidOperation()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {ChildFlag});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(out.contains("operation started"), qPrintable(out));
        QVERIFY2(!out.contains("operation finished"), qPrintable(out));
        QVERIFY2(!out.contains("event loop ended"), qPrintable(out));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QSettings("Drovanik", "Drovanik").value("Quelmora/Extension").toString(),
                 QString("png"));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], ChildFlag) == 0)
        return runClosingChild(argc, argv);
    QApplication app(argc, argv);
    TestClosing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_closing.moc"
