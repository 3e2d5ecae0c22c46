#!/usr/bin/env bash
# Installs what is missing, builds Morvik and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVIK_TESTS=OFF >/dev/null
cmake --build build/release --target morvik jettool >/dev/null
# The demonstration database (customers, products, orders), made from
# nothing by the engine when it is missing.
demo="$HOME/Morvik/示例数据库.mdb"
if [ ! -e "$demo" ]; then
  ./build/release/jet/jettool demo "$demo" >/dev/null || echo "示例数据库未能建立 (the demo database could not be made)" >&2
fi
exec ./build/release/shell/morvik "$@"
