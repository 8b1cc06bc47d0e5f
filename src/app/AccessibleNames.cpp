// SPDX-License-Identifier: Apache-2.0
#include "AccessibleNames.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace
{
// The class of the window named, for the factory below, which Qt calls
// with nothing but a class name and an object.
QString g_windowClass;

// A plain top-level widget is exposed as a "filler" (Qt's Client role);
// screen readers look for a frame to name the program's window by.
QAccessibleInterface* windowRole(const QString& className, QObject* object)
{
    if (className == g_windowClass && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

void describe(QWidget* control, const QString& name, const QString& description)
{
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}
} // namespace

void NameForScreenReaders(const ScreenReaderControls& controls)
{
    g_windowClass = QLatin1String(controls.window->metaObject()->className());
    static const bool installed = [] {
        QAccessible::installFactory(windowRole);
        return true;
    }();
    Q_UNUSED(installed);

    // The window keeps its title as its name, and a button whose caption is
    // its own keeps the caption, which is what speech input says to it.
    controls.window->setAccessibleDescription(
        QStringLiteral("Reads the QR codes of many image files in one pass"));
    describe(controls.PushButton4, controls.PushButton4->text(),
             QStringLiteral("Show how to use the program"));
    describe(controls.ListView1, QStringLiteral("Image list"),
             QStringLiteral("The image files to scan. Drop files or folders here; press Delete "
                            "or double-click to remove the selected image; drag an image to "
                            "move it"));
    describe(controls.PushButton1, controls.PushButton1->text(),
             QStringLiteral("Choose image files to add to the image list"));
    describe(controls.PushButton3, controls.PushButton3->text(),
             QStringLiteral("Add the files of a folder and its subfolders, by extension, to "
                            "the image list"));
    describe(controls.PushButton5, QStringLiteral("Clear the image list"),
             QStringLiteral("Remove every file from the image list"));
    describe(controls.PushButton6, controls.PushButton6->text(),
             QStringLiteral("Add the sample images that come with the program to the image "
                            "list"));
    describe(controls.PushButton2, controls.PushButton2->text(),
             QStringLiteral("Read the QR codes of every file in the image list into the "
                            "results list"));
    describe(controls.ListView2, QStringLiteral("Results list"),
             QStringLiteral("Each scanned file with the text read from its QR codes, or a "
                            "hint when none was read"));
    describe(controls.PushButton7, controls.PushButton7->text(),
             QStringLiteral("Save the results list to a text file"));
    describe(controls.PushButton13, controls.PushButton13->text(),
             QStringLiteral("Put the results list into a spreadsheet"));
    describe(controls.PushButton8, QStringLiteral("Clear the results list"),
             QStringLiteral("Remove every result from the results list"));
    describe(controls.PushButton18, controls.PushButton18->text(),
             QStringLiteral("Copy the results list to the clipboard as text"));
    // Its description is the status text it shows (LiteralProgressBar).
    controls.ProgressBar1->setAccessibleName(QStringLiteral("Scan progress"));
}
