#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one.
#   scripts/fuzz.sh short               every target for 10 s (part of ./test)
#   scripts/fuzz.sh long [SECS] [NAME]  every target (or only NAME, e.g. fuzz_pt3) for SECS
#                                       seconds, then merges what it found into the kept
#                                       corpus fuzz/corpus/NAME, minimised. Without SECS the
#                                       whole run takes about an hour: each target gets
#                                       3600 s x jobs / targets.
# Targets run side by side, ZK_FUZZ_JOBS at a time (default: 6, at most the
# machine's cores). A run starts from the target's own seeds (written by the
# target from the format layouts the tests use) and from its kept corpus.
# Binary targets get fuzz/dict/common.dict and their own fuzz/dict/NAME.dict,
# the text targets theirs. The output ends with execs/s, executions and
# coverage per target and the executions of all targets together.
# ZK_FUZZ_NO_BUILD=1 skips the build (for several runs side by side).
set -euo pipefail
source "$(dirname "$0")/setup.sh"
mode=${1:-short}
secs=${2:-}
only=${3:-}
case "$mode" in
short) secs=10 ;;
long) ;;
*)
    echo "usage: scripts/fuzz.sh short | long [SECS] [NAME]" >&2
    exit 2
    ;;
esac
cores=$(zk_jobs)
jobs=${ZK_FUZZ_JOBS:-$((cores < 6 ? cores : 6))}
dir="$ZK_ROOT/build-fuzz"
if [ -z "${ZK_FUZZ_NO_BUILD:-}" ]; then
    zk_configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_FUZZ=ON -DZK_GUI=OFF \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
    ninja -C "$dir" -j "$cores"
fi
shopt -s nullglob
targets=()
for bin in "$dir"/fuzz_*; do
    [ -x "$bin" ] && [ -f "$bin" ] || continue
    name=$(basename "$bin")
    [ -n "$only" ] && [ "$name" != "$only" ] && continue
    targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no target${only:+ named $only}" >&2; exit 1; }
if [ -z "$secs" ]; then
    secs=$((3600 * jobs / ${#targets[@]}))
    [ "$secs" -gt 3600 ] && secs=3600
fi

# One target: fuzz, then (long) merge into the kept corpus; its report line
# goes to NAME.report, a failure leaves NAME.failed.
run_target() {
    local name=$1 bin="$dir/$1" short=${1#fuzz_}
    local work="$dir/corpus/$name" kept="$ZK_ROOT/fuzz/corpus/$name"
    local log="$dir/$name.log" dict="$dir/$name.dict"
    mkdir -p "$work" "$kept"
    # Each target writes its own seeds (built from the format layouts) when asked.
    ZK_FUZZ_WRITE_SEEDS="$work" "$bin" -runs=0 >/dev/null 2>&1 || true
    local limits=() envs=()
    case "$short" in
    text | zk2 | instruments)
        cat "$ZK_ROOT/fuzz/dict/$short.dict" >"$dict"
        limits=(-max_len=6000) # a few sections and a pattern; keeps the kept corpus small
        ;;
    sndh)
        cat "$ZK_ROOT/fuzz/dict/common.dict" "$ZK_ROOT/fuzz/dict/pt3.dict" >"$dict"
        # The emulator's caches outlive each input: no leak search after every one.
        limits=(-detect_leaks=0)
        envs=(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}malloc_context_size=0")
        ;;
    *) cat "$ZK_ROOT/fuzz/dict/common.dict" "$ZK_ROOT/fuzz/dict/$short.dict" 2>/dev/null >"$dict" || true ;;
    esac
    if ! env "${envs[@]}" "$bin" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -dict="$dict" \
        "${limits[@]}" "$work" "$kept" >"$log" 2>&1; then
        touch "$dir/$name.failed"
        return
    fi
    local done_line execs runs cov ft corp
    done_line=$(grep -a 'DONE' "$log" | tail -1)
    execs=$(grep -a 'stat::average_exec_per_sec' "$log" | awk '{print $2}')
    runs=$(grep -a 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$done_line")
    ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$done_line")
    corp=$(sed -n 's/.*corp: \([0-9]*\)\/.*/\1/p' <<<"$done_line")
    if [ "$mode" = long ]; then
        # Keep a minimal set that covers all the kept and the new inputs.
        local merged="$dir/merged/$name"
        rm -rf "$merged"
        mkdir -p "$merged"
        env "${envs[@]}" "$bin" -set_cover_merge=1 -rss_limit_mb=2048 -timeout=10 "${limits[@]}" "$merged" "$kept" "$work" \
            >>"$log" 2>&1
        rm -rf "$kept"
        mv "$merged" "$kept"
        corp=$(ls "$kept" | wc -l)
    fi
    printf '%-16s %8s execs/s  %10s execs  cov %6s  ft %6s  corpus %5s\n' "$name" "${execs:-?}" "${runs:-0}" \
        "${cov:-?}" "${ft:-?}" "${corp:-?}" >"$dir/$name.report"
}

rm -f "$dir"/fuzz_*.report "$dir"/fuzz_*.failed
echo "fuzz: ${#targets[@]} targets for ${secs}s each, $jobs at a time"
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run_target "$name" &
done
wait
failed=0
for name in "${targets[@]}"; do
    if [ -e "$dir/$name.failed" ]; then
        echo "fuzz: $name failed:"
        tail -50 "$dir/$name.log"
        failed=1
    fi
done
[ "$failed" = 0 ] || exit 1
echo "fuzz: ${mode} run, ${secs}s per target"
total=0
for name in "${targets[@]}"; do
    cat "$dir/$name.report"
    total=$((total + $(awk '{print $4}' "$dir/$name.report")))
done
echo "fuzz: $total executions over all targets"
