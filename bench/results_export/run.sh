#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Times save, copy and workbook export over 10,000 result rows (or $1 rows),
# each with and without the per-cell event pump, in one run.
# Usage: bench/results_export/run.sh [rows]
set -eu
build=$("$(dirname "$0")/../build.sh" results_export_bench)
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build"/bench/results_export_bench "${1:-10000}"
