#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs what is needed, builds the program only (no tests), and starts it.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DQUELMORA_BUILD_TESTS=OFF
exec build/program/quelmora
