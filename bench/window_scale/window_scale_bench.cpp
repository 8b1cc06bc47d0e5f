// SPDX-License-Identifier: Apache-2.0
// The window's scan run in the real window: lists COUNT entries (the given
// images over and over), presses "Start Scanning" and prints the time the
// run took, per image. Run by run.sh under Xvfb.
// Usage: window_scale_bench PROGRAM-DIR COUNT IMAGE...

#include "BenchUi.h"
#include "FormLoad.h"
#include "MainWindow.h"
#include "ProgramPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_scale_bench PROGRAM-DIR COUNT IMAGE...\n");
        return 2;
    }
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    QStringList images;
    for (int i = 3; i < argc; ++i)
        images << QString::fromLocal8Bit(argv[i]);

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
        window.context().ListView1.append(images.at(i % images.size()));

    QElapsedTimer timer;
    timer.start();
    window.PushButton2->click();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const int rows = window.ListView2->topLevelItemCount();
    if (rows != count || ui.boxes != QStringList{QStringLiteral("Done.")}) {
        std::fprintf(stderr, "the run gave %d rows and the boxes %s\n", rows,
                     qPrintable(ui.boxes.join(QStringLiteral(" | "))));
        return 1;
    }
    std::printf("%d %.1f %.3f\n", count, ms, ms / count);
    return 0;
}
