#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the folder-collection benchmark and runs it once: AddFolderTree into
# the main window's image list against `find TREE -type f` over the same
# generated tree (20,000 files, 2,000 folders, 4 levels), with the event pumps
# and the peak memory.
# With --deep it walks chains of folders of the given depths instead (the
# walk's cost must grow in step with the number of folders), writing the
# walk's output to OUTDIR for comparing two builds.
# Usage: bench/folder_collection/run.sh [TREE] [ROUNDS]
#        bench/folder_collection/run.sh --deep 100,500,1000,2000 [OUTDIR]
set -eu
build=$("$(dirname "$0")/../build.sh" folder_collection_bench)
exec "$build"/bench/folder_collection_bench "$@"
