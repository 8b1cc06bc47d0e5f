#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Configures and builds into ./build; the program folder is build/program.
# Extra arguments go to the configure step, e.g. -DQUELMORA_BUILD_TESTS=OFF.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j"$(nproc)"
