#pragma once

#include <QString>
#include <QStringList>

class ImageListView;
class UiServices;

// Fills the image list from the command line: a folder gives every file of
// its tree that matches "*." + extension, anything else is listed as the
// image it names (a missing one then shows as not found). Paths are made
// absolute, since the QR reader's method changes the current folder.
// Returns false when a folder could not be searched (the reason went to ui).
bool CollectInputs(UiServices& ui, ImageListView& list, const QStringList& inputs,
                   const QString& extension);
