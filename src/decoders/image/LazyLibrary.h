// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <dlfcn.h>

// The format libraries are opened when an image of theirs comes, not at
// every start of a tool: most runs of the reader see one PNG, and loading
// libjpeg, giflib and libwebp (with what they bring) cost more than reading it.

// Opens the library once per process and keeps it: nullptr when it is missing.
inline void* OpenLibrary(const char* soname)
{
    return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

// Looks `name` up into `function`; false when the library lacks it.
template <typename Function> bool ResolveInto(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}
