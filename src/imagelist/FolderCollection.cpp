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
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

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

// One open folder: its entries, and tests of its entries made relative to it,
// which spares the system a walk down the whole path for every file.
class FolderReader
{
public:
    explicit FolderReader(const QByteArray& path)
        : m_dir(::opendir(path.constData())), m_error(m_dir ? 0 : errno)
    {
    }
    ~FolderReader()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    // errno of the failure to open or to read the folder; 0 when none.
    int error() const { return m_error; }
    int fd() const { return ::dirfd(m_dir); }

    // The entries without "." and "..", sorted by the bytes of their names so
    // that runs are repeatable whatever order the file system keeps.
    std::vector<FolderEntry> entries()
    {
        std::vector<FolderEntry> result;
        if (!m_dir)
            return result;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(m_dir);
            if (!entry) {
                m_error = errno;
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            result.push_back({QByteArray(name), entry->d_type});
        }
        std::sort(result.begin(), result.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        return result;
    }

    // IsExistingFile of an entry: a regular file that could be opened for
    // reading. The entry type, when the listing gave one, spares a look.
    bool isExistingFile(const QByteArray& name, unsigned char type = DT_UNKNOWN) const
    {
        if (!m_dir || (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN))
            return false;
        struct stat st {
        };
        if (type != DT_REG &&
            (::fstatat(fd(), name.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode)))
            return false;
        return ::faccessat(fd(), name.constData(), R_OK, 0) == 0;
    }

    bool isFolder(const FolderEntry& entry) const
    {
        if (entry.type == DT_DIR)
            return true;
        if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
            return false;
        struct stat st {
        };
        return ::fstatat(fd(), entry.name.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }

private:
    DIR* m_dir;
    int m_error;
};

// A name of the listing: its text and the bytes that name it in the folder.
struct ListedName {
    QString text;
    QByteArray native;
};

// The files of an open folder that match the pattern and exist. A name whose
// bytes are not valid UTF-8 has no text that names it, so it is left out.
std::vector<ListedName> listFiles(FolderReader& reader, const QString& pattern)
{
    std::vector<ListedName> names;
    names.reserve(100);
    const NamePattern matcher(pattern);
    for (FolderEntry& entry : reader.entries()) {
        if (entry.type != DT_REG && entry.type != DT_LNK && entry.type != DT_UNKNOWN)
            continue;
        QString text = QFile::decodeName(entry.name);
        if (!matcher.matches(text) || QFile::encodeName(text) != entry.name ||
            !reader.isExistingFile(entry.name, entry.type))
            continue;
        names.push_back({std::move(text), std::move(entry.name)});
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

// Looks at one folder of the level and appends its subfolders to subs.
Outcome examineFolder(UiServices& ui, const QString& folder, QStringList& subs,
                      VisitedFolders& visited)
{
    const int attributes = FileAttributesOf(folder);
    if (attributes < 0 || !(attributes & Attribute::Folder)) // IsFolder
        return Outcome::Keep;
    const QByteArray native = QFile::encodeName(folder);
    if (native.size() >= PathLimit)
        return Outcome::Keep;
    FolderReader reader(native);
    if (!reader.isOpen())
        return dropsFolder(reader.error()) ? Outcome::Drop : Outcome::Keep;
    // A folder met again (through a link) is not walked twice: a link back to
    // an ancestor would otherwise repeat the tree until the path limit.
    struct stat st {
    };
    if (::fstat(reader.fd(), &st) == 0 && !visited.insert({st.st_dev, st.st_ino}).second)
        return Outcome::Drop;
    ui.pumpEvents();
    if (!PassesFolderTest(folder, attributes))
        return Outcome::Keep;

    for (const FolderEntry& entry : reader.entries()) {
        if (!reader.isFolder(entry))
            continue;
        ui.pumpEvents();
        const QString name = QFile::decodeName(entry.name);
        if (name.size() >= PathLimit || HasUnsupportedChar(name) || name.contains(QLatin1Char('?')))
            continue;
        subs.append(folder + name + QLatin1Char('/'));
    }
    if (reader.error() != 0 && dropsFolder(reader.error()))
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
        int attributes = -1;
        if (!trap.test(154, [&] {
                attributes = FileAttributesOf(sub);
                return attributes >= 0 && (attributes & Attribute::Folder) != 0;
            }))
            continue;
        trap.run(156, [&] { ui.pumpEvents(); });
        if (!trap.test(158, [&] { return PassesFolderTest(sub, attributes); }))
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
    const bool topFolder = !folder.isEmpty() && folder.count(QLatin1Char('/')) == folder.size();
    return topFolder || (attributes != HiddenSystemFolder && attributes != HiddenSystemLink);
}

void GetSubDirectories2016(UiServices& ui, QStringList& folders, bool recurse)
{
    VisitedFolders visited;
    walkLevel(ui, folders, recurse, visited);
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
    for (const QString& entry : std::as_const(folders)) { // 114, 128
        QString d;
        step(trap, 116, [&] { d = entry.chopped(1); });
        // The folder stays open while its names are tested, so each test is
        // made relative to it. The names are still tested afresh: a file may
        // go between listing and testing.
        std::unique_ptr<FolderReader> reader;
        std::vector<ListedName> names;
        step(trap, 118, [&] {
            reader = std::make_unique<FolderReader>(QFile::encodeName(d + QLatin1Char('/')));
            names = listFiles(*reader, pattern);
        });
        for (const ListedName& name : names) { // 120, 128
            // Lock and temporary files of other programs.
            if (test(trap, 122, [&] { return name.text.startsWith(QLatin1Char('~')); }))
                continue;
            QString path;
            step(trap, 124, [&] { path = d + QLatin1Char('/') + name.text; });
            step(trap, 126, [&] {
                if (!reader->isExistingFile(name.native))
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
