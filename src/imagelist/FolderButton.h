// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

struct FormContext;
class UiServices;

// "Add All File(s) In Folder": asks for an extension and a folder, remembers
// both, and appends every matching file of the folder tree under the busy
// pointer.
void PushButton3_Click(FormContext& form);

// The folder browser with a title and the folder to preselect (none when
// empty); the picked folder, or "" when cancelled.
QString SelectFolder(UiServices& ui, const QString& title, const QString& start);
