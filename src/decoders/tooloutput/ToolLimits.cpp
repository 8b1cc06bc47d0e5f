// SPDX-License-Identifier: Apache-2.0
#include "ToolLimits.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

volatile sig_atomic_t g_cpuExitStatus = 1;

void OnCpuLimit(int)
{
    _exit(g_cpuExitStatus);
}

void Lower(int resource, rlim_t soft, rlim_t hard)
{
    struct rlimit now {
    };
    if (::getrlimit(resource, &now) != 0)
        return;
    if (now.rlim_max != RLIM_INFINITY && now.rlim_max < hard)
        hard = now.rlim_max;
    if (now.rlim_cur != RLIM_INFINITY && now.rlim_cur < soft)
        soft = now.rlim_cur;
    if (soft > hard)
        soft = hard;
    const struct rlimit wanted {
        soft, hard
    };
    // Best effort: a limit that cannot be set leaves the format checks.
    (void)::setrlimit(resource, &wanted);
}

} // namespace

bool AddressSanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

void ApplyToolLimits(int cpuExitStatus)
{
    g_cpuExitStatus = cpuExitStatus;
    struct sigaction action {
    };
    action.sa_handler = OnCpuLimit;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXCPU, &action, nullptr);
    // The hard limit a few seconds later kills outright, should the handler
    // not get to run.
    Lower(RLIMIT_CPU, ToolCpuSeconds, ToolCpuSeconds + 5);
    // The address sanitizer reserves terabytes of address space up front.
    if (!AddressSanitizerBuild())
        Lower(RLIMIT_AS, ToolAddressSpaceBytes, ToolAddressSpaceBytes);
}
