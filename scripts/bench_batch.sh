#!/usr/bin/env bash
# Times a batch render of many files with one job and with several, and
# prints the speed-up (the goal: close to the number of jobs while the
# machine has that many free cores).
# Usage: scripts/bench_batch.sh [MODULE] [FILES] [JOBS] [SECONDS] [ROUNDS]
#        (default: the demo song, 16 files, 4 jobs, 300 s of each, 3 rounds)
# The files are copies of MODULE under their own names; each round renders
# them all into a fresh folder, and the best round of each counts, since
# other work only ever slows a run down. The output goes to a temporary
# folder beside the build (ZK_BENCH_DIR=/dev/shm leaves the disk out).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
module="${1:-$root/resources/demo.zk2}"
files="${2:-16}"
jobs="${3:-4}"
seconds="${4:-300}"
rounds="${5:-3}"
cli="$root/build/zelvik-cli"
ninja -C "$root/build" zelvik-cli >/dev/null
work="$(mktemp -d "${ZK_BENCH_DIR:-$root/build}/bench_batch.XXXXXX")"
trap 'rm -rf "$work"' EXIT

extension="${module##*.}"
mkdir "$work/in"
inputs=()
for i in $(seq "$files"); do
    cp "$module" "$work/in/song$i.$extension"
    inputs+=("$work/in/song$i.$extension")
done

min() { echo "if ($1 < $2) $1 else $2" | bc -l; }
# best JOBS: the shortest time of the rounds, in seconds.
best() {
    local t=1000000
    for _ in $(seq "$rounds"); do
        rm -rf "$work/out"
        local start end
        start=$(date +%s.%N)
        "$cli" render --jobs "$1" --seconds "$seconds" --out-dir "$work/out" "${inputs[@]}" >/dev/null
        end=$(date +%s.%N)
        t=$(min "$(echo "$end - $start" | bc -l)" "$t")
    done
    echo "$t"
}
one=$(best 1)
many=$(best "$jobs")
audio=$(echo "$files * $seconds" | bc -l)
printf "%-8s %10s %16s\n" jobs "time (s)" "audio/time (x)"
printf "%-8s %10.2f %16.0f\n" 1 "$one" "$(echo "$audio / $one" | bc -l)"
printf "%-8s %10.2f %16.0f\n" "$jobs" "$many" "$(echo "$audio / $many" | bc -l)"
printf "speed-up with %s jobs: %.2f\n" "$jobs" "$(echo "$one / $many" | bc -l)"
