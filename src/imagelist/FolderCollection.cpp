// SPDX-License-Identifier: Apache-2.0
#include "FolderCollection.h"

#include "DirectoryReader.h"
#include "ErrorReport.h"
#include "FileAttributes.h"
#include "LocationTags.h"
#include "NamePattern.h"
#include "PathRoutines.h"
#include "Views.h"

#include <QFile>
#include <QHash>
#include <cerrno>
#include <climits>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

// Paths this long (in bytes, as the system counts) are neither entered nor
// taken: the system could not open them.
constexpr int PathLimit = PATH_MAX;

constexpr int HiddenSystemFolder = Attribute::Folder | Attribute::Hidden | Attribute::System;
constexpr int HiddenSystemLink = HiddenSystemFolder | Attribute::ReparsePoint;
constexpr int HiddenArchive = Attribute::Hidden | Attribute::Archive;

using FolderIdentity = std::pair<dev_t, ino_t>;
using VisitedFolders = std::set<FolderIdentity>;

// One open folder: its entries, and tests of its entries made relative to it,
// which spares the system a walk down the whole path for every file.
class FolderReader
{
public:
    explicit FolderReader(const QByteArray& path) : FolderReader(AT_FDCWD, path) {}
    // The folder at path relative to the open folder dirFd. O_NONBLOCK: a
    // FIFO in the folder's place must not stall the walk.
    FolderReader(int dirFd, const QByteArray& path) : m_reader(dirFd, path, O_NONBLOCK) {}

    bool isOpen() const { return m_reader.isOpen(); }
    // errno of the failure to open or to read the folder; 0 when none.
    int error() const { return m_reader.error(); }
    int fd() const { return m_reader.fd(); }

    // The entries sorted by the bytes of their names, so that runs are
    // repeatable whatever order the file system keeps.
    std::vector<DirectoryEntry> entries() { return m_reader.sortedEntries(); }

    // IsExistingFile of an entry: a regular file that could be opened for
    // reading. The entry type, when the listing gave one, spares a look.
    bool isExistingFile(const QByteArray& name, unsigned char type = DT_UNKNOWN) const
    {
        if (!isOpen() || (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN))
            return false;
        struct stat st = {};
        if (type != DT_REG &&
            (::fstatat(fd(), name.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode)))
            return false;
        return ::faccessat(fd(), name.constData(), R_OK, 0) == 0;
    }

    bool isFolder(const DirectoryEntry& entry) const
    {
        if (entry.type == DT_DIR)
            return true;
        if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
            return false;
        struct stat st = {};
        return ::fstatat(fd(), entry.name.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }

private:
    DirectoryReader m_reader;
};

// Folders opened a moment ago, kept open by path, so that a folder inside
// one of them is reached through it: the system then looks up one name
// instead of every folder of a long path, and a walk down a deep tree costs
// the same for each folder however deep it lies. Only the last few stay open.
class FolderHandles
{
public:
    FolderHandles() = default;
    FolderHandles(const FolderHandles&) = delete;
    FolderHandles& operator=(const FolderHandles&) = delete;
    ~FolderHandles()
    {
        for (const QString& path : m_order)
            ::close(m_fds.value(path));
    }

    // Where to find path: a kept folder and the path's last name (with the
    // path's trailing "/", which keeps its meaning), or AT_FDCWD and the path.
    struct Place {
        int dirFd;
        QString path;
    };
    Place place(const QString& path) const
    {
        const QString key = keyOf(path);
        const int slash = key.lastIndexOf(QLatin1Char('/'));
        const auto parent = slash > 0 ? m_fds.constFind(key.left(slash)) : m_fds.constEnd();
        if (parent == m_fds.constEnd())
            return {AT_FDCWD, path};
        return {parent.value(), path.mid(slash + 1)};
    }

    // Keeps a copy of the open folder fd as the folder at path.
    void keep(const QString& path, int fd)
    {
        const QString key = keyOf(path);
        if (m_fds.contains(key))
            return;
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return;
        if (m_order.size() >= Kept) {
            ::close(m_fds.take(m_order.front()));
            m_order.pop_front();
        }
        m_fds.insert(key, copy);
        m_order.push_back(key);
    }

private:
    static constexpr size_t Kept = 64;

    static QString keyOf(const QString& path)
    {
        QString key = path;
        while (key.size() > 1 && key.endsWith(QLatin1Char('/')))
            key.chop(1);
        return key;
    }

