#!/usr/bin/env bash
# Prints one hash per render over a table of settings (every synthesis mode
# and filter order, 8/16-bit, mono/stereo, one chip and a pair, sample rates
# 8000..96000, chip type, clock, allocation, volume, stems), so that a
# change meant to keep the output byte-identical can be checked by comparing
# the lists of the binaries before and after it:
#   scripts/render_hashes.sh OLD/zelvik-cli > old.txt
#   scripts/render_hashes.sh build/zelvik-cli > new.txt && diff old.txt new.txt
# Usage: scripts/render_hashes.sh [CLI]   (default: build/zelvik-cli)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/zelvik-cli}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# name, module, seconds, options...: one line "name status hash" into the list.
run() {
    local name="$1" module="$2" seconds="$3"
    shift 3
    "$cli" render "$module" --seconds "$seconds" -o "$work/$name.wav" "$@" >/dev/null 2>&1
    echo "$name rc=$? $(sha1sum <"$work/$name.wav" | cut -c1-40)" >"$work/$name.hash"
    rm -f "$work/$name.wav"
}

for song in demo pair; do
    module="$root/resources/demo.zk2"
    [ "$song" = pair ] && module="$root/tests/golden/pair.zk2"
    for mode in off 16 32 64 128 256 512 performance; do
        case $mode in
            off) options=(--filter off) ;;
            performance) options=(--mode performance) ;;
            *) options=(--filter "$mode") ;;
        esac
        for format in "16 2" "16 1" "8 2" "8 1"; do
            set -- $format
            run "$song-$mode-bits$1-channels$2" "$module" 150 "${options[@]}" --bits "$1" --channels "$2" &
        done
        for rate in 8000 11025 22050 48000 96000; do
            run "$song-$mode-rate$rate" "$module" 60 "${options[@]}" --rate "$rate" &
        done
        run "$song-$mode-ay-acb" "$module" 60 "${options[@]}" --chip ay --alloc acb --clock 3546800 --volume 64 &
        run "$song-$mode-mono-slow" "$module" 60 "${options[@]}" --alloc mono --clock 1000000 --int-freq 50000 &
        wait
    done
done
mkdir "$work/stems"
"$cli" render "$root/resources/demo.zk2" --seconds 20 --stems -o "$work/stems" >/dev/null 2>&1
echo "stems rc=$? $(cat "$work"/stems/* | sha1sum | cut -c1-40)" >"$work/stems.hash"
cat "$work"/*.hash | sort
