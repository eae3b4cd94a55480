#!/usr/bin/env bash
# Times the whole `zelvik-cli render` against the emulator alone on the same
# song, in each synthesis mode: prints both as multiples of real time and
# the render's share of the emulator's speed (the goal is 90 % or more).
# Usage: scripts/bench_render.sh [MODULE] [SECONDS] [ROUNDS]
#        (default: the demo song, 600 s, 5 rounds; ZK_BENCH_MODES="64 -1" picks modes:
#        a filter order, 0 for no filter, -1 for performance)
# Each round runs the emulator alone (bench: emulatorAlone, one pass over the
# song's precomputed frames) and then the whole render, so both meet the
# same load on the machine; the best of the rounds counts, since other work
# only ever slows a run down. The output goes to a temporary folder beside
# the build (a real disk, so the final flush counts; ZK_BENCH_DIR=/dev/shm
# leaves the disk out).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
module="${1:-$root/build/demo.zk2}"
seconds="${2:-600}"
rounds="${3:-5}"
cli="$root/build/zelvik-cli"
bench="$root/build/bench/bench"
ninja -C "$root/build" zelvik-cli bench/bench >/dev/null
work="$(mktemp -d "${ZK_BENCH_DIR:-$root/build}/bench_render.XXXXXX")"
trap 'rm -rf "$work"' EXIT

min() { echo "if ($1 < $2) $1 else $2" | bc -l; }
printf "%-12s %14s %14s %8s\n" mode "emulator (x)" "render (x)" share
for mode in ${ZK_BENCH_MODES:-64 512 0 -1}; do
    case $mode in
        -1) options="--mode performance"; name=performance ;;
        0) options="--filter off"; name="no filter" ;;
        *) options="--filter $mode"; name="FIR $mode" ;;
    esac
    alone=1000000 whole=1000000
    for _ in $(seq "$rounds"); do
        # The bench's own time of its one pass, in milliseconds.
        t=$(ZK_BENCH_MODULE="$module" ZK_BENCH_SECONDS="$seconds" "$bench" \
            --benchmark_filter="emulatorAlone/mode:$mode\$" --benchmark_min_time=0.000001 \
            --benchmark_format=csv 2>/dev/null | sed 's/"//g' | awk -F, '/^emulatorAlone/ { print $3 / 1000 }')
        alone=$(min "$t" "$alone")
        # Replacing the last round's file would add freeing its blocks.
        rm -f "$work/out.wav"
        start=$(date +%s.%N)
        "$cli" render "$module" --seconds "$seconds" -o "$work/out.wav" $options >/dev/null
        end=$(date +%s.%N)
        whole=$(min "$(echo "$end - $start" | bc -l)" "$whole")
    done
    x_alone=$(echo "$seconds / $alone" | bc -l)
    x_render=$(echo "$seconds / $whole" | bc -l)
    printf "%-12s %14.0f %14.0f %7.0f%%\n" "$name" "$x_alone" "$x_render" "$(echo "100 * $x_render / $x_alone" | bc -l)"
done
