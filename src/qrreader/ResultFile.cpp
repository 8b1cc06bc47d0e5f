// SPDX-License-Identifier: Apache-2.0
#include "ResultFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

const char ResultName[] = "Result.dec";

std::string Reason(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

bool WriteAllBytes(int fd, const std::string& bytes, int* error)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

} // namespace

bool WriteResultFile(const std::string& bytes, std::string* error)
{
    // A file-size limit would otherwise end the reader by a signal half-way
    // through; as an error from write() it is reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);

    char temp[] = ".Result.dec.XXXXXX";
    const int fd = ::mkostemp(temp, O_CLOEXEC);
    if (fd < 0) {
        *error = Reason("cannot create a temporary file", errno);
        return false;
    }
    int failure = 0;
    const bool written = WriteAllBytes(fd, bytes, &failure);
    if (::close(fd) != 0 && written)
        failure = errno;
    if (!written || failure != 0) {
        ::unlink(temp);
        // An older result would be taken for this image's.
        ::unlink(ResultName);
        *error = Reason("cannot write", failure);
        return false;
    }
    if (::rename(temp, ResultName) != 0) {
        const int renameError = errno;
        ::unlink(temp);
        ::unlink(ResultName);
        *error = Reason("cannot replace Result.dec", renameError);
        return false;
    }
    return true;
}
