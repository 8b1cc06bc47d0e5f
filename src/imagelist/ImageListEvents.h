// SPDX-License-Identifier: Apache-2.0
#pragma once

class ImageListControl;
class QMimeData;
struct FormContext;

// The drag state of ListView1, living as long as the window. Entries are
// held by position (0: none). DragEntry follows the text it moves; removing
// entries forgets it, so it never names an entry that is gone.
struct ListDragState {
    bool DragActive = false; // between a press on the list and the next release
    int DragEntry = 0;       // the entry being moved
    int HoverEntry = 0;      // the entry under the pointer, during one move
};

// Drop effect "none": the drop is refused.
constexpr int DropEffectNone = 0;

// Drag over the list: refuses (effect none) data that holds no local files
// and leaves the offered effect otherwise.
void ListView1_OLEDragOver(const QMimeData& data, int& effect);

// Drop on the list: files are appended exactly as dropped (also when they no
// longer exist), folders expanded with every file of their tree.
void ListView1_OLEDragDrop(FormContext& form, const QMimeData& data);

// The Delete key (virtual-key code 46) and a double-click remove the selected
// entry; "Clear List" (PushButton5) removes all. None of them acts while busy.
constexpr int KeyCodeDelete = 46;
void ListView1_KeyDown(FormContext& form, ListDragState& drag, int keyCode);
void ListView1_DblClick(FormContext& form, ListDragState& drag);
void PushButton5_Click(FormContext& form, ListDragState& drag);

// Moving an entry up or down by pressing on it and dragging.
void ListView1_MouseDown(ListDragState& drag);
void ListView1_ItemClick(FormContext& form, ImageListControl& widget, ListDragState& drag);
// x and y in the list's item area. The window applies its pointer rule for
// moves over the list before this.
void ListView1_MouseMove(FormContext& form, ImageListControl& widget, ListDragState& drag, int x,
                         int y);
void ListView1_MouseUp(ImageListControl& widget, ListDragState& drag);
