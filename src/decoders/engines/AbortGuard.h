// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

// Runs `attempt` so that a failed assertion or an abort() inside it ends the
// attempt instead of the process: returns false then, true when it returned.
// zxing-cpp 1.4 as Debian builds it keeps its assertions, and some damaged
// images break them; for a reader such an image holds nothing it can read.
//
// The attempt's frames are left, not unwound: what they allocated stays
// allocated and their locks stay held. Keep it to code that takes no locks,
// such as zxing-cpp's readers; the memory is the price of one bad image.
// The failed assertion prints nothing. Safe to call from several threads.
bool RunAbortable(const std::function<void()>& attempt);

// Keeps the SIGABRT handler RunAbortable needs installed for the scope's
// life, so that many attempts in a row (one image's) install it once instead
// of each. Outside attempts an abort() still does what it did without it.
class AbortableAttempts
{
public:
    AbortableAttempts();
    ~AbortableAttempts();
    AbortableAttempts(const AbortableAttempts&) = delete;
    AbortableAttempts& operator=(const AbortableAttempts&) = delete;
};
