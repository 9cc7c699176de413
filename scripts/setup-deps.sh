#!/usr/bin/env bash
# Installs the Debian packages that building and testing tavri_vendra needs,
# skipping those already installed.  Works as root, or as a normal user with
# sudo.  Idempotent.
set -euo pipefail

PACKAGES=(
  build-essential    # g++ and make
  cmake              # build system (3.25) with CTest
  pkg-config         # finds ERFA
  git
  libgtest-dev       # GoogleTest: unit tests
  libgmock-dev       # GoogleMock, shipped beside GoogleTest
  libbenchmark-dev   # Google Benchmark: tavri_bench
  liberfa-dev        # ERFA: reference astronomy for tests and the benchmark reference frame
  nlohmann-json3-dev # JSON lines of the runner's log
  libcli11-dev       # command-line parsing of tavri-run
  clang              # libFuzzer target
  libclang-rt-14-dev # sanitizer and libFuzzer runtimes of clang
  libxml2-utils      # xmllint: checks that the runner's SVG is well-formed XML
  python3            # fuzz/make_seeds.py, the fuzzer's seed corpus
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
