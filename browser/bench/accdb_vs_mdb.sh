#!/usr/bin/env bash
# Builds the orders table of ROWS rows (jet/bench/generate_orders) once as an
# .mdb file and once as an .accdb file, then prints the browser's figures for
# both side by side (file_format_figures).
#
#   browser/bench/accdb_vs_mdb.sh [ROWS] [WORK_FOLDER] [EMPTY_ACCDB]
#
# ROWS defaults to 1,000,000 and WORK_FOLDER to a new temporary folder, kept
# afterwards. The .accdb file starts as a copy of EMPTY_ACCDB, by default the
# empty Access 2007 file of the shared fixtures: its General sort order is the
# one the engine writes text index keys in. Uses the Release build in
# build/release (cmake --build build/release --target generate_orders file_format_figures).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
rows=${1:-1000000}
work=${2:-$(mktemp -d)}
empty=${3:-${MORVIK_FIXTURES_ROOT:-$here/../shared/fixtures}/accdb/empty2007.accdb}
build=${MORVIK_RELEASE_BUILD:-$here/build/release}

mkdir -p "$work"
rm -f "$work/orders.mdb" "$work/orders.accdb" "$work/orders_bak.mdb" "$work/orders_bak.accdb"
echo "== .mdb"
"$build/jet/bench/generate_orders" "$work/orders.mdb" "$rows"
echo "== .accdb (from $(basename "$empty"))"
"$build/jet/bench/generate_orders" "$work/orders.accdb" "$rows" "$empty"
echo "== figures"
"$build/browser/bench/file_format_figures" "$work/orders.mdb" "$work/orders.accdb"
echo "files in $work"
