# installed_tree.sh - checks of an installed tavri tree, sourced by the
# install and package tests.  MAJOR, the SONAME's number, is the version's
# first.  Needs SOURCE_DIR, BUILD_DIR, VERSION, SCRATCH
# LIBDIR and DOCDIR (the install's library and documentation folders under
# the prefix, e.g. lib/x86_64-linux-gnu and share/doc/tavri-run; from
# CMake) and EXTRA_FLAGS (compiler flags the example plug-in needs, e.g. the
# sanitizers of a sanitizer build) set by the caller; PATH_CHECK=0 skips
# the search for source and build paths in the binaries (a sanitizer
# build's diagnostics keep the source file names, which no prefix map
# reaches; its programs still run with the source tree hidden).

export MAJOR=${VERSION%%.*}
: "${LIBDIR:?LIBDIR must name the library folder under the prefix}"
: "${DOCDIR:?DOCDIR must name the documentation folder under the prefix}"
export LIBDIR DOCDIR

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files every installed tree has (the page and the documents besides).
expected_files() { # expected_files <man page name>
  cat <<LIST
bin/tavri-run
include/tavri/tavri.h
include/tavri/tavri_host.h
${LIBDIR}/cmake/tavri/tavriConfig.cmake
${LIBDIR}/cmake/tavri/tavriConfigVersion.cmake
${LIBDIR}/cmake/tavri/tavriTargets.cmake
${LIBDIR}/libtavri.so.${VERSION}
${LIBDIR}/pkgconfig/tavri.pc
${LIBDIR}/tavri/plugins/tavri_vendra.so
${DOCDIR}/README.md
${DOCDIR}/THIRD-PARTY.md
${DOCDIR}/licenses/LICENSE.CLI11
${DOCDIR}/licenses/LICENSE.nlohmann-json
${DOCDIR}/licenses/LICENSE.three
${DOCDIR}/licenses/LICENSE.topojson-client
${DOCDIR}/licenses/LICENSE.world-atlas
share/man/man1/$1
share/tavri/data/iss.txt
share/tavri/scene_description.json
share/tavri/vendor/OrbitControls.js
share/tavri/vendor/land-110m.json
share/tavri/vendor/three.module.js
share/tavri/vendor/topojson-client.js
share/tavri/web/index.html
LIST
}

# The file list and the binaries' properties: every expected file, the
# library's links, only tavri-run in bin/, no path of the source or build
# tree in any binary, and RUNPATHs relative to the binary's own folder.
check_files() { # check_files <prefix> <man page name>
  local p=$1 f
  for f in $(expected_files "$2"); do
    [ -f "$p/$f" ] || fail "$p/$f is not installed"
  done
  # The browser code and land, each the npm package's file.
  for f in three.module.js:three/build/three.module.js \
      OrbitControls.js:three/examples/jsm/controls/OrbitControls.js \
      topojson-client.js:topojson-client/dist/topojson-client.min.js \
      land-110m.json:world-atlas/land-110m.json; do
    cmp -s "$p/share/tavri/vendor/${f%%:*}" "$SOURCE_DIR/node_modules/${f#*:}" ||
      fail "share/tavri/vendor/${f%%:*} is not node_modules/${f#*:}"
  done
  cmp -s "$p/share/tavri/web/index.html" "$SOURCE_DIR/web/index.html" || fail "web/index.html"
  [ "$(readlink "$p/$LIBDIR/libtavri.so.${MAJOR}")" = "libtavri.so.${VERSION}" ] ||
    fail "$LIBDIR/libtavri.so.${MAJOR} link"
  [ "$(readlink "$p/$LIBDIR/libtavri.so")" = "libtavri.so.${MAJOR}" ] || fail "$LIBDIR/libtavri.so link"
  [ "$(ls "$p/bin")" = "tavri-run" ] || fail "bin/ holds more than tavri-run: $(ls "$p/bin")"
  [ "$(find "$p" -name 'tavri_vendra.so' | wc -l)" = 1 ] || fail "more than one plug-in module"
  ! find "$p/bin" "$p/lib" -name '*test*' -o -name '*bench*' -o -name '*soak*' -o -name '*fuzz*' |
    grep . ||
    fail "test, benchmark, soak or fuzz programs installed"
  for f in bin/tavri-run $LIBDIR/libtavri.so.${VERSION} $LIBDIR/tavri/plugins/tavri_vendra.so; do
    [ "${PATH_CHECK:-1}" = 1 ] || break
    if strings -a "$p/$f" | grep -F -e "$SOURCE_DIR" -e "$BUILD_DIR"; then
      fail "$f holds a path of the source or build tree"
    fi
  done
  readelf -d "$p/bin/tavri-run" | grep -qF "(RUNPATH)            Library runpath: [\$ORIGIN/../$LIBDIR]" ||
    fail "tavri-run's RUNPATH is not \$ORIGIN/../$LIBDIR: $(readelf -d "$p/bin/tavri-run" | grep PATH)"
  readelf -d "$p/$LIBDIR/tavri/plugins/tavri_vendra.so" | grep -q 'RUNPATH.*\[\$ORIGIN/\.\./\.\.\]$' ||
    fail "the module's RUNPATH is not \$ORIGIN/../.."
  readelf -d "$p/$LIBDIR/libtavri.so.${VERSION}" | grep -q "SONAME.*\[libtavri\.so\.${MAJOR}\]" ||
    fail "libtavri's SONAME is not libtavri.so.${MAJOR}"
  echo "ok: files, links, RUNPATHs$([ "${PATH_CHECK:-1}" = 1 ] && echo ", no build or source path") in $p"
}

