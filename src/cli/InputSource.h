#pragma once

#include "CommandLine.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <deque>

class MessageChannel;
class UiServices;

// One image to scan.
struct InputItem {
    QByteArray given; // as the user gave it (a folder's files: the folder as given + the rest)
    QByteArray path;  // absolute and cleaned: the text the image list holds
};

// The images of the command line, in its order: files as named, folders
// searched with their subfolders the way "Add All File(s) In Folder" searches
// them (only the files matching the extensions), and lists of paths read as
// they are needed, so a list of any length costs no memory up front.
class InputSource
{
public:
    InputSource(const ScanOptions& options, UiServices& ui, MessageChannel& messages);
    ~InputSource();

    // False when a list could not be opened (said on messages): nothing to do.
    bool ready() const { return m_ready; }
    // The next image; false when there is none left.
    bool next(InputItem& item);
    // How many images there are in all; -1 while a list is still being read.
    qint64 knownTotal() const;
    // Folders that could not be searched or lists that could not be read.
    int failures() const { return m_failures; }
    // Names the folders that gave no file: "no file matching ... in ...".
    QString patternText() const;

private:
    struct Source {
        QList<InputItem> items; // files found, or the one file named
        int listFd = -1;        // a list being read
        QByteArray listName;
    };
    bool readListItem(Source& source, InputItem& item);

    const ScanOptions& m_options;
    MessageChannel& m_messages;
    std::deque<Source> m_sources;
    QByteArray m_listBuffer;
    bool m_listEnded = false;
    bool m_ready = true;
    int m_failures = 0;
    int m_openLists = 0;
    qint64 m_taken = 0;
    qint64 m_counted = 0; // items known up front
};
