// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Another local user for tests that need one: "nobody". Only root can hand
// files to it or become it; such tests skip otherwise.
namespace OtherUser
{
constexpr uid_t Uid = 65534;
constexpr gid_t Gid = 65534;

inline bool available()
{
    return ::geteuid() == 0;
}

// Gives the path (not a link's target) to the other user.
inline bool give(const QString& path)
{
    return ::lchown(QFile::encodeName(path).constData(), Uid, Gid) == 0;
}
} // namespace OtherUser

// Runs body in a forked child and returns what it returned, or a text that
// starts with "<child" when the child did not end well. With asOrdinaryUser,
// a root test process runs the body as the other user, so that file
// permissions hold as they do for everyone else.
inline QByteArray RunInChild(const std::function<QByteArray()>& body, bool asOrdinaryUser)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "<child: no pipe>";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "<child: no fork>";
    if (pid == 0) {
        ::close(fds[0]);
        if (asOrdinaryUser && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(OtherUser::Gid) != 0 ||
             ::setuid(OtherUser::Uid) != 0))
            ::_exit(90);
        QByteArray answer;
        try {
            answer = body();
        } catch (...) {
            ::_exit(91);
        }
        for (qsizetype done = 0; done < answer.size();) {
            const ssize_t n = ::write(fds[1], answer.constData() + done, answer.size() - done);
            if (n <= 0)
                ::_exit(92);
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            answer.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child ended with status " + QByteArray::number(status) + ">";
    return answer;
}