    QHash<QString, int> m_fds;
    std::deque<QString> m_order; // oldest first
};

// A name of the listing: its text, the bytes that name it in the folder and
// the entry type the listing gave.
struct ListedName {
    QString text;
    QByteArray native;
    unsigned char type;
};

// The files of an open folder that match the pattern and exist. A name whose
// bytes are not valid UTF-8 has no text that names it, so it is left out.
// A caller that tests every name itself right before using it may leave the
// existence test out here: the test close to the use gives the answer that
// counts, and a large collection is spared a system call per file.
std::vector<ListedName> listFiles(FolderReader& reader, const QString& pattern,
                                  bool testExistence = true)
{
    std::vector<ListedName> names;
    names.reserve(100);
    const NamePattern matcher(pattern);
    for (DirectoryEntry& entry : reader.entries()) {
        if (entry.type != DT_REG && entry.type != DT_LNK && entry.type != DT_UNKNOWN)
            continue;
        QString text = QFile::decodeName(entry.name);
        if (!matcher.matches(text) || QFile::encodeName(text) != entry.name ||
            (testExistence && !reader.isExistingFile(entry.name, entry.type)))
            continue;
        names.push_back({std::move(text), std::move(entry.name), entry.type});
    }
    names.shrink_to_fit();
    return names;
}

// Access denied and vanished folders are dropped from the walk; anything
// else only ends the work on the folder.
bool dropsFolder(int error)
{
    return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
}

enum class Outcome { Keep, Drop };

// Attributes of a folder of the walk not read yet.
constexpr int NotRead = -2;

// A folder of the walk and its attributes as read when it was examined. What
// they say does not change during one walk, so the test that takes a folder
// into the result reads them once, not once for every level above it.
struct WalkFolder {
    QString path;
    int attributes = NotRead;
};
using WalkLevel = std::vector<WalkFolder>;

// Paths at or beyond the system's limit cannot be opened, so the walk neither
// enters nor takes them.
bool withinPathLimit(const QString& path)
{
    return QFile::encodeName(path).size() < PathLimit;
}

// Looks at one folder of the level and appends its subfolders to subs.
Outcome examineFolder(UiServices& ui, WalkFolder& folder, WalkLevel& subs, VisitedFolders& visited,
                      FolderHandles& handles)
{
    const FolderHandles::Place place = handles.place(folder.path);
    const int attributes = FileAttributesAt(place.dirFd, QFile::encodeName(place.path));
    folder.attributes = attributes;
    if (attributes < 0 || !(attributes & Attribute::Folder)) // IsFolder
        return Outcome::Keep;
    if (!withinPathLimit(folder.path))
        return Outcome::Keep;
    FolderReader reader(place.dirFd, QFile::encodeName(place.path));
    if (!reader.isOpen())
        return dropsFolder(reader.error()) ? Outcome::Drop : Outcome::Keep;
    // A folder met again (through a link) is not walked twice: a link back to
    // an ancestor would otherwise repeat the tree until the path limit.
    struct stat st = {};
    if (::fstat(reader.fd(), &st) == 0 && !visited.insert({st.st_dev, st.st_ino}).second)
        return Outcome::Drop;
    ui.pumpEvents();
    if (!PassesFolderTest(folder.path, attributes))
        return Outcome::Keep;

    for (const DirectoryEntry& entry : reader.entries()) {
        if (!reader.isFolder(entry))
            continue;
        ui.pumpEvents();
        const QString name = QFile::decodeName(entry.name);
        if (HasUnsupportedChar(name) || name.contains(QLatin1Char('?')))
            continue;
        QString path = folder.path + name + QLatin1Char('/');
        if (withinPathLimit(path))
            subs.push_back({std::move(path), NotRead});
    }
    if (reader.error() != 0 && dropsFolder(reader.error()))
        return Outcome::Drop;
    handles.keep(folder.path, reader.fd());
    return Outcome::Keep;
}

// Examines every folder of the level, dropping those that cannot be listed,
// and gives their subfolders in order.
WalkLevel examineLevel(UiServices& ui, WalkLevel& level, VisitedFolders& visited,
                       FolderHandles& handles)
{
    WalkLevel subs;
    WalkLevel kept;
    kept.reserve(level.size());
    for (WalkFolder& folder : level) {
        Outcome outcome = Outcome::Keep;
        try {
            outcome = examineFolder(ui, folder, subs, visited, handles);
        } catch (const std::exception&) {
            // Any other failure ends the work on this folder, quietly.
        }
        if (outcome == Outcome::Keep)
            kept.push_back(std::move(folder));
    }
    level = std::move(kept);
    return subs;
}

// A statement of the expansion: under the button's trap it is reported and
// the expansion goes on; without one its failure passes to the caller.
template <class F> void step(StatementTrap* trap, int line, F&& statement)
{
    if (trap)
        trap->run(line, statement);
    else
        statement();
}

template <class F> bool test(StatementTrap* trap, int line, F&& condition)
{
    return trap ? trap->test(line, condition) : condition();
}

} // namespace

