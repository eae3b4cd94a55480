#!/usr/bin/env bash
# Plays every module of the shared corpus (or the files given) through the
# Z80 players on libz80ex (the one the export builds for the song, and the
# general one) and compares each frame with the engine; prints identical
# frames per module and the players' sizes and T-states per frame.
# Usage: [ZK_CORPUS=DIR] scripts/zx_player_report.sh [BUILD_DIR] [FILE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
ninja -C "$build" zx_player_report >/dev/null
if [ $# -eq 0 ]; then
    corpus=${ZK_CORPUS:-$root/../shared/corpus}
    [ -d "$corpus" ] || { echo "no corpus at $corpus: give files or set ZK_CORPUS"; exit 0; }
    mapfile -t files < <(find "$corpus" -type f ! -name '*.md' ! -name '*.tsv' | sort)
    set -- "${files[@]}"
fi
"$build/zx_player_report" "$@"
