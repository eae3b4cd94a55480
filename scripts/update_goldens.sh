#!/usr/bin/env bash
# Writes the golden register dumps of tests/golden/ anew from the current
# build: the demo song and the Turbo Sound pair, as the GoldenDumps tests of
# test_cli compare them. Run it only when a change of the sound is meant, and
# read `git diff tests/golden` before committing.
#   scripts/update_goldens.sh [BUILD_DIR]   # default build/
set -euo pipefail
source "$(dirname "$0")/setup.sh"
dir=${1:-$ZK_ROOT/build}
ninja -C "$dir" zelvik-cli test_cli
ZK_UPDATE_GOLDENS=1 "$dir/tests/test_cli" --gtest_filter='Songs/GoldenDumps.*'
git -C "$ZK_ROOT" diff --stat -- tests/golden
