# SPDX-License-Identifier: Apache-2.0
# Sourced by the benchmark scripts: the QR sample set they measure on. It lies
# outside the repository (default ../shared/qr-samples beside it) and is
# never read by the tests; a benchmark without it stops with this message.
# Usage: samples=$(bench_samples "${1:-}")
bench_samples() {
  dir=${1:-$(cd "$(dirname "$0")" && pwd)/../../../shared/qr-samples}
  if [ ! -f "$dir/manifest.tsv" ]; then
    echo "No QR sample set at $dir (no manifest.tsv there)." >&2
    echo "This benchmark measures on that set; give its folder as the argument." >&2
    exit 2
  fi
  (cd "$dir" && pwd)
}