# Runs "$@" where neither the source tree nor the build tree can be read:
# in a private mount namespace with an empty file system over both, when
# the system allows one; otherwise as it is (the strings check above still
# shows that no such path is compiled in).
without_source_tree() {
  if unshare --mount --propagation private true 2>/dev/null; then
    unshare --mount --propagation private bash -c '
      mount -t tmpfs -o size=64k,mode=0555 tavri-hidden "$SOURCE_DIR" || exit 97
      case "$BUILD_DIR/" in "$SOURCE_DIR"/*) ;; *) mount -t tmpfs -o size=64k,mode=0555 tavri-hidden "$BUILD_DIR" || exit 97 ;; esac
      [ ! -e "$SOURCE_DIR/CMakeLists.txt" ] || exit 98
      "$@"' without_source_tree "$@"
  else
    echo "note: no private mount namespace here; the source tree stays visible" >&2
    "$@"
  fi
}

# Whether the program loads the libtavri of the tree at prefix.
uses_tree_libtavri() { # uses_tree_libtavri <program> <prefix>
  local lib
  lib=$(ldd "$1" | sed -n "s/^\s*libtavri\.so\.${MAJOR} => \(\S*\) .*/\1/p")
  [ -n "$lib" ] && [ "$(realpath "$lib")" = "$(realpath "$2/$LIBDIR/libtavri.so.${MAJOR}")" ]
}

