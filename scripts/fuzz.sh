#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one on a generated seed corpus.
#   scripts/fuzz.sh short        every target for a few seconds (part of ./test)
#   scripts/fuzz.sh long [SECS]  every target for SECS seconds (default 600)
#   scripts/fuzz.sh long SECS fuzz_pt3   one target
set -euo pipefail
source "$(dirname "$0")/setup.sh"
mode=${1:-short}
secs=${2:-600}
only=${3:-}
[ "$mode" = short ] && secs=10
dir="$ZK_ROOT/build-fuzz"
zk_configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_FUZZ=ON -DZK_GUI=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
ninja -C "$dir"
shopt -s nullglob
for bin in "$dir"/fuzz_*; do
    [ -x "$bin" ] || continue
    name=$(basename "$bin")
    [ -n "$only" ] && [ "$name" != "$only" ] && continue
    corpus="$dir/corpus/$name"
    mkdir -p "$corpus"
    # Each target writes its own seeds (built from the format layouts) when asked.
    ZK_FUZZ_WRITE_SEEDS="$corpus" "$bin" -runs=0 >/dev/null 2>&1 || true
    echo "fuzz: $name for ${secs}s"
    "$bin" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
        "$corpus" >"$dir/$name.log" 2>&1 || { tail -50 "$dir/$name.log"; exit 1; }
done
