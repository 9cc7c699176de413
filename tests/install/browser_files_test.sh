#!/usr/bin/env bash
# browser_files_test.sh SOURCE_DIR
#
# A tree configured without the viewer's npm packages: the configure step
# warns, naming each missing file and `npm ci`; `cmake --install` stops at
# once with the same advice and installs nothing.
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavri-browser-files.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cmake -S "$source_dir" -B "$scratch/build" -DTAVRI_NODE_MODULES="$scratch/none" \
  >"$scratch/configure.log" 2>&1 || fail "configure failed: $(cat "$scratch/configure.log")"
for f in three/build/three.module.js world-atlas/land-110m.json world-atlas/LICENSE; do
  grep -qF "$scratch/none/$f" "$scratch/configure.log" ||
    fail "configure does not name $f: $(cat "$scratch/configure.log")"
done
grep -qF 'Run `npm ci`' "$scratch/configure.log" || fail "configure does not say how to get them"
echo "ok: configure names the missing browser files and npm ci"

status=0
cmake --install "$scratch/build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "cmake --install succeeded without the browser files"
grep -qF 'Run `npm ci`' "$scratch/install.log" || fail "the install does not say why: $(cat "$scratch/install.log")"
[ ! -e "$scratch/prefix" ] || fail "the failed install left files: $(find "$scratch/prefix" | head)"
echo "ok: cmake --install stops with the advice and installs nothing"
