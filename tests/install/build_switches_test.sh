#!/usr/bin/env bash
# build_switches_test.sh SOURCE_DIR
#
# -DBUILD_TESTING=OFF configures without GoogleTest and Google Benchmark
# (both made unfindable here) and makes the installed targets alone;
# -DTAVRI_BUILD_BENCHMARKS=OFF leaves out tavri_bench only.  The scratch
# trees are configured, not built: their target lists tell.
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavri-build-switches.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
no_test_libraries=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

targets() { cmake --build "$1" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p' | sort; }

cmake -S "$source_dir" -B "$scratch/installed" -DBUILD_TESTING=OFF "${no_test_libraries[@]}" \
  >"$scratch/installed.log" 2>&1 || fail "BUILD_TESTING=OFF without the test libraries: $(cat "$scratch/installed.log")"
list=$(targets "$scratch/installed")
for t in tavri-run tavri tavri_vendra tavri-run-man; do
  grep -qx "$t" <<<"$list" || fail "BUILD_TESTING=OFF lacks $t"
done
! grep -E '_test$|^tavri_bench$|^tavri_soak$|fuzz' <<<"$list" ||
  fail "BUILD_TESTING=OFF still makes test, benchmark, soak or fuzz targets"
echo "ok: BUILD_TESTING=OFF needs neither GoogleTest nor Google Benchmark and makes the installed targets"

# The same libraries unfindable with the tests on: the configure must fail,
# or the check above would show nothing.
! cmake -S "$source_dir" -B "$scratch/tests" "${no_test_libraries[@]}" >"$scratch/tests.log" 2>&1 ||
  fail "the tests configured without GoogleTest"

cmake -S "$source_dir" -B "$scratch/nobench" -DTAVRI_BUILD_BENCHMARKS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$scratch/nobench.log" 2>&1 ||
  fail "TAVRI_BUILD_BENCHMARKS=OFF without Google Benchmark: $(cat "$scratch/nobench.log")"
list=$(targets "$scratch/nobench")
! grep -qx tavri_bench <<<"$list" || fail "TAVRI_BUILD_BENCHMARKS=OFF still makes tavri_bench"
grep -q '_test$' <<<"$list" || fail "TAVRI_BUILD_BENCHMARKS=OFF lost the tests"
echo "ok: TAVRI_BUILD_BENCHMARKS=OFF leaves out tavri_bench and keeps the tests"
