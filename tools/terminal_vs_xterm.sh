#!/usr/bin/env bash
# Times the terminal's back end and xterm absorbing the same floods in one run on this machine:
# `cat` of 100 MB of mixed lines and of 3 million short lines, at 200x60 and at 40x60 cells. The
# terminal's figures come from the toolkit's benchmarks (bench/gui/terminal_flood_bench.cpp, in
# the given build folder), which write the floods into a folder this script then shows to xterm.
#
# xterm is not a dependency of the program: the script installs Debian's package when it runs as
# root and it is missing, and skips xterm's half otherwise. Without a display it runs under
# xvfb-run. Usage: tools/terminal_vs_xterm.sh [build folder]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${VELLUMARK_UNDER_XVFB:-}" ]; then
  exec env VELLUMARK_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$build"
fi

floods=$(mktemp -d)
trap 'rm -rf "$floods"' EXIT

echo "load before: $(uptime)"
VELLUMARK_FLOOD_DIR="$floods" "$build/gui_benchmarks" --benchmark_filter=BM_TerminalAbsorbs

if ! command -v xterm >/dev/null && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "installing xterm for this comparison"
  { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xterm ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends xterm; }; } >/dev/null 2>&1 || true
fi
if ! command -v xterm >/dev/null; then
  echo "xterm: not installed, its figures skipped"
  exit 0
fi

seconds_of() {  # geometry, file
  local start end
  start=$(date +%s.%N)
  xterm -geometry "$1" -e cat "$2" 2>/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

for file in mixed-100MB.txt seq-3M.txt; do
  for geometry in 200x60 40x60; do
    echo "xterm $file $geometry: $(seconds_of "$geometry" "$floods/$file") s"
  done
done
echo "load after: $(uptime)"
