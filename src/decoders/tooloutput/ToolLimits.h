// SPDX-License-Identifier: Apache-2.0
#pragma once

// A backstop for the one-image tools, behind the size checks of every image
// format: caps the process's address space and CPU time, so that no file can
// hold a tool for minutes or take the machine's memory. Past the CPU limit
// the process ends at once with `cpuExitStatus` (what it writes is then
// incomplete, and it writes nothing of its own). Limits already lower stay.
void ApplyToolLimits(int cpuExitStatus);

constexpr long ToolCpuSeconds = 60;
constexpr long long ToolAddressSpaceBytes = 3LL * 1024 * 1024 * 1024;

// True in a build with AddressSanitizer, which reserves terabytes of address
// space up front: an address-space limit would stop such a process at once.
bool AddressSanitizerBuild();