bool PassesFolderTest(const QString& folder, int attributes)
{
    const bool topFolder = !folder.isEmpty() && folder.count(QLatin1Char('/')) == folder.size();
    return topFolder || (attributes != HiddenSystemFolder && attributes != HiddenSystemLink);
}

void GetSubDirectories2016(UiServices& ui, QStringList& folders, bool recurse)
{
    StatementTrap trap(ui, QLatin1String(LocationTag::FolderWalk));
    // 100 to 104 (the service and the list of subfolders) cannot fail here.
    VisitedFolders visited;
    FolderHandles handles;
    // The walk goes down level by level; each level keeps the folders that
    // could be listed. A level's final pass takes the folders of all deeper
    // levels that pass the test, in their order, and the passes of the upper
    // levels would only take the same folders again (each test reads the
    // same attributes), so one pass over each deeper level gives the result
    // of them all.
    WalkLevel top;
    top.reserve(folders.size());
    for (const QString& folder : std::as_const(folders))
        top.push_back({folder, NotRead});
    WalkLevel subs = examineLevel(ui, top, visited, handles);
    folders.clear();
    for (const WalkFolder& folder : top)
        folders.append(folder.path);
    std::vector<WalkLevel> deeper;
    while (!subs.empty()) {
        if (!recurse) {
            deeper.push_back(std::move(subs)); // taken as found, not examined
            break;
        }
        WalkLevel next = examineLevel(ui, subs, visited, handles);
        deeper.push_back(std::move(subs));
        subs = std::move(next);
    }
    for (const WalkLevel& level : deeper) {
        for (const WalkFolder& sub : level) { // 152
            int attributes = sub.attributes;
            if (!trap.test(154, [&] {
                    if (attributes == NotRead)
                        attributes = FileAttributesOf(sub.path);
                    return attributes >= 0 && (attributes & Attribute::Folder) != 0;
                }))
                continue;
            trap.run(156, [&] { ui.pumpEvents(); });
            if (!trap.test(158, [&] { return PassesFolderTest(sub.path, attributes); }))
                continue;
            trap.run(160, [&] { folders.append(sub.path); });
        }
    }
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    FolderReader reader(QFile::encodeName(prefix));
    QStringList names;
    for (ListedName& name : listFiles(reader, pattern))
        names.append(std::move(name.text));
    return names;
}

void AddFolderTree(UiServices& ui, ImageListView& list, const QString& folder,
                   const QString& pattern, StatementTrap* trap)
{
    QStringList folders;
    step(trap, 110, [&] { folders = QStringList{folder + QLatin1Char('/')}; });
    step(trap, 112, [&] { GetSubDirectories2016(ui, folders, true); });
    FolderHandles handles;
    for (const QString& entry : std::as_const(folders)) { // 114, 128
        QString d;
        step(trap, 116, [&] { d = entry.chopped(1); });
        // The folder stays open while its names are tested, so each test is
        // made relative to it. Each name is tested right before it is
        // appended (126), which also drops a file gone since the listing.
        std::unique_ptr<FolderReader> reader;
        std::vector<ListedName> names;
        step(trap, 118, [&] {
            const FolderHandles::Place place = handles.place(d + QLatin1Char('/'));
            reader = std::make_unique<FolderReader>(place.dirFd, QFile::encodeName(place.path));
            if (reader->isOpen())
                handles.keep(d, reader->fd());
            names = listFiles(*reader, pattern, false);
        });
        for (const ListedName& name : names) { // 120, 128
            // Lock and temporary files of other programs.
            if (test(trap, 122, [&] { return name.text.startsWith(QLatin1Char('~')); }))
                continue;
            QString path;
            step(trap, 124, [&] { path = d + QLatin1Char('/') + name.text; });
            step(trap, 126, [&] {
                // The listing has just said what kind of entry this is; the
                // test asks whether it is still there and readable.
                if (!reader->isExistingFile(name.native, name.type))
                    return;
                // Found through the open folder, but no path could name it.
                if (!withinPathLimit(path))
                    return;
                // Only a dot-name can carry the hidden mark, so only dot-files
                // need their attributes read for the "hidden archive" test.
                if (name.text.startsWith(QLatin1Char('.')) &&
                    FileAttributesOf(path) == HiddenArchive)
                    return;
                list.append(NormalizeBackslashes(path));
            });
        }
    }
}
