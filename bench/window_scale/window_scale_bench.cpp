// SPDX-License-Identifier: Apache-2.0
// The window's scan run in the real window: lists COUNT entries (the given
// images over and over), presses "Start Scanning" and prints the count, the
// run's time and its cost per image. Run by run.sh under Xvfb.
// Usage: window_scale_bench PROGRAM-DIR COUNT IMAGE...

#include "BenchUi.h"
#include "FormLoad.h"
#include "MainWindow.h"
#include "ProgramPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 4 || QString::fromLocal8Bit(argv[2]).toInt() < 2) {
        std::fprintf(stderr, "usage: window_scale_bench PROGRAM-DIR COUNT IMAGE...\n");
        return 2;
    }
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    QStringList imageFiles;
    for (int i = 3; i < argc; ++i)
        imageFiles << QString::fromLocal8Bit(argv[i]);

    BenchUi ui;
    MainWindow window(&ui);
    FormLoadSteps steps = window.formLoadSteps();
    RunFormLoad(steps);
    window.centreOnScreen();
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!window.windowHandle()->isExposed() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < count; ++i)
        window.context().ListView1.append(imageFiles.at(i % imageFiles.size()));

    // The bar stands at 100 i / N before image i: the time from the
    // twentieth image of twenty to the last counts the images between, and
    // leaves out what every run costs whatever its length (writing and
    // deleting the barcode tool, the closing box).
    const int first = count / 20;
    QElapsedTimer clock;
    qint64 firstAt = -1, lastAt = -1;
    QTimer probe;
    probe.callOnTimeout([&] {
        const int image = qRound(window.context().ProgressBar1.value() * count / 100.0);
        if (firstAt < 0 && image >= first)
            firstAt = clock.nsecsElapsed();
        if (lastAt < 0 && image >= count)
            lastAt = clock.nsecsElapsed();
    });
    probe.start(0);
    clock.start();
    window.PushButton2->click();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    probe.stop();
    const int rows = window.ListView2->topLevelItemCount();
    if (rows != count || ui.boxes != QStringList{QStringLiteral("Done.")} || firstAt < 0 ||
        lastAt <= firstAt) {
        std::fprintf(stderr, "the run gave %d rows and the boxes %s\n", rows,
                     qPrintable(ui.boxes.join(QStringLiteral(" | "))));
        return 1;
    }
    std::printf("%d %.1f %.4f\n", count, ms, double(lastAt - firstAt) / 1e6 / (count - first));
    return 0;
}
