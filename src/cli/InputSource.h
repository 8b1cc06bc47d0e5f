// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "CommandLine.h"
#include "ListLines.h"
#include "ResumeIndex.h"

#include <QByteArray>
#include <QHash>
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

// A file's size and modification time when it was taken from the input.
struct FileStamp {
    qint64 size = 0;
    qint64 mtimeNs = 0;
};

// The images of the command line, in its order: files as named, folders
// searched with their subfolders (FolderWalk.h), and lists of paths read as
// they are needed, so a list of any length costs no memory up front. With
// --shard, only this share's images; with --resume, only those the earlier
// output does not hold.
class InputSource
{
public:
    InputSource(const ScanOptions& options, UiServices& ui, MessageChannel& messages);
    ~InputSource();

    // False when a list or the resume file could not be opened (said on
    // messages): nothing to do.
    bool ready() const { return m_ready; }
    // The next image; false when there is none left.
    bool next(InputItem& item);
    // How many images there are in all; -1 while a list is still being read.
    qint64 knownTotal() const;
    // How many images were taken so far (while a list is read).
    qint64 takenSoFar() const { return m_taken; }
    // Folders that could not be searched or lists that could not be read.
    int failures() const { return m_failures; }
    // Whether a folder without a matching file was named on messages.
    bool saidNothingFound() const { return m_saidNothingFound; }
    // Images passed over because the resume file holds them.
    qint64 resumed() const { return m_resumed; }
    // Whether --shard or --resume may have left the run with nothing to do.
    bool filtered() const { return m_options.shards > 0 || !m_options.resumePath.isEmpty(); }
    // What an image was when it was taken; false when it could not be looked at.
    bool takeStamp(const QByteArray& path, FileStamp& stamp);
    // Whether the image was a regular file when it was taken (its stamp is
    // still held): no need to look again.
    bool tookRegularFile(const QByteArray& path) const { return m_stamps.contains(path); }
    // The image read from standard input: its name for the workers, which is
    // shown as "-". Empty when there is none.
    QByteArray standardInputImage() const { return m_stdinImage; }

private:
    struct Source {
        QList<InputItem> items; // files found, or the one file named
        int listFd = -1;        // a list being read
        QByteArray listName;
        QByteArray listStart; // bytes already read from the list
    };
    bool readListItem(Source& source, InputItem& item);
    bool nextUnfiltered(InputItem& item);
    bool wanted(const InputItem& item);
    bool addStandardInput(Source& source);
    void addFolder(const ScanOptions::Input& input);

    const ScanOptions& m_options;
    MessageChannel& m_messages;
    std::deque<Source> m_sources;
    ListLines m_list;
    bool m_ready = true;
    int m_failures = 0;
    int m_openLists = 0;
    int m_hiddenLeftOut = 0;
    bool m_saidNothingFound = false;
    qint64 m_taken = 0;
    qint64 m_counted = 0; // items known up front
    qint64 m_resumed = 0;
    ResumeIndex m_resume;
    QHash<QByteArray, FileStamp> m_stamps;
    QByteArray m_stdinImage;
    int m_stdinImageFd = -1;
};

// The share (1 to shards) that an image belongs to: a hash of the bytes of its
// absolute, lexically cleaned path (InputItem::path; no links resolved), the
// same in every run and on every machine that mounts the images at the same
// place.
int ShardOfPath(const QByteArray& path, int shards);

// Whether bytes begin like an image file of a kind the loaders read.
bool LooksLikeImage(const QByteArray& start);
