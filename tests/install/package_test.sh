#!/usr/bin/env bash
# package_test.sh SOURCE_DIR BUILD_DIR VERSION
#
# The .deb that `cmake --build BUILD --target package` makes (here cpack -G
# DEB into a scratch folder): its name, control fields and file list;
# unpacked with dpkg-deb -x into a scratch folder, the tree runs like a
# moved install (installed_tree.sh); lintian, when installed, finds no
# error.  And the .tar.gz holds the same tree.
set -euo pipefail
export SOURCE_DIR=$1 BUILD_DIR=$2 VERSION=$3 EXTRA_FLAGS=""
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/installed_tree.sh"
unset TAVRI_DATA_DIR LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH

export SCRATCH
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/tavri-package-test.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
(cd "$BUILD_DIR" && cpack -G "DEB;TGZ" -B "$SCRATCH/packages" >"$SCRATCH/cpack.log" 2>&1) ||
  fail "cpack: $(cat "$SCRATCH/cpack.log")"
deb=$SCRATCH/packages/tavri-run_${VERSION}_amd64.deb
tgz=$SCRATCH/packages/tavri-run-${VERSION}-Linux.tar.gz
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$SCRATCH/packages")"
[ -f "$tgz" ] || fail "no $(basename "$tgz"): $(ls "$SCRATCH/packages")"

# Control fields; the dependencies come from dpkg-shlibdeps.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavri-run ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
field Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer: $(field Maintainer)"
field Description | grep -q 'tavri_vendra' || fail "Description: $(field Description)"
# libmicrohttpd12: the HTTP server of --view, linked into tavri-run.
for lib in libc6 libstdc++6 liberfa1 libmicrohttpd12; do
  field Depends | grep -q "$lib" || fail "Depends lacks $lib: $(field Depends)"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -tf - | grep -qx './triggers' || fail "no ldconfig trigger"
echo "ok: $(basename "$deb"): $(field Depends)"

# The file list: the installed tree under /usr, Debian's own files, the
# man page compressed.
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for f in $(expected_files tavri-run.1.gz) share/doc/tavri-run/copyright \
    share/doc/tavri-run/changelog.gz lib/libtavri.so.${MAJOR} lib/libtavri.so; do
  grep -qx "./usr/$f" <<<"$contents" || fail "the .deb lacks /usr/$f"
done
! grep -E '^\./usr/(bin|lib)/.*(test|bench|soak|fuzz)' <<<"$contents" || fail "the .deb holds test, benchmark, soak or fuzz files"
echo "ok: dpkg-deb --contents lists the installed files ($(wc -l <<<"$contents") entries)"

# Unpacked anywhere, it runs like a moved install.
dpkg-deb -x "$deb" "$SCRATCH/root"

# Every packaged binary is hardened as Debian's flags make it: position
# independent, stack protector, _FORTIFY_SOURCE, full RELRO, immediate
# binding.  Control-flow protection is not checked: Debian 12's C library
# start files lack it, so no program linked there can have it.
binaries=$(find "$SCRATCH/root/usr" -type f \( -name '*.so*' -o -perm -u+x \) -exec sh -c \
  'file -b "$1" | grep -q "^ELF"' _ {} \; -print | sort)
[ -n "$binaries" ] || fail "no ELF file in the .deb"
if command -v hardening-check >/dev/null; then
  hardening-check --nocfprotection $binaries >"$SCRATCH/hardening.log" 2>&1 ||
    fail "hardening-check: $(cat "$SCRATCH/hardening.log")"
  echo "ok: hardening-check passes for $(wc -l <<<"$binaries") binaries"
else
  fail "hardening-check (devscripts) is not installed"
fi
copy_example
check_files "$SCRATCH/root/usr" tavri-run.1.gz
export -f fail uses_tree_libtavri check_runs
without_source_tree check_runs "$SCRATCH/root/usr"

# The .tar.gz: the same tree, the man page as cmake --install leaves it.
mkdir "$SCRATCH/tgz"
tar -xzf "$tgz" -C "$SCRATCH/tgz"
check_files "$SCRATCH/tgz/tavri-run-${VERSION}-Linux" tavri-run.1

if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$SCRATCH/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$SCRATCH/lintian.log")"
  echo "ok: lintian finds no error ($(grep -c '^W:' "$SCRATCH/lintian.log" || true) warnings)"
  grep '^W:' "$SCRATCH/lintian.log" || true
else
  echo "note: lintian is not installed; the package was not checked by it"
fi
echo "package test: all checks passed"
