#!/usr/bin/env bash
# Times the whole `zelvik-cli render` against the emulator alone on the same
# song, in each synthesis mode: prints both as multiples of real time and
# the render's share of the emulator's speed (the goal is 90 % or more).
# Usage: scripts/bench_render.sh [MODULE] [SECONDS]   (default: the demo, 600 s)
# The output goes to a temporary folder beside the build (a real disk, so
# the final flush to disk counts); the best of five runs of each, since
# other work on the machine only ever slows a run down.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
module="${1:-$root/build/demo.zk2}"
seconds="${2:-600}"
cli="$root/build/zelvik-cli"
bench="$root/build/bench/bench"
ninja -C "$root/build" zelvik-cli bench/bench >/dev/null
work="$(mktemp -d "$root/build/bench_render.XXXXXX")"
trap 'rm -rf "$work"' EXIT

alone=$(ZK_BENCH_MODULE="$module" ZK_BENCH_SECONDS="$seconds" "$bench" --benchmark_filter=emulatorAlone \
    --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null | sed 's/"//g' |
    awk -F, '/^emulatorAlone\/mode:-?[0-9]+,/ { split($1, n, ":"); if ($NF > best[n[2]]) best[n[2]] = $NF }
             END { for (m in best) print m, best[m] }')

printf "%-12s %14s %14s %8s\n" mode "emulator (x)" "render (x)" share
for mode in 64 512 0 -1; do
    case $mode in
        -1) options="--mode performance"; name=performance ;;
        0) options="--filter off"; name="no filter" ;;
        *) options="--filter $mode"; name="FIR $mode" ;;
    esac
    best=""
    for _ in 1 2 3 4 5; do
        start=$(date +%s.%N)
        "$cli" render "$module" --seconds "$seconds" -o "$work/out.wav" $options >/dev/null
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    x_alone=$(echo "$alone" | awk -v m="$mode" '$1 == m { print $2; exit }')
    x_render=$(echo "$seconds / $best" | bc -l)
    printf "%-12s %14.0f %14.0f %7.0f%%\n" "$name" "$x_alone" "$x_render" "$(echo "100 * $x_render / $x_alone" | bc -l)"
done
