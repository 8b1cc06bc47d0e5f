#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Names every C++ source under src/, include/, tests/, fuzz/ and bench/ that
# clang-format (with the repository's .clang-format) would change, and exits
# 1 when there is one; nothing is rewritten. To fix a file:
#   clang-format-14 -i FILE
# The formatter is Debian 12's clang-format-14, which scripts/install-deps.sh
# installs: other versions lay out some constructs differently, so the check
# is pinned to it. CLANG_FORMAT names another binary.
# Usage: scripts/check-format.sh [ROOT]   (ROOT: the tree, default this one)
set -eu
root=${1:-"$(dirname "$0")/.."}
cd "$root"
formatter=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "check-format.sh: $formatter is missing (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

list=$(mktemp)
report=$(mktemp)
trap 'rm -f "$list" "$report"' EXIT
# The files git knows or would add (a new file counts before its commit);
# a plain copy of the tree without .git is searched instead.
folders="src include tests fuzz bench"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  # shellcheck disable=SC2086 # the folders are separate arguments
  git ls-files -z --cached --others --exclude-standard -- $folders |
    grep -z -E '\.(cpp|cc|h|hpp)$' >"$list" || true
else
  for folder in $folders; do
    [ -d "$folder" ] || continue
    find "$folder" -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp' \) \
      -print0
  done >"$list"
fi
[ -s "$list" ] || { echo "check-format.sh: no C++ sources found under $folders" >&2; exit 2; }

# One file at a time would start hundreds of processes; one run over all
# names each deviating file by its first line that would change.
status=0
xargs -0 "$formatter" --dry-run --Werror <"$list" 2>"$report" || status=$?
[ "$status" -eq 0 ] && exit 0
deviating=$(sed -n 's/:[0-9]*:[0-9]*: error: code should be clang-formatted.*//p' "$report" |
  sort -u)
if [ -z "$deviating" ]; then
  # Not a formatting finding (a broken .clang-format, an unreadable file).
  cat "$report" >&2
  exit 2
fi
count=$(printf '%s\n' "$deviating" | wc -l)
echo "$count file(s) differ from .clang-format ($formatter); fix with $formatter -i:" >&2
printf '%s\n' "$deviating" >&2
exit 1
