#!/usr/bin/env bash
# tavri.sh run   - set up, build, and run tavri-run on its built-in ISS simulation
# tavri.sh test  - set up, build, and run every test (also under sanitizers)
# tavri.sh build - set up and build only
# tavri.sh package - set up, build, and make the .deb and .tar.gz in build/
# Extra arguments after "run" go to tavri-run.  JOBS=N sets the parallel build
# and test jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
# Parallel build and test jobs: JOBS from the environment, else the processors.
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

scripts/setup-deps.sh

configure() { # configure <dir> <cmake options...>
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
}

build() { # build <dir> <cmake options...>
  configure "$@"
  cmake --build "$1" -j "$JOBS"
}

cmd=${1:-run}
[ $# -gt 0 ] && shift
case "$cmd" in
  build)
    build build
    ;;
  package)
    build build
    cmake --build build --target package
    ;;
  run)
    configure build
    cmake --build build -j "$JOBS" --target tavri-run >/dev/null
    mkdir -p "$ROOT/tavri-run-output"
    exec build/tavri-run --out-dir "$ROOT/tavri-run-output" "$@"
    ;;
  test)
    # The fixed short fuzz runs of every fuzz target: clang, libFuzzer, both
    # sanitizers.
    CC=clang CXX=clang++ cmake -S "$ROOT" -B build-fuzz -DTAVRI_FUZZ=ON -DTAVRI_SANITIZE=ON >/dev/null
    cmake --build build-fuzz -j "$JOBS" --target tavri_fuzzers
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build-fuzz -R '^fuzz_' --output-on-failure
    # Every test under AddressSanitizer and UndefinedBehaviorSanitizer; any
    # report fails its test.
    build build-sanitize -DTAVRI_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build-sanitize -j "$JOBS" --output-on-failure
    # Every test in the normal build.
    build build
    ctest --test-dir build -j "$JOBS" --output-on-failure
    ;;
  *)
    echo "usage: $0 run [tavri-run options] | test | build | package" >&2
    exit 2
    ;;
esac
