#include "FolderCollection.h"

#include "ErrorReport.h"
#include "FileAttributes.h"
#include "LocationTags.h"
#include "NamePattern.h"
#include "PathRoutines.h"
#include "Views.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// Folder paths this long are not entered, names this long not taken: the
// system could not open what lies beyond.
constexpr int PathLimit = PATH_MAX;

constexpr int HiddenSystemFolder = Attribute::Folder | Attribute::Hidden | Attribute::System;
constexpr int HiddenSystemLink = HiddenSystemFolder | Attribute::ReparsePoint;
constexpr int HiddenArchive = Attribute::Hidden | Attribute::Archive;

using FolderIdentity = std::pair<dev_t, ino_t>;
using VisitedFolders = std::set<FolderIdentity>;

struct FolderEntry {
    QByteArray name;
    unsigned char type;
};

// The entries of a folder without "." and "..", sorted by the bytes of their
// names so that runs are repeatable whatever order the file system keeps.
// Returns 0 or the errno of the failure; entries read before it are kept.
int readFolder(const QByteArray& folder, std::vector<FolderEntry>& entries)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        entries.push_back({QByteArray(name), entry->d_type});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return error;
}

// parent ends with "/". The entry type spares a look at the entry itself
// except for links and file systems that do not report types.
bool isFolderEntry(const QByteArray& parent, const FolderEntry& entry)
{
    if (entry.type == DT_DIR)
        return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
        return false;
    struct stat st {};
    return ::stat((parent + entry.name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool mayBeFile(const FolderEntry& entry)
{
    return entry.type == DT_REG || entry.type == DT_LNK || entry.type == DT_UNKNOWN;
}

// Access denied and vanished folders are dropped from the walk; anything
// else only ends the work on the folder.
bool dropsFolder(int error)
{
    return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
}

enum class Outcome { Keep, Drop };

// Looks at one folder of the level and appends its subfolders to subs.
Outcome examineFolder(UiServices& ui, const QString& folder, QStringList& subs,
                      VisitedFolders& visited)
{
    if (!IsFolder(folder))
        return Outcome::Keep;
    const QByteArray native = QFile::encodeName(folder);
    if (native.size() >= PathLimit)
        return Outcome::Keep;
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return dropsFolder(errno) ? Outcome::Drop : Outcome::Keep;
    // A folder met again (through a link) is not walked twice: a link back to
    // an ancestor would otherwise repeat the tree until the path limit.
    if (!visited.insert({st.st_dev, st.st_ino}).second)
        return Outcome::Drop;
    ui.pumpEvents();
    if (!PassesFolderTest(folder, FileAttributesOf(folder)))
        return Outcome::Keep;

    std::vector<FolderEntry> entries;
    const int error = readFolder(native, entries);
    for (const FolderEntry& entry : entries) {
        if (!isFolderEntry(native, entry))
            continue;
        ui.pumpEvents();
        const QString name = QFile::decodeName(entry.name);
        if (name.size() >= PathLimit || HasUnsupportedChar(name) ||
            name.contains(QLatin1Char('?')))
            continue;
        subs.append(folder + name + QLatin1Char('/'));
    }
    if (error != 0 && dropsFolder(error))
        return Outcome::Drop;
    return Outcome::Keep;
}

void walkLevel(UiServices& ui, QStringList& folders, bool recurse, VisitedFolders& visited)
{
    StatementTrap trap(ui, QLatin1String(LocationTag::FolderWalk));
    // 100 to 104 (the service and the list of subfolders) cannot fail here.
    QStringList subs;
    int i = 0;
    while (i < folders.size()) {
        Outcome outcome = Outcome::Keep;
        try {
            outcome = examineFolder(ui, folders.at(i), subs, visited);
        } catch (const std::exception&) {
            // Any other failure ends the work on this folder, quietly.
        }
        if (outcome == Outcome::Drop)
            folders.removeAt(i);
        else
            ++i;
    }
    if (recurse && !subs.isEmpty())
        walkLevel(ui, subs, true, visited);
    for (const QString& sub : std::as_const(subs)) { // 152
        if (!trap.test(154, [&] { return IsFolder(sub); }))
            continue;
        trap.run(156, [&] { ui.pumpEvents(); });
        if (!trap.test(158, [&] { return PassesFolderTest(sub, FileAttributesOf(sub)); }))
            continue;
        trap.run(160, [&] { folders.append(sub); });
    }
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
    const bool topFolder =
        !folder.isEmpty() && folder.count(QLatin1Char('/')) == folder.size();
    return topFolder || (attributes != HiddenSystemFolder && attributes != HiddenSystemLink);
}

void GetSubDirectories2016(UiServices& ui, QStringList& folders, bool recurse)
{
    VisitedFolders visited;
    walkLevel(ui, folders, recurse, visited);
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern)
{
    const QString prefix =
        folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    std::vector<FolderEntry> entries;
    readFolder(QFile::encodeName(prefix), entries);
    const NamePattern matcher(pattern);
    QStringList names;
    names.reserve(100);
    for (const FolderEntry& entry : entries) {
        if (!mayBeFile(entry))
            continue;
        const QString name = QFile::decodeName(entry.name);
        if (matcher.matches(name) && IsExistingFile(prefix + name))
            names.append(name);
    }
    names.squeeze();
    return names;
}

void AddFolderTree(UiServices& ui, ImageListView& list, const QString& folder,
                   const QString& pattern, StatementTrap* trap)
{
    QStringList folders;
    step(trap, 110, [&] { folders = QStringList{folder + QLatin1Char('/')}; });
    step(trap, 112, [&] { GetSubDirectories2016(ui, folders, true); });
    for (const QString& entry : std::as_const(folders)) { // 114, 128
        QString d;
        step(trap, 116, [&] { d = entry.chopped(1); });
        QStringList names;
        step(trap, 118, [&] { names = ListFilesInFolder(d, pattern); });
        for (const QString& name : std::as_const(names)) { // 120, 128
            // Lock and temporary files of other programs.
            if (test(trap, 122, [&] { return name.startsWith(QLatin1Char('~')); }))
                continue;
            QString path;
            step(trap, 124, [&] { path = d + QLatin1Char('/') + name; });
            step(trap, 126, [&] {
                if (!IsExistingFile(path))
                    return;
                // Only a dot-name can carry the hidden mark, so only dot-files
                // need their attributes read for the "hidden archive" test.
                if (name.startsWith(QLatin1Char('.')) && FileAttributesOf(path) == HiddenArchive)
                    return;
                list.append(NormalizeBackslashes(path));
            });
        }
    }
}
