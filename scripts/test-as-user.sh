#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs scripts/run-tests.sh as an ordinary user, in a copy of this tree in
# that user's home (mode 0700, as Debian 12 makes home folders): the suite as
# a contributor meets it. Run as root, after scripts/run-tests.sh has
# installed the packages. The user is $QUELMORA_TEST_USER, else
# "quelmora-test", made with useradd when missing. The copy is the commit
# checked out plus what the working tree changes or adds; it replaces the
# copy of an earlier run.
set -eu
cd "$(dirname "$0")/.."
source=$(pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "test-as-user.sh: run it as root (it hands a user a copy of the tree);" \
    "as an ordinary user, run scripts/run-tests.sh" >&2
  exit 2
fi
user=${QUELMORA_TEST_USER:-quelmora-test}
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/sh "$user"
fi
if [ "$(id -u "$user")" -eq 0 ]; then
  echo "test-as-user.sh: $user is root; name an ordinary user in QUELMORA_TEST_USER" >&2
  exit 2
fi
home=$(getent passwd "$user" | cut -d: -f6)
group=$(id -gn "$user")
mkdir -p "$home"
chown "$user:$group" "$home"
chmod 0700 "$home"
tree=$home/quelmora
rm -rf "$tree"
if git rev-parse --git-dir >/dev/null 2>&1; then
  git clone --quiet --no-checkout "$source" "$tree"
  # HEAD may be on no branch (as in CI): fetched by itself.
  git -C "$tree" fetch --quiet "$source" HEAD
  git -C "$tree" checkout --quiet --detach FETCH_HEAD
  git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$tree"
else
  mkdir "$tree"
  tar --exclude='./build*' -cf - . | tar -xf - -C "$tree"
fi
chown -R "$user:$group" "$tree"
echo "test-as-user.sh: the suite as $user in $tree"
exec runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
  PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 CI="${CI:-}" \
  sh -c 'cd "$1" && exec scripts/run-tests.sh' sh "$tree"
