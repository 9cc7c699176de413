#!/usr/bin/env bash
# install_test.sh SOURCE_DIR BUILD_DIR VERSION "EXTRA_FLAGS" [PATH_CHECK]
#
# cmake --install into a staging prefix inside the build folder, the staged
# tree moved to another folder, and from there, with the source and build
# trees out of reach: the files, --version, a 60 s run with land on the
# map, the viewer's files over HTTP, the example plug-in built against the
# tree with find_package and pkg-config and loaded; the data folder moved
# away and named by TAVRI_DATA_DIR.
set -euo pipefail
export SOURCE_DIR=$1 BUILD_DIR=$2 VERSION=$3 EXTRA_FLAGS=${4:-} PATH_CHECK=${5:-1}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/installed_tree.sh"
unset TAVRI_DATA_DIR LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH

STAGE=$BUILD_DIR/tests/install/stage
rm -rf "$STAGE"
cmake --install "$BUILD_DIR" --prefix "$STAGE" >/dev/null
export SCRATCH
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/tavri-install-test.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
MOVED=$SCRATCH/moved/opt-tavri
mkdir -p "$(dirname "$MOVED")"
mv "$STAGE" "$MOVED"
copy_example

check_files "$MOVED" tavri-run.1
export -f fail uses_tree_libtavri check_runs check_data_dir_override
without_source_tree check_runs "$MOVED"
without_source_tree check_data_dir_override "$MOVED"
echo "install test: all checks passed"
