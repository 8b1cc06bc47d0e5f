#include "InputSource.h"

#include "AppError.h"
#include "MemoryViews.h"
#include "MessageChannel.h"
#include "PathBytes.h"
#include "imagelist/FolderCollection.h"
#include "imagelist/NamePattern.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool IsFolder(const QByteArray& path)
{
    struct stat st {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

QString InputSource::patternText() const
{
    if (m_options.extensions.isEmpty())
        return QStringLiteral("any file");
    QStringList patterns;
    for (const QString& ext : m_options.extensions)
        patterns << QStringLiteral("*.") + ext;
    return QStringLiteral("no file matching ") + patterns.join(QStringLiteral(" or "));
}

InputSource::InputSource(const ScanOptions& options, UiServices& ui, MessageChannel& messages)
    : m_options(options), m_messages(messages)
{
    QList<NamePattern> patterns;
    for (const QString& ext : options.extensions)
        patterns << NamePattern(QStringLiteral("*.") + ext);

    for (const ScanOptions::Input& input : options.inputs) {
        Source source;
        if (input.isList) {
            source.listName = input.value;
            source.listFd = input.value == "-"
                                ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                                : ::open(input.value.constData(), O_RDONLY | O_CLOEXEC);
            if (source.listFd < 0) {
                messages.error(QStringLiteral("cannot read the list '%1': %2")
                                   .arg(messages.shown(input.value),
                                        QString::fromLocal8Bit(std::strerror(errno))));
                m_ready = false;
                return;
            }
            ++m_openLists;
            m_sources.push_back(std::move(source));
            continue;
        }
        const QByteArray path = AbsoluteCleanPath(input.value);
        if (!IsFolder(path)) {
            source.items << InputItem{input.value, path};
            m_counted += 1;
            m_sources.push_back(std::move(source));
            continue;
        }
        // The window's folder search, which holds names as text: a folder
        // whose own name is not UTF-8 cannot be searched that way.
        if (!IsValidUtf8(path)) {
            messages.error(QStringLiteral("cannot search '%1': its name is not valid UTF-8")
                               .arg(messages.shown(input.value)));
            ++m_failures;
            continue;
        }
        MemoryImageList found;
        try {
            AddFolderTree(ui, found, QString::fromUtf8(path), QStringLiteral("*.*"));
        } catch (const AppError& e) {
            messages.error(QStringLiteral("cannot search '%1': %2")
                               .arg(messages.shown(input.value), e.description()));
            ++m_failures;
            continue;
        }
        QByteArray givenFolder = input.value;
        while (givenFolder.endsWith('/'))
            givenFolder.chop(1);
        // What follows the folder in each file's path, from its "/" on.
        const int folderLength = path == "/" ? 0 : path.size();
        for (const QString& file : found.entries()) {
            const int slash = int(file.lastIndexOf(QLatin1Char('/')));
            const QString name = file.mid(slash + 1);
            bool wanted = patterns.isEmpty();
            for (const NamePattern& pattern : patterns)
                wanted = wanted || pattern.matches(name);
            if (!wanted)
                continue;
            const QByteArray filePath = QFile::encodeName(file);
            source.items << InputItem{givenFolder + filePath.mid(folderLength), filePath};
        }
        if (source.items.isEmpty())
            messages.error(QStringLiteral("%1 in '%2' or its subfolders")
                               .arg(patterns.isEmpty() ? QStringLiteral("no file") : patternText(),
                                    messages.shown(input.value)));
        m_counted += source.items.size();
        m_sources.push_back(std::move(source));
    }
}

InputSource::~InputSource()
{
    for (Source& source : m_sources)
        if (source.listFd >= 0)
            ::close(source.listFd);
}

qint64 InputSource::knownTotal() const
{
    return m_openLists > 0 ? -1 : m_counted;
}

bool InputSource::readListItem(Source& source, InputItem& item)
{
    const char separator = m_options.nulSeparated ? '\0' : '\n';
    for (;;) {
        const int end = m_listBuffer.indexOf(separator);
        if (end >= 0 || (m_listEnded && !m_listBuffer.isEmpty())) {
            QByteArray entry = end >= 0 ? m_listBuffer.left(end) : m_listBuffer;
            m_listBuffer.remove(0, end >= 0 ? end + 1 : m_listBuffer.size());
            if (entry.isEmpty())
                continue;
            item = InputItem{entry, AbsoluteCleanPath(entry)};
            ++m_counted;
            return true;
        }
        if (m_listEnded)
            return false;
        char chunk[65536];
        const ssize_t n = ::read(source.listFd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_messages.error(QStringLiteral("cannot read the list '%1': %2")
                                 .arg(m_messages.shown(source.listName),
                                      QString::fromLocal8Bit(std::strerror(errno))));
            ++m_failures;
        }
        if (n <= 0)
            m_listEnded = true;
        else
            m_listBuffer.append(chunk, int(n));
    }
}

bool InputSource::next(InputItem& item)
{
    while (!m_sources.empty()) {
        Source& source = m_sources.front();
        if (source.listFd >= 0) {
            if (readListItem(source, item)) {
                ++m_taken;
                return true;
            }
            ::close(source.listFd);
            source.listFd = -1;
            --m_openLists;
            m_listBuffer.clear();
            m_listEnded = false;
            m_sources.pop_front();
            continue;
        }
        if (!source.items.isEmpty()) {
            item = source.items.takeFirst();
            ++m_taken;
            return true;
        }
        m_sources.pop_front();
    }
    return false;
}
