#!/usr/bin/env bash
# Starts the program under a virtual X server, takes a screenshot of the whole
# screen and saves it as PNG, so a maintainer can look at what a user would see
# (Chinese glyphs, the layout of the main window).
#   bash scripts/screenshot.sh [OUTPUT.png]   (default: build/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshot.png}
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVIK_TESTS=OFF >/dev/null
cmake --build build/release --target morvik >/dev/null
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
  ./build/release/shell/morvik & pid=$!
  sleep 3
  import -window root "$0"
  kill $pid
' "$out"
echo "$out"
