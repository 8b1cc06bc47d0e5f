// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

// The gtk3 platform theme starts GTK inside the program, and GTK registers
// the process with AT-SPI as an application of its own beside Qt's one; Qt
// draws every window, so screen readers list a second, empty application.
// While one of these lives, GTK is told to leave its accessibility bridge off
// (NO_AT_BRIDGE, read when GTK starts); afterwards the variable is as it was,
// so that programs started later (the spreadsheet, the file manager) keep
// their own. The window's dialogs are Qt's, so nothing is drawn by GTK.
class GtkBridgeOff
{
public:
    GtkBridgeOff();
    ~GtkBridgeOff();
    GtkBridgeOff(const GtkBridgeOff&) = delete;
    GtkBridgeOff& operator=(const GtkBridgeOff&) = delete;

private:
    bool m_wasSet;
    QByteArray m_was;
};
