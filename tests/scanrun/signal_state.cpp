// SPDX-License-Identifier: Apache-2.0
// Started by the tool runner in place of a decoder: checks the signal state
// it was started with, before anything of its own could change it. A shell
// cannot do this reliably, since it blocks signals around its own waits.
// Usage: signal_state blocked|ignored. Exits 0 when no signal is blocked
// (or none of 1-31 ignored), 1 naming the first that is, 2 on a wrong call.

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    sigset_t blocked;
    if (argc != 2 || sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0)
        return 2;
    if (std::strcmp(argv[1], "blocked") == 0) {
        for (int number = 1; number < NSIG; ++number) {
            if (sigismember(&blocked, number) == 1) {
                std::fprintf(stderr, "signal %d blocked\n", number);
                return 1;
            }
        }
        return 0;
    }
    if (std::strcmp(argv[1], "ignored") == 0) {
        // glibc keeps its internal signals 32 and 33 for itself.
        for (int number = 1; number < 32; ++number) {
            struct sigaction action;
            if (sigaction(number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
                std::fprintf(stderr, "signal %d ignored\n", number);
                return 1;
            }
        }
        return 0;
    }
    return 2;
}
