/*
 * Answers each image by running external programs and collecting what they produce. Run spawns one
 * program with posix_spawn, captures its standard output (and, when asked, its standard error)
 * through close-on-exec pipes, waits for it and turns the wait status into an exit code.
 * ScanWithZbar passes the barcode tool's status and output on as they are. ReadWithReader runs the
 * QR reader from this program's own folder inside a fresh temporary folder, reads the result file
 * left there, and then removes both the file and the folder.
 */
#include "ImageDecoders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
struct Finished {
    // Stays -1 when a pipe or the spawn fails, since a status is set only after a successful wait.
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return bytes;
}

// Runs a program with its standard output captured (and its errors when
// err is wanted), in folder when not empty.
Finished Run(const std::vector<std::string>& argv, const std::string& folder, bool wantErrors)
{
    Finished done;
    int out[2];
    int err[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of the child, except where the dup2 actions place them on
    // its standard output and error.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return done;
    if (wantErrors && ::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]), ::close(out[1]);
        return done;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (wantErrors)
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // args[0] is used as a path as it stands; posix_spawn does not search PATH.
    const int started = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (wantErrors)
        ::close(err[1]);
    if (started == 0) {
        done.out = ReadAll(out[0]);
        if (wantErrors)
            done.err = ReadAll(err[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A death by signal maps above 128: a child killed by SIGKILL (9) reports 137.
        done.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(out[0]);
    if (wantErrors)
        ::close(err[0]);
    return done;
}

std::string ProgramFolder()
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // When the link cannot be read, "." is used.
    if (n <= 0)
        return ".";
    std::string path(self, size_t(n));
    // Cuts at the last slash, so /a/b/worker gives /a/b.
    return path.substr(0, path.rfind('/'));
}
} // namespace

namespace decoders
{
ZbarAnswer ScanWithZbar(const std::string& path)
{
    const Finished done =
        Run({QUELMORA_ZBARIMG, "--nodbus", "-Sqrcode.binary", path}, std::string(), false);
    return {done.status, done.out};
}

ReaderAnswer ReadWithReader(const std::string& path)
{
    char folder[] = "/tmp/quelmora-reader-XXXXXX";
    if (!::mkdtemp(folder))
        return {5, std::string(), "cannot create a working folder"};
    const std::string result = std::string(folder) + "/Result.dec";
    const Finished done =
        Run({ProgramFolder() + "/QRCode", "type=decode", "output=" + path}, folder, true);
    ReaderAnswer answer{done.status, std::string(), done.err};
    const int fd = ::open(result.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // The result is read only on status 0, but the file is removed whatever the status, so
        // that rmdir can delete the folder.
        if (done.status == 0)
            answer.text = ReadAll(fd);
        ::close(fd);
        ::unlink(result.c_str());
    }
    ::rmdir(folder);
    return answer;
}
} // namespace decoders
