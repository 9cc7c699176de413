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
  libpugixml-dev     # pugixml: the XML of orbit mean-elements messages (--elements) and ephemerides (--ephemeris)
  libmicrohttpd-dev  # GNU libmicrohttpd: the HTTP server of tavri-run --view
  clang              # libFuzzer target
  libclang-rt-14-dev # sanitizer and libFuzzer runtimes of clang
  libxml2-utils      # xmllint: checks that the runner's SVG is well-formed XML
  python3            # fuzz/make_seeds.py, the fuzzer's seed corpus
  python3-sgp4       # only its data files SGP4-VER.TLE and tcppver.out: the SGP4 verification set
  python3-mpmath     # tests/identity: the frozen reference values, correctly rounded whatever the libm
  python3-erfa       # tests/identity: the Earth orientation's frozen values checked against ERFA
  nodejs             # npm ci of the viewer's browser code and the browser tests
  chromium           # headless browser of the viewer tests
  help2man           # the man page tavri-run(1), from tavri-run --help
  groff-base         # renders the man page in its test (groff -man -ww)
  bsdextrautils      # col: the rendered man page as plain text
  man-db             # man -l in the man page test
  dpkg-dev           # dpkg-shlibdeps: the .deb's dependencies (CPack)
  file               # CPack's DEB generator finds the binaries with it
  binutils           # readelf and strings in the install tests
  lintian            # checks the .deb in its test
  devscripts         # hardening-check: the packaged binaries are hardened
  curl               # fetches the viewer's files in the install tests
  util-linux         # unshare: the install tests hide the source tree
)
# Debian's npm, unless an npm came with the installed Node.js already.
if ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
  fi
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The browser code (three.js, Natural Earth land, topojson-client) and the
# browser tests' puppeteer-core, exactly as package-lock.json pins them;
# again only when the lock file changed since the last install.
cd "$(dirname "$0")/.."
if ! cmp -s package-lock.json node_modules/.installed-lock.json 2>/dev/null; then
  echo "setup: npm ci" >&2
  npm ci --no-audit --no-fund >&2
  cp package-lock.json node_modules/.installed-lock.json
fi
