// SPDX-License-Identifier: Apache-2.0
// Time per call of starting /bin/true and waiting for its end: through
// RunAndWait without and with a bar, and through a bare posix_spawn + waitpid.
// The three are interleaved call by call so they share the machine's state.
#include "BenchUi.h"
#include "MemoryViews.h"
#include "scanrun/RunAndWait.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// Declared so that bareSpawn can hand this process's own environment to the child, the same way
// posix_spawn expects it.
extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d)
{
    // Converts to a floating-point count, so fractions of a microsecond are kept rather than
    // truncated.
    return std::chrono::duration<double, std::micro>(d).count();
}

// Takes the vector by value, so sorting leaves the caller's vector unchanged. With an even count
// it averages the two middle values: {3, 1, 4, 2} sorts to 1 2 3 4, giving (2 + 3) / 2 = 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int bareSpawn()
{
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    pid_t pid;
    // No file actions or attributes are given, so the child inherits this process's descriptors. A
    // failed spawn gives -1, which the loop treats as a failure.
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WEXITSTATUS(status);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Defaults to 300 calls. A first argument that isn't a number gives 0 from atoi.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    BenchUi ui;
    MemoryStatusLine bar;
    std::vector<double> bare, plain, withBar;
    // Each pass times all three ways one after another, so any drift in machine load falls on all
    // of them alike.
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        if (bareSpawn() != 0)
            return 1;
        bare.push_back(microseconds(Clock::now() - start));

        start = Clock::now();
        // Any nonzero result ends the benchmark with status 1 before anything is printed.
        if (RunAndWait(ui, "/bin/true", {}, 0, nullptr, "", 0, 1) != 0)
            return 1;
        plain.push_back(microseconds(Clock::now() - start));

        start = Clock::now();
        // Differs from the call above only in the bar, its text and the last two numbers, so the
        // gap between the two medians is what the bar adds.
        if (RunAndWait(ui, "/bin/true", {}, 0, &bar, "Processing: a.png", 50, 2) != 0)
            return 1;
        withBar.push_back(microseconds(Clock::now() - start));
    }
    // Medians rather than means, so a few slow spawns don't drag the figures.
    const double b = median(bare), p = median(plain), w = median(withBar);
    std::printf("%d calls of /bin/true each, median per call\n", runs);
    std::printf("%-34s %10s %12s %16s\n", "", "us/call", "x bare", "x 100 ms pass");
    // The time in microseconds divided by 100000 is its share of 100 ms: for example, 500 us gives
    // 0.0050, that is half a percent.
    std::printf("%-34s %10.1f %12.2f %16.4f\n", "posix_spawn + waitpid", b, 1.0, b / 100000);
    std::printf("%-34s %10.1f %12.2f %16.4f\n", "RunAndWait, no bar", p, p / b, p / 100000);
    std::printf("%-34s %10.1f %12.2f %16.4f\n", "RunAndWait, with bar", w, w / b, w / 100000);
    return 0;
}
