#!/usr/bin/env bash
# package_test.sh SOURCE_DIR BUILD_DIR VERSION
#
# The .debs that `cmake --build BUILD --target package` makes (here cpack
# -G DEB into a scratch folder), Debian's split: libtavri1 (the library),
# libtavri-dev (headers, link, pkg-config and CMake files) and tavri-run
# (the runner, plug-in, data, man page, docs).  Their names, control
# fields, shlibs and file lists; unpacked together with dpkg-deb -x into a
# scratch folder, the tree runs like a moved install (installed_tree.sh);
# every binary hardened (hardening-check); lintian finds no error.  And
# the .tar.gz holds the same tree.  LIBDIR and DOCDIR come from CMake.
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
arch=$(dpkg --print-architecture)
debs=()
for package in libtavri1 libtavri-dev tavri-run; do
  deb=$SCRATCH/packages/${package}_${VERSION}_${arch}.deb
  [ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$SCRATCH/packages")"
  debs+=("$deb")
done
[ "$(ls "$SCRATCH/packages"/*.deb | wc -l)" = 3 ] || fail "more .debs than three: $(ls "$SCRATCH/packages")"
tgz=$SCRATCH/packages/tavri-run-${VERSION}-Linux.tar.gz
[ -f "$tgz" ] || fail "no $(basename "$tgz"): $(ls "$SCRATCH/packages")"

# Control fields of each; tavri-run's other dependencies come from
# dpkg-shlibdeps.
field() { dpkg-deb -f "$SCRATCH/packages/${1}_${VERSION}_${arch}.deb" "$2"; }
expect_field() { # expect_field <package> <field> <value>
  [ "$(field "$1" "$2")" = "$3" ] || fail "$1: $2 is '$(field "$1" "$2")', not '$3'"
}
for package in libtavri1 libtavri-dev tavri-run; do
  expect_field $package Package $package
  expect_field $package Version "$VERSION"
  expect_field $package Architecture "$arch"
  field $package Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' ||
    fail "$package: Maintainer: $(field $package Maintainer)"
done
expect_field libtavri1 Section libs
expect_field libtavri-dev Section libdevel
expect_field tavri-run Section science
expect_field libtavri1 Multi-Arch same
expect_field libtavri-dev Multi-Arch same
# (dpkg-deb -f prints "no", the default, for a package without the field)
expect_field tavri-run Multi-Arch no
expect_field libtavri-dev Depends "libtavri1 (= $VERSION)"
field libtavri1 Description | head -1 | grep -q 'tavri scene host library' ||
  fail "libtavri1: Description: $(field libtavri1 Description)"
field tavri-run Description | grep -q 'tavri_vendra' || fail "tavri-run: Description: $(field tavri-run Description)"
# libmicrohttpd12: the HTTP server of --view, linked into tavri-run.
for lib in "libtavri1 (>= $VERSION)" libc6 libstdc++6 liberfa1 libmicrohttpd12; do
  field tavri-run Depends | grep -qF "$lib" || fail "tavri-run: Depends lacks $lib: $(field tavri-run Depends)"
done
control() { dpkg-deb --ctrl-tarfile "$SCRATCH/packages/${1}_${VERSION}_${arch}.deb" | tar -xOf - "./$2"; }
[ "$(control libtavri1 shlibs)" = "libtavri $MAJOR libtavri1 (>= $VERSION)" ] ||
  fail "libtavri1: shlibs is '$(control libtavri1 shlibs)'"
control libtavri1 triggers | grep -qx 'activate-noawait ldconfig' || fail "libtavri1: no ldconfig trigger"
echo "ok: three .debs; tavri-run depends on $(field tavri-run Depends)"

# The file lists: each file in exactly one package, Debian's own files in
# each, the man page compressed.
contents() { dpkg-deb --contents "$SCRATCH/packages/${1}_${VERSION}_${arch}.deb" | awk '$6 !~ /\/$/ {print $6}' | sed 's|^\./usr/||'; }
in_package() { # in_package <package> <file under /usr>
  grep -qx "$2" <<<"$(contents "$1")" || fail "$1 lacks /usr/$2"
}
for package in libtavri1 libtavri-dev tavri-run; do
  in_package $package share/doc/$package/copyright
  in_package $package share/doc/$package/changelog.gz
done
in_package libtavri1 "$LIBDIR/libtavri.so.$VERSION"
in_package libtavri1 "$LIBDIR/libtavri.so.$MAJOR"
[ "$(contents libtavri1 | grep -vc '^share/doc/')" = 2 ] ||
  fail "libtavri1 holds more than the library: $(contents libtavri1)"
for f in "$LIBDIR/libtavri.so" include/tavri/tavri.h include/tavri/tavri_host.h \
    "$LIBDIR/pkgconfig/tavri.pc" "$LIBDIR/cmake/tavri/tavriConfig.cmake"; do
  in_package libtavri-dev "$f"
done
for f in $(expected_files tavri-run.1.gz | grep -v -e '^include/' -e "^$LIBDIR/libtavri" \
    -e "^$LIBDIR/pkgconfig/" -e "^$LIBDIR/cmake/"); do
  in_package tavri-run "$f"
done
all=$(for package in libtavri1 libtavri-dev tavri-run; do contents $package; done | grep -v '^share/doc/lib')
duplicated=$(sort <<<"$all" | uniq -d)
[ -z "$duplicated" ] || fail "files in more than one package: $duplicated"
! grep -E '^(bin|lib)/.*(test|bench|soak|fuzz)' <<<"$all" || fail "a .deb holds test, benchmark, soak or fuzz files"
echo "ok: each file in one package ($(wc -l <<<"$all") files)"

# Unpacked anywhere, together, they run like a moved install.
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$SCRATCH/root"
done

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
  lintian --fail-on error --tag-display-limit 0 "${debs[@]}" >"$SCRATCH/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$SCRATCH/lintian.log")"
  echo "ok: lintian finds no error ($(grep -c '^W:' "$SCRATCH/lintian.log" || true) warnings)"
  grep '^W:' "$SCRATCH/lintian.log" || true
else
  echo "note: lintian is not installed; the package was not checked by it"
fi
echo "package test: all checks passed"
