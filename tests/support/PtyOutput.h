// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

// All a pseudo-terminal's master side holds now, without waiting; closes it.
inline QByteArray DrainPty(int master)
{
    QByteArray shown;
    char buffer[4096];
    ssize_t n;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        shown.append(buffer, int(n));
    ::close(master);
    return shown;
}
