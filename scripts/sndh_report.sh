#!/usr/bin/env bash
# The Atari ST player over real modules: exports every module of a folder to
# SNDH in memory, plays it on the emulated 68000 and reports identical frames
# per module against the player engine, the player's size and its 68000
# instructions per tick (median and worst).
#   scripts/sndh_report.sh [CORPUS_DIR] [sndh-check options, e.g. --clock 1773400]
set -euo pipefail
source "$(dirname "$0")/setup.sh"
corpus=${1:-$ZK_ROOT/../shared/corpus}
shift || true
zk_configure "$ZK_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$ZK_ROOT/build" sndh-check
find "$corpus" -type f ! -name '*.md' ! -name '*.tsv' -print0 | sort -z \
    | xargs -0 "$ZK_ROOT/build/sndh-check" "$@"
