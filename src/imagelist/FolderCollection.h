// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

class ImageListView;
class StatementTrap;
class UiServices;

// Appends every file of folder and of all its subfolders, level by level,
// whose name matches pattern ("*.png", "*.*"). Inside the folder button's
// handler the statements report through that handler's trap; for a drop or
// the command-line tool trap is null and failures pass to the caller.
void AddFolderTree(UiServices& ui, ImageListView& list, const QString& folder,
                   const QString& pattern, StatementTrap* trap = nullptr);

// Walks one level of folders (each ending with "/") and, with recurse, all
// levels below: afterwards folders holds its readable entries followed by
// every reachable subfolder, breadth-first. Folders that cannot be listed
// (access denied, vanished) are dropped; no folder is entered twice, so a
// link back to an ancestor cannot make the walk run away. Lets window events
// run for each folder examined, each subfolder met and each folder appended.
void GetSubDirectories2016(UiServices& ui, QStringList& folders, bool recurse = true);

// Names (without folder) of the existing files of one folder that match the
// pattern, sorted by the bytes of the names. A folder that cannot be listed
// gives no names.
QStringList ListFilesInFolder(const QString& folder, const QString& pattern);

// Whether the walk may enter a folder with these attributes: the top folder,
// or anything but a hidden system folder (22) or hidden system link (1046).
bool PassesFolderTest(const QString& folder, int attributes);
