#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one.
#   scripts/fuzz.sh short               every target for 10 s (part of ./test)
#   scripts/fuzz.sh long [SECS] [NAME]  every target (or only NAME, e.g. fuzz_pt3) for SECS
#                                       seconds (default 600), then merges what it found into
#                                       the kept corpus fuzz/corpus/NAME, minimised
# A run starts from the target's own seeds (written by the target from the
# format layouts the tests use) and from its kept corpus. Binary targets get
# fuzz/dict/common.dict and their own fuzz/dict/NAME.dict, the text targets
# theirs. The output ends with execs/s and coverage per target.
# ZK_FUZZ_NO_BUILD=1 skips the build (for several runs side by side).
set -euo pipefail
source "$(dirname "$0")/setup.sh"
mode=${1:-short}
secs=${2:-600}
only=${3:-}
case "$mode" in
short) secs=10 ;;
long) ;;
*)
    echo "usage: scripts/fuzz.sh short | long [SECS] [NAME]" >&2
    exit 2
    ;;
esac
dir="$ZK_ROOT/build-fuzz"
if [ -z "${ZK_FUZZ_NO_BUILD:-}" ]; then
    zk_configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_FUZZ=ON -DZK_GUI=OFF \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
    ninja -C "$dir"
fi
shopt -s nullglob
report=()
for bin in "$dir"/fuzz_*; do
    [ -x "$bin" ] || continue
    name=$(basename "$bin")
    short=${name#fuzz_}
    [ -n "$only" ] && [ "$name" != "$only" ] && continue
    work="$dir/corpus/$name"
    kept="$ZK_ROOT/fuzz/corpus/$name"
    mkdir -p "$work" "$kept"
    # Each target writes its own seeds (built from the format layouts) when asked.
    ZK_FUZZ_WRITE_SEEDS="$work" "$bin" -runs=0 >/dev/null 2>&1 || true
    dict="$dir/$name.dict"
    limits=()
    case "$short" in
    text | zk2)
        cat "$ZK_ROOT/fuzz/dict/$short.dict" >"$dict"
        limits=(-max_len=6000) # a few sections and a pattern; keeps the kept corpus small
        ;;
    *) cat "$ZK_ROOT/fuzz/dict/common.dict" "$ZK_ROOT/fuzz/dict/$short.dict" 2>/dev/null >"$dict" || true ;;
    esac
    echo "fuzz: $name for ${secs}s"
    log="$dir/$name.log"
    "$bin" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -dict="$dict" \
        "${limits[@]}" "$work" "$kept" >"$log" 2>&1 || { tail -50 "$log"; exit 1; }
    done_line=$(grep -a 'DONE' "$log" | tail -1)
    execs=$(grep -a 'stat::average_exec_per_sec' "$log" | awk '{print $2}')
    cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$done_line")
    ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$done_line")
    corp=$(sed -n 's/.*corp: \([0-9]*\)\/.*/\1/p' <<<"$done_line")
    if [ "$mode" = long ]; then
        # Keep a minimal set that covers all the kept and the new inputs.
        merged="$dir/merged/$name"
        rm -rf "$merged"
        mkdir -p "$merged"
        "$bin" -set_cover_merge=1 -rss_limit_mb=2048 -timeout=10 "${limits[@]}" "$merged" "$kept" "$work" \
            >>"$log" 2>&1
        rm -rf "$kept"
        mv "$merged" "$kept"
        corp=$(ls "$kept" | wc -l)
    fi
    report+=("$(printf '%-12s %8s execs/s  cov %6s  ft %6s  corpus %5s' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}")")
done
echo "fuzz: ${mode} run, ${secs}s per target"
printf '%s\n' "${report[@]}"
