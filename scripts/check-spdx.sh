#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Names every tracked source file (C++, Python, shell, CMake, JavaScript)
# whose first lines carry no SPDX licence identifier; exits 1 when there is one.
set -eu
cd "$(dirname "$0")/.."
missing=$(git ls-files -- '*.cpp' '*.h' '*.h.in' '*.py' '*.sh' '*.cmake' '*CMakeLists.txt' '*.mjs' |
  while IFS= read -r f; do
    head -n 3 "$f" | grep -q 'SPDX-License-Identifier:' || printf '%s\n' "$f"
  done)
[ -z "$missing" ] && exit 0
echo "No SPDX-License-Identifier line in:" >&2
printf '%s\n' "$missing" >&2
exit 1
