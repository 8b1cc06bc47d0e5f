// SPDX-License-Identifier: Apache-2.0
#include "InputSource.h"

#include "FolderWalk.h"
#include "ImageFormat.h"
#include "ImageLimits.h"
#include "MessageChannel.h"
#include "PathBytes.h"
#include "StopSignal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// stat follows links, so a link to a folder counts as a folder; a path that cannot be looked at is
// no folder.
bool IsFolder(const QByteArray& path)
{
    struct stat st {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Fills stamp only for a regular file (also behind a link), leaving it untouched otherwise; the
// time is in nanoseconds, so tv_sec 2 and tv_nsec 5 give 2000000005.
bool StampOf(const QByteArray& path, FileStamp& stamp)
{
    struct stat st {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.size = qint64(st.st_size);
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// Must be called straight after the failing call, before another call can change errno.
QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads up to size bytes, on through short reads; fewer only at the end.
ssize_t ReadUpTo(int fd, char* data, size_t size)
{
    // An interrupted read is retried; a failure returns -1 even when some bytes were already read.
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

// Waits until the list has bytes to read (or has ended); false when a stop
// signal came first. A list on a terminal or pipe may wait for ever.
bool WaitForList(int fd)
{
    // Polling in slices of 250 ms checks for a stop signal at least four times a second; a poll
    // error other than EINTR also ends the wait, leaving the read that follows to meet it.
    for (;;) {
        if (StopSignalReceived())
            return false;
        pollfd wanted{fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, 250);
        if (ready != 0 && !(ready < 0 && errno == EINTR))
            return !StopSignalReceived();
    }
}
} // namespace

bool LooksLikeImage(const QByteArray& start)
{
    // A PDF, whose pages the workers render, or an image the loaders read.
    return start.startsWith("%PDF-") ||
           ImageFormatOf(reinterpret_cast<const std::uint8_t*>(start.constData()),
                         std::size_t(start.size())) != ImageFormat::Unknown;
}

// The result runs from 1 to shards, so shards must be above 0; with 3 shards, a hash whose
// remainder is 0 gives share 1.
int ShardOfPath(const QByteArray& path, int shards)
{
    // FNV-1a, 64 bits: fixed, and spreads paths that differ in one digit.
    quint64 hash = 14695981039346656037ULL;
    // Each byte is taken unsigned, so bytes above 0x7F hash alike whether char is signed or not.
    for (const char c : path) {
        hash ^= quint64(static_cast<unsigned char>(c));
        hash *= 1099511628211ULL;
    }
    return int(hash % quint64(shards)) + 1;
}

// Inputs become sources in command-line order; a resume file or list that cannot be opened, or
// standard input that cannot be kept, clears m_ready and returns at once, adding none of the later
// inputs.
InputSource::InputSource(const ScanOptions& options, UiServices&, MessageChannel& messages)
    : m_options(options), m_messages(messages), m_list(options.nulSeparated)
{
    if (!options.resumePath.isEmpty()) {
        QString error;
        if (!m_resume.load(options.resumePath, error)) {
            messages.error(QStringLiteral("cannot read the earlier results '%1': %2")
                               .arg(messages.shown(options.resumePath), error));
            m_ready = false;
            return;
        }
    }
    for (const ScanOptions::Input& input : options.inputs) {
        if (input.isList) {
            Source source;
            source.listName = input.value;
            // Standard input is duplicated to a descriptor of 3 or more, so closing the list later
            // never closes descriptor 0 itself, and close-on-exec keeps it from child processes.
            source.listFd = input.value == "-"
                                ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                                : ::open(input.value.constData(), O_RDONLY | O_CLOEXEC);
            if (source.listFd < 0) {
                messages.error(QStringLiteral("cannot read the list '%1': %2")
                                   .arg(messages.shown(input.value), SystemError()));
                m_ready = false;
                return;
            }
            // True means the source was used up (an image kept, or an error said); false means its
            // first bytes read as a list, which then stays in listStart.
            if (input.mayBeImage && addStandardInput(source)) {
                if (!m_ready)
                    return;
                continue;
            }
            // While any list is still open, knownTotal() gives -1.
            ++m_openLists;
            m_sources.push_back(std::move(source));
            continue;
        }
        if (IsFolder(AbsoluteCleanPath(input.value))) {
            addFolder(input);
            continue;
        }
        // Anything that is no folder, even a path that does not exist, becomes one item; wanted()
        // passes it on, so it shows in the results as not found.
        Source source;
        source.items << InputItem{input.value, AbsoluteCleanPath(input.value)};
        m_counted += 1;
        m_sources.push_back(std::move(source));
    }
    // Said once, after every folder was walked, with their hidden entries summed.
    if (m_hiddenLeftOut > 0)
        messages.note(QStringLiteral("left out %1 hidden %2 (dot-names); scan them without "
                                     "--no-hidden")
                          .arg(m_hiddenLeftOut)
                          .arg(m_hiddenLeftOut == 1 ? QStringLiteral("file or folder")
                                                    : QStringLiteral("files or folders")));
}

// Standard input holding an image (as zbarimg reads "-") rather than a list:
// its bytes go to a file in memory that the workers open by name.
bool InputSource::addStandardInput(Source& source)
{
    // Up to 16 bytes decide between an image and a list; a shorter input gives fewer.
    char start[16];
    const ssize_t n = ReadUpTo(source.listFd, start, sizeof start);
    if (n < 0) {
        m_messages.error(QStringLiteral("cannot read standard input: %1").arg(SystemError()));
        m_ready = false;
        return true;
    }
    // Kept so that, when the input is a list after all, readListItem hands these bytes to m_list
    // first and none is lost.
    source.listStart = QByteArray(start, int(n));
    if (!LooksLikeImage(source.listStart))
        return false;
    // An anonymous file in memory, closed on exec; the bytes read so far are written first so it
    // holds the whole stream.
    const int fd = ::memfd_create("quelmora-scan-stdin", MFD_CLOEXEC);
    bool ok = fd >= 0 && ::write(fd, start, size_t(n)) == n;
    qint64 total = n;
    char chunk[1 << 16];
    while (ok) {
        const ssize_t got = ::read(source.listFd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is the end of the stream and leaves ok true; a failure other than
        // EINTR makes it false.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // An image file larger than this is refused unread anyway; an endless
        // stream must not fill the memory first.
        total += got;
        if (total > MaxImageFileBytes) {
            m_messages.error(QStringLiteral("the image on standard input is larger than %1 MiB, "
                                            "the most an image file may be")
                                 .arg(MaxImageFileBytes >> 20));
            ::close(source.listFd);
            ::close(fd);
            m_ready = false;
            return true;
        }
        ok = ::write(fd, chunk, size_t(got)) == got;
    }
    ::close(source.listFd);
    if (!ok) {
        m_messages.error(
            QStringLiteral("cannot keep the image from standard input: %1").arg(SystemError()));
        if (fd >= 0)
            ::close(fd);
        m_ready = false;
        return true;
    }
    // Held open until the destructor, since the /proc name opens the file only while this
    // descriptor lives.
    m_stdinImageFd = fd;
    // With process 4100 and descriptor 5 this gives "/proc/4100/fd/5".
    m_stdinImage = "/proc/" + QByteArray::number(::getpid()) + "/fd/" + QByteArray::number(fd);
    Source image;
    // Given as "-", which is also what wanted() hashes for the share, since the /proc name changes
    // from run to run.
    image.items << InputItem{"-", m_stdinImage};
    m_counted += 1;
    m_sources.push_back(std::move(image));
    return true;
}

void InputSource::addFolder(const ScanOptions::Input& input)
{
    FolderWalkRules rules;
    rules.extensions = m_options.extensions;
    rules.noHidden = m_options.noHidden;
    rules.maxDepth = m_options.maxDepth;
    rules.follow = m_options.follow;
    rules.excludes = m_options.excludes;
    const FolderWalkResult found = WalkFolder(input.value, rules);
    // Each part that could not be searched counts as a failure, while the files the walk did find
    // are still kept.
    for (const QByteArray& failure : found.failures) {
        m_messages.error(QStringLiteral("cannot search %1").arg(m_messages.shown(failure)));
        ++m_failures;
    }
    m_hiddenLeftOut += found.hiddenLeftOut;
    // An empty folder adds no source and is no failure; only saidNothingFound() records it.
    if (found.files.isEmpty()) {
        const QString extensions = m_options.extensions.isEmpty()
                                       ? QStringLiteral("any")
                                       : m_options.extensions.join(QStringLiteral(", "));
        m_messages.error(QStringLiteral("no image files found in '%1' (extensions: %2)")
                             .arg(m_messages.shown(input.value), extensions));
        m_saidNothingFound = true;
        return;
    }
    // The cleaned absolute folder, once; each file adds its own part.
    QByteArray top = input.value;
    // Trailing slashes go, but "/" stays whole: "pics//" becomes "pics".
    while (top.size() > 1 && top.endsWith('/'))
        top.chop(1);
    const QByteArray absolute = AbsoluteCleanPath(top);
    Source source;
    for (const QByteArray& file : found.files) {
        // With top "pics", absolute "/home/u/pics" and file "pics/sub/a.png", rest is
        // "/sub/a.png", giving "/home/u/pics/sub/a.png"; with top "/", rest is the whole file name
        // and the empty prefix keeps "//" from forming.
        const QByteArray rest = file.mid(top == "/" ? 0 : top.size()); // "/sub/name"
        source.items << InputItem{file, (absolute == "/" ? QByteArray() : absolute) + rest};
    }
    m_counted += source.items.size();
    m_sources.push_back(std::move(source));
}

InputSource::~InputSource()
{
    // Lists already finished were closed by nextUnfiltered and hold -1.
    for (Source& source : m_sources)
        if (source.listFd >= 0)
            ::close(source.listFd);
    if (m_stdinImageFd >= 0)
        ::close(m_stdinImageFd);
}

qint64 InputSource::knownTotal() const
{
    // Shards and resume drop items only as they are taken, so the count up front would overstate
    // what is scanned.
    return m_openLists > 0 || filtered() ? -1 : m_counted;
}

bool InputSource::readListItem(Source& source, InputItem& item)
{
    // Bytes read while telling an image from a list are fed first, once.
    if (!source.listStart.isEmpty()) {
        m_list.add(source.listStart.constData(), source.listStart.size());
        source.listStart.clear();
    }
    for (;;) {
        QByteArray entry;
        switch (m_list.take(entry)) {
        case ListLines::Take::Entry:
            item = InputItem{entry, AbsoluteCleanPath(entry)};
            // Entries of a list are counted as they come, so m_counted grows while it is read.
            ++m_counted;
            return true;
        // The refused line counts as a failure and the list goes on.
        case ListLines::Take::HasNul:
            m_messages.error(QStringLiteral("the list '%1': line %2 holds a NUL byte, which no "
                                            "path holds; it is passed over (-0 reads lists "
                                            "separated by NULs)")
                                 .arg(m_messages.shown(source.listName))
                                 .arg(m_list.line()));
            ++m_failures;
            continue;
        case ListLines::Take::TooLong:
            m_messages.error(
                QStringLiteral("the list '%1': %2 %3 is longer than a path can be "
                               "(%4 bytes); the rest of the list is not read")
                    .arg(m_messages.shown(source.listName),
                         m_options.nulSeparated ? QStringLiteral("entry") : QStringLiteral("line"))
                    .arg(m_list.line())
                    .arg(ListLines::MaxEntry));
            ++m_failures;
            // The list is cut; nextUnfiltered then closes it.
            return false;
        case ListLines::Take::Done:
            return false;
        case ListLines::Take::More:
            break;
        }
        // A stop signal ends the list; the run then ends as interrupted.
        if (!WaitForList(source.listFd))
            return false;
        char chunk[65536];
        const ssize_t n = ::read(source.listFd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error is said, then handled as the end, so the bytes held still give their last
        // entry.
        if (n < 0) {
            m_messages.error(QStringLiteral("cannot read the list '%1': %2")
                                 .arg(m_messages.shown(source.listName), SystemError()));
            ++m_failures;
        }
        if (n <= 0)
            m_list.end();
        else
            m_list.add(chunk, n);
    }
}

bool InputSource::nextUnfiltered(InputItem& item)
{
    while (!m_sources.empty()) {
        Source& source = m_sources.front();
        if (source.listFd >= 0) {
            if (readListItem(source, item))
                return true;
            ::close(source.listFd);
            source.listFd = -1;
            --m_openLists;
            m_list = ListLines(m_options.nulSeparated);
            m_sources.pop_front();
            continue;
        }
        // Sources are used up from the front, keeping command-line order.
        if (!source.items.isEmpty()) {
            item = source.items.takeFirst();
            return true;
        }
        m_sources.pop_front();
    }
    return false;
}

bool InputSource::wanted(const InputItem& item)
{
    // By the cleaned absolute path: "./a.png", "a.png" and "../here/a.png"
    // are one image, in whichever folder the run starts.
    const bool fromStandardInput = !m_stdinImage.isEmpty() && item.path == m_stdinImage;
    // Shards come first, so images of other shares are never looked at.
    if (m_options.shards > 0 && ShardOfPath(fromStandardInput ? item.given : item.path,
                                            m_options.shards) != m_options.shard)
        return false;
    FileStamp stamp;
    // No stamp: a missing or non-regular file is still passed on, to show in the results as such.
    if (!StampOf(item.path, stamp))
        return true;
    // Matched by the path as given together with the file's size and modification time.
    if (m_resume.size() > 0 && m_resume.contains(item.given, stamp.size, stamp.mtimeNs)) {
        ++m_resumed;
        return false;
    }
    // Held for takeStamp() and tookRegularFile().
    m_stamps.insert(item.path, stamp);
    return true;
}

bool InputSource::next(InputItem& item)
{
    // Only wanted images count as taken.
    while (nextUnfiltered(item)) {
        if (wanted(item)) {
            ++m_taken;
            return true;
        }
    }
    return false;
}

// A held stamp is handed out once and removed; a path without one, or asked for again, is looked
// at anew.
bool InputSource::takeStamp(const QByteArray& path, FileStamp& stamp)
{
    const auto it = m_stamps.constFind(path);
    if (it == m_stamps.constEnd())
        return StampOf(path, stamp);
    stamp = *it;
    m_stamps.erase(it);
    return true;
}
