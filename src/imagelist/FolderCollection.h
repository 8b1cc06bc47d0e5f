#pragma once

#include <QString>

class ImageListView;
class StatementTrap;
class UiServices;

// Appends every file of folder and of all its subfolders, level by level,
// whose name matches pattern ("*.png", "*.*"). Inside the folder button's
// handler the statements report through that handler's trap; for a drop or
// the command-line tool trap is null and failures pass to the caller.
void AddFolderTree(UiServices& ui, ImageListView& list, const QString& folder,
                   const QString& pattern, StatementTrap* trap = nullptr);
