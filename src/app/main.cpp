// SPDX-License-Identifier: Apache-2.0
#include "FormLoad.h"
#include "GtkBridgeOff.h"
#include "MainWindow.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[])
{
    // The platform theme, GTK's among them, starts with the application.
    auto gtkBridgeOff = std::make_unique<GtkBridgeOff>();
    QApplication app(argc, argv);
    gtkBridgeOff.reset();
    QApplication::setApplicationName(QStringLiteral("Quelmora"));
    QApplication::setOrganizationName(QStringLiteral("Drovanik"));

    MainWindow window;
    // Placed first, so that a box shown during start-up stands where the
    // window will be, not in the screen's corner.
    window.centreOnScreen();
    FormLoadSteps steps = window.formLoadSteps();
    RunFormLoad(steps);
    window.centreOnScreen();
    window.show();
    return app.exec();
}
