// SPDX-License-Identifier: Apache-2.0
#include "ApplySkin.h"

#include "FileHelpers.h"
#include "ProgramPaths.h"
#include "SkinFramework.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

namespace
{
// Flag bit ORed into the skin's existing apply options, so options already set stay on.
constexpr int ApplyMetrics = 1;

// The button-face colour as a role, so it follows the desktop's colour scheme.
void useButtonFace(QWidget& widget)
{
    // Without auto-fill the widget does not paint its background, so the role alone would change
    // nothing.
    widget.setAutoFillBackground(true);
    widget.setBackgroundRole(QPalette::Button);
}
} // namespace

void KeepDesktopWindowColour(QWidget& control)
{
    QPalette palette = control.palette();
    // The application palette's window brush for this widget's class replaces what it would
    // inherit from the white window.
    palette.setBrush(QPalette::Window, QApplication::palette(&control).window());
    control.setPalette(palette);
}

void SetWhiteBackground(QWidget& window)
{
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setBackgroundRole(QPalette::Window);
}

void ApplySkin(QWidget& window, SkinFramework& skin)
{
    const QString path = ProgramFolder() + QStringLiteral("/x/o.cjs");
    // Without the skin file the window is left untouched, not even recoloured.
    if (!PlainFileExists(path))
        return;
    useButtonFace(window);
    // Direct children only: controls inside frames keep their own colours.
    const auto controls = window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        if (qobject_cast<QRadioButton*>(control) || qobject_cast<QCheckBox*>(control) ||
            qobject_cast<QGroupBox*>(control) || qobject_cast<QLabel*>(control))
            useButtonFace(*control);
    }
    // The colours are set before the skin loads, so it is applied over them; later windows and
    // threads get it by itself.
    skin.LoadSkin(path, QString());
    skin.setApplyOptions(skin.ApplyOptions() | ApplyMetrics);
    skin.setAutoApplyNewWindows(true);
    skin.setAutoApplyNewThreads(true);
    skin.ApplyWindow(window);
}
