// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The command line's folder search. Unlike the window's "Add All File(s) In
// Folder", which follows the window's own rules, it takes every regular file
// whose name ends in one of the extensions, whatever the name: dot-files,
// "~" names and names that are not valid UTF-8 alike, as fd and ripgrep do
// with --hidden. Names are bytes throughout.
struct FolderWalkRules {
    QStringList extensions; // without dot, letter case ignored; empty: every file
    bool noHidden = false;  // leave out dot-files and dot-folders
    int maxDepth = -1;      // -1: no limit; 1: the folder's own files only
    bool follow = false;    // enter links to folders (files behind links are always taken)
    // Glob patterns (fd's --exclude): one without "/" leaves out every file
    // and folder of that name at any depth; one with "/" a path below the
    // folder searched ("old/*.png", "/tmp" for the top level's tmp only); one
    // ending in "/" leaves out folders only.
    QList<QByteArray> excludes;
};

struct FolderWalkResult {
    QList<QByteArray> files;    // below the folder, as "folder/sub/name", level by level,
                                // each folder's files sorted by their bytes
    int hiddenLeftOut = 0;      // dot-files and dot-folders left out by noHidden
    QList<QByteArray> failures; // "path: reason" for folders that could not be read
};

// folder: the folder as given (bytes); the files found start with it.
FolderWalkResult WalkFolder(const QByteArray& folder, const FolderWalkRules& rules);

// Whether name (bytes) ends in ".EXT" for one of the extensions, letter case
// ignored; every name does when there are none.
bool HasWantedExtension(const QByteArray& name, const QStringList& extensions);

// Whether an --exclude pattern leaves out the entry with this name, at this
// path below the folder searched ("sub/name"); a pattern ending in "/" only
// leaves out folders.
bool IsExcluded(const QByteArray& name, const QByteArray& below, bool folder,
                const QList<QByteArray>& patterns);