# What a user of the tree does, from outside the source tree; run through
# without_source_tree.
check_runs() { # check_runs <prefix>
  local p=$1 out=$SCRATCH/run-$$ v
  cd "$SCRATCH"
  env | grep -q '^TAVRI_DATA_DIR=' && fail "TAVRI_DATA_DIR is set"
  v=$("$p/bin/tavri-run" --version) || fail "--version exits $?"
  [ "$v" = "tavri-run $VERSION" ] || fail "--version prints '$v', not 'tavri-run $VERSION'"
  echo "ok: $v"

  # A 60 s simulation: every file written, the land on the map, no warning.
  "$p/bin/tavri-run" --duration 60 --epoch 2019-12-09T18:00:00Z --quiet --out-dir "$out" \
    2>"$out.stderr" || fail "60 s run exits $?: $(cat "$out.stderr")"
  [ ! -s "$out.stderr" ] || fail "60 s run wrote to stderr: $(cat "$out.stderr")"
  for f in frames.csv ground-track.svg host-log.jsonl accuracy.csv accuracy.svg; do
    [ -s "$out/$f" ] || fail "60 s run: $f missing or empty"
  done
  [ "$(wc -l <"$out/frames.csv")" = 3602 ] || fail "frames.csv: not a header and 3601 frames"
  grep -q '<path id="land"[^>]* d="M' "$out/ground-track.svg" || fail "no land outlines on the map"
  grep -q 'Land: Natural Earth 1:110m' "$out/ground-track.svg" || fail "no land note on the map"
  echo "ok: 60 s run with land on the map"

  # The viewer: the page, the scene description, the land and three.js,
  # each byte for byte the installed file.
  "$p/bin/tavri-run" --view --port 0 --pause-at 0 --quiet --out-dir "$out.view" \
    >"$out.view.stdout" 2>"$out.view.stderr" &
  local pid=$! url="" i
  for i in $(seq 300); do # at most 30 s for the line that names the URL
    url=$(sed -n 's|^tavri-run: viewer at \(http://127\.0\.0\.1:[0-9]*/\)\(?token=[0-9a-f]*\)\? .*|\1|p' \
      "$out.view.stdout")
    [ -n "$url" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$url" ] || { kill $pid 2>/dev/null; fail "viewer printed no URL: $(cat "$out.view.stderr")"; }
  local path file
  # The page as the printed URL names it (with the run's token, if any).
  local page_url
  page_url=$(sed -n 's|^tavri-run: viewer at \(http://[^ ]*\) .*|\1|p' "$out.view.stdout")
  code=$(curl -s -o "$out.body" -w '%{http_code}' "$page_url") || code="curl failed"
  [ "$code" = 200 ] || { kill $pid; fail "GET $page_url: $code"; }
  cmp -s "$out.body" "$p/share/tavri/web/index.html" || { kill $pid; fail "GET $page_url is not the page"; }
  for path in "|web/index.html" "scene.json|scene_description.json" \
      "vendor/land-110m.json|vendor/land-110m.json" "vendor/three.module.js|vendor/three.module.js"; do
    file=${path#*|}
    path=${path%%|*}
    code=$(curl -s -o "$out.body" -w '%{http_code}' "$url$path") || code="curl failed"
    [ "$code" = 200 ] || { kill $pid; fail "GET /$path: $code"; }
    cmp -s "$out.body" "$p/share/tavri/$file" || { kill $pid; fail "GET /$path is not $file"; }
  done
  kill -TERM $pid
  local status=0
  wait $pid || status=$?
  [ $status = 143 ] || fail "viewer ended with $status after SIGTERM, not 143"
  echo "ok: viewer at $url served the page, /scene.json, the land and three.js"

  # The example plug-in, built against the tree both ways and loaded by its
  # libtavri.  The example's sources were copied to SCRATCH beforehand.
  local ex=$SCRATCH/example
  cmake -S "$ex" -B "$ex/cmake-build" -DCMAKE_PREFIX_PATH="$p" -DCMAKE_CXX_FLAGS="$EXTRA_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$EXTRA_FLAGS" -DCMAKE_MODULE_LINKER_FLAGS="$EXTRA_FLAGS" >/dev/null ||
    fail "example: cmake configure with find_package(tavri)"
  grep -q "tavri_DIR:PATH=$p/$LIBDIR/cmake/tavri" "$ex/cmake-build/CMakeCache.txt" ||
    fail "example: find_package found another tavri: $(grep tavri_DIR "$ex/cmake-build/CMakeCache.txt")"
  cmake --build "$ex/cmake-build" >/dev/null || fail "example: cmake build"
  ctest --test-dir "$ex/cmake-build" --output-on-failure >/dev/null || fail "example: ctest"
  "$ex/cmake-build/check_lift_plugin" "$ex/cmake-build/lift_plugin.so" | tail -1
  uses_tree_libtavri "$ex/cmake-build/check_lift_plugin" "$p" ||
    fail "example (cmake) does not use the tree's libtavri"
  echo "ok: example plug-in built with find_package(tavri) and loaded"
  PKG_CONFIG_PATH="$p/$LIBDIR/pkgconfig" make -s -C "$ex" CXXFLAGS="-O2 -Wall -Wextra $EXTRA_FLAGS" \
    LDFLAGS="$EXTRA_FLAGS" check >"$ex/make.out" 2>&1 || fail "example: make check: $(cat "$ex/make.out")"
  tail -1 "$ex/make.out"
  uses_tree_libtavri "$ex/check_lift_plugin" "$p" ||
    fail "example (pkg-config) does not use the tree's libtavri"
  echo "ok: example plug-in built with pkg-config and loaded"
}

# The data folder moved away: the warning names the file and where it was
# looked for; TAVRI_DATA_DIR then names the new place, and a missing one is
# an error that names it.
check_data_dir_override() { # check_data_dir_override <prefix>
  local p=$1 elsewhere=$SCRATCH/data-elsewhere out=$SCRATCH/override status=0
  mv "$p/share/tavri" "$elsewhere"
  # Another tree's data beside this one (PREFIX/../share/tavri) is not taken.
  local stranger
  stranger=$(dirname "$p")/share
  mkdir -p "$stranger"
  cp -rL "$elsewhere" "$stranger/tavri"
  "$p/bin/tavri-run" --duration 1 --quiet --out-dir "$out" 2>"$out.stderr" ||
    fail "run without data exits $?"
  rm -rf "$stranger"
  grep -qF "warning: the map has no land outlines: $p/share/tavri/vendor/land-110m.json" \
    "$out.stderr" || fail "no warning naming the land file (another tree's data used?): $(cat "$out.stderr")"
  grep -qF "data folder searched in: $p/share/tavri, $p/bin/share/tavri; none exists" "$out.stderr" ||
    fail "the warning does not say where it looked, or looked elsewhere: $(cat "$out.stderr")"
  TAVRI_DATA_DIR=$elsewhere "$p/bin/tavri-run" --duration 60 --quiet --out-dir "$out" \
    2>"$out.stderr" || fail "run with TAVRI_DATA_DIR exits $?"
  [ ! -s "$out.stderr" ] || fail "run with TAVRI_DATA_DIR: $(cat "$out.stderr")"
  grep -q '<path id="land"[^>]* d="M' "$out/ground-track.svg" || fail "TAVRI_DATA_DIR: no land"
  TAVRI_DATA_DIR=$SCRATCH/nowhere "$p/bin/tavri-run" --view --port 0 --quiet --duration 1 \
    >/dev/null 2>"$out.stderr" || status=$?
  [ $status = 2 ] || fail "viewer without its page exits $status, not 2"
  grep -qF "data folder from TAVRI_DATA_DIR: $SCRATCH/nowhere, which does not exist" \
    "$out.stderr" || fail "the error does not name TAVRI_DATA_DIR's folder: $(cat "$out.stderr")"
  mv "$elsewhere" "$p/share/tavri"
  echo "ok: a missing data folder is named; TAVRI_DATA_DIR overrides"
}

# The example's sources, copied out of the source tree.
copy_example() {
  mkdir -p "$SCRATCH/example"
  cp "$SOURCE_DIR"/examples/lift_plugin/{CMakeLists.txt,Makefile,lift_plugin.cpp,check_lift_plugin.cpp} \
    "$SCRATCH/example/"
}
