// SPDX-License-Identifier: Apache-2.0
#include "TerminalLine.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Redrawing a line needs a terminal and a TERM that is set, not empty and not "dumb".
bool CanRedrawLine(int fd)
{
    if (::isatty(fd) != 1)
        return false;
    const char* term = std::getenv("TERM");
    return term && *term && std::strcmp(term, "dumb") != 0;
}

// Both must be terminals, and the same one: their device numbers must match, as standard output
// and standard error of one interactive shell do.
bool SameTerminal(int first, int second)
{
    struct stat a {
    };
    struct stat b {
    };
    return ::isatty(first) == 1 && ::isatty(second) == 1 && ::fstat(first, &a) == 0 &&
           ::fstat(second, &b) == 0 && a.st_rdev == b.st_rdev;
}
