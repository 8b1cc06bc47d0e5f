// SPDX-License-Identifier: Apache-2.0
#include "ImageListEvents.h"

#include "ErrorReport.h"
#include "FolderCollection.h"
#include "FormContext.h"
#include "ImageListControl.h"
#include "LocationTags.h"
#include "PathRoutines.h"
#include "ProgramPaths.h"

#include <QMimeData>
#include <QUrl>

namespace
{

// Screen rows above and below which a move scrolls the list.
constexpr int ScrollUpAtOrAbove = 304;
// Example: a pointer at screen row 330 lies between the two bounds and scrolls neither way.
constexpr int ScrollDownAtOrBelow = 365;

// Only local-file URLs count. Data without URLs, or with only remote ones, gives an empty list,
// which the drag-over refuses and the drop ignores.
QStringList droppedFiles(const QMimeData& data)
{
    QStringList paths;
    if (!data.hasUrls())
        return paths;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

// Positions are 1-based, and nothing is removed while busy or without a valid selection. DragEntry
// is cleared so that a drag does not go on with a position that now names another entry.
void removeSelected(FormContext& form, ListDragState& drag)
{
    ImageListView& list = form.ListView1;
    if (form.pointer.busy() || list.count() == 0)
        return;
    const int selected = list.selected();
    if (selected < 1 || selected > list.count())
        return;
    list.remove(selected);
    drag.DragEntry = 0;
}

} // namespace

void ListView1_OLEDragOver(const QMimeData& data, int& effect)
{
    if (droppedFiles(data).isEmpty())
        effect = DropEffectNone;
}

void ListView1_OLEDragDrop(FormContext& form, const QMimeData& data)
{
    for (const QString& path : droppedFiles(data)) {
        // This handler has no error report of its own: a failure is shown
        // with its description and the next dropped path is taken.
        try {
            // Trailing slashes are trimmed because AddFolderTree adds one: "/pics//" becomes
            // "/pics" and is walked as "/pics/", while a lone "/" stays as it is.
            if (IsFolder(path)) {
                QString folder = path;
                while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
                    folder.chop(1);
                // No trap is passed, so a failure throws to the catches below and ends the work on
                // this path only.
                AddFolderTree(form.ui, form.ListView1, folder, QStringLiteral("*.*"));
            } else {
                form.ListView1.append(path);
            }
        } catch (const AppError& e) {
            form.ui.messageBox(e.description(), StyleWarning);
        } catch (const std::exception& e) {
            form.ui.messageBox(QString::fromLocal8Bit(e.what()), StyleWarning);
        }
    }
}

void ListView1_KeyDown(FormContext& form, ListDragState& drag, int keyCode)
{
    if (keyCode == KeyCodeDelete)
        removeSelected(form, drag);
}

void ListView1_DblClick(FormContext& form, ListDragState& drag)
{
    removeSelected(form, drag);
}

void PushButton5_Click(FormContext& form, ListDragState& drag)
{
    StatementTrap trap(form.ui, QLatin1String(LocationTag::ClearImageList));
    // Clearing is refused while busy, and DragEntry is reset because no entry remains.
    if (trap.test(100, [&] { return form.pointer.busy(); }))
        return;
    trap.run(100, [&] { form.ListView1.clear(); });
    drag.DragEntry = 0;
}

void ListView1_MouseDown(ListDragState& drag)
{
    // This arms the moves: MouseMove does nothing until it runs, and MouseUp disarms it.
    drag.DragActive = true;
}

void ListView1_ItemClick(FormContext& form, ImageListControl& widget, ListDragState& drag)
{
    // Loaded anew at every click; when it cannot be, the list keeps its pointer.
    widget.setPointerPicture(ProgramFolder() + QStringLiteral("/drag.ico"));
    widget.setManualDragSource();
    // The clicked entry becomes the one MouseMove carries. A position outside 1 to count makes
    // MouseMove move nothing.
    drag.DragEntry = form.ListView1.selected();
}

void ListView1_MouseMove(FormContext& form, ImageListControl& widget, ListDragState& drag, int x,
                         int y)
{
    if (!drag.DragActive)
        return;
    ImageListView& list = form.ListView1;
    // entryAt gives 0 away from any entry, which fails the range test below.
    drag.HoverEntry = widget.entryAt(x, y);
    const int count = list.count();
    const int dragged = drag.DragEntry, hovered = drag.HoverEntry;
    // A move swaps the texts of two entries and follows the dragged one. Dragging entry 1 of A, B,
    // C over entry 2 gives B, A, C, with entry 2 selected and carried on. Entries with equal text
    // are not swapped.
    if (dragged >= 1 && dragged <= count && hovered >= 1 && hovered <= count) {
        const QString moving = list.text(dragged);
        const QString other = list.text(hovered);
        // Also true when the pointer is still over the dragged entry itself.
        if (moving != other) {
            list.setText(dragged, other);
            list.setText(hovered, moving);
            list.setSelected(hovered);
            drag.DragEntry = hovered;
            const int screenY = widget.pointerScreenY();
            // Near the top of the screen the entry above the hovered one is scrolled into view,
            // and near the bottom the one below, each only when that entry exists.
            if (screenY <= ScrollUpAtOrAbove && hovered >= 2)
                widget.scrollIntoView(hovered - 1);
            else if (screenY >= ScrollDownAtOrBelow && count >= hovered + 1)
                widget.scrollIntoView(hovered + 1);
        }
    }
    drag.HoverEntry = 0;
}

void ListView1_MouseUp(ImageListControl& widget, ListDragState& drag)
{
    drag.DragActive = false;
    widget.setArrowPointer();
}
