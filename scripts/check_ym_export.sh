#!/usr/bin/env bash
# Checks the YM6 export in a player written elsewhere: Debian's stymulator
# converts the exported file to a WAV (ym2wav), which must last as long as
# the song and sound at the song's pitch: its spectrum, on a quarter-tone
# grid, lines up unshifted with that of the tool's own render at the same
# whole-Hz tick rate.
# Usage: scripts/check_ym_export.sh MODULE...   (needs: apt-get install stymulator)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="$root/build/zelvik-cli"
command -v ym2wav >/dev/null || { echo "ym2wav not found: apt-get install stymulator" >&2; exit 2; }
[ -x "$cli" ] || { echo "build zelvik-cli first: ninja -C build zelvik-cli" >&2; exit 2; }
[ $# -gt 0 ] || { echo "usage: $0 MODULE..." >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for module in "$@"; do
    "$cli" export "$module" "$work/song.ym" >/dev/null
    ym2wav "$work/song.ym" "$work/player.wav" >/dev/null
    # ym2wav plays whole-Hz tick rates: render at the same rate for the pitch.
    "$cli" render "$module" -o "$work/own.wav" --channels 1 --int-freq 49000 --filter off >/dev/null
    ticks=$("$cli" info "$module" | sed -n 's/^Length: \([0-9]*\) ticks.*/\1/p')
    python3 - "$work/player.wav" "$work/own.wav" "$ticks" "$module" <<'PY' || status=1
import array, math, sys, wave

def read(path):
    w = wave.open(path)
    assert w.getsampwidth() == 2, path
    ch, rate = w.getnchannels(), w.getframerate()
    s = array.array("h", w.readframes(w.getnframes()))[::ch]
    # 4:1 by averaging: notes up to 2 kHz are all that is measured.
    return [sum(s[i:i + 4]) / 4 for i in range(0, len(s) - 3, 4)], rate / 4

def power(win, f, rate):
    k = 2 * math.cos(2 * math.pi * f / rate)
    a = b = 0.0
    for v in win:
        a, b = v + k * a - b, a
    return a * a + b * b - k * a * b

# A log-frequency spectrum, a quarter tone per bin from 100 Hz to 2 kHz,
# summed over half-second windows spread across the song. The two players
# differ in timbre (level curves, output filtering), not in where the
# partials lie, so the best shift between two such spectra is the pitch
# difference.
BINS = [100 * 2 ** (i / 24) for i in range(104)]

def spectrum(s, rate):
    n = int(rate * 0.5)
    out = [0.0] * len(BINS)
    for i in range(12):
        at = int(len(s) * (i + 0.5) / 12)
        if at + n > len(s):
            continue
        win = s[at:at + n]
        mean = sum(win) / n
        win = [v - mean for v in win]
        for j, f in enumerate(BINS):
            out[j] += math.sqrt(max(power(win, f, rate), 0.0))
    mean = sum(out) / len(out)
    return [v - mean for v in out]

def bestShift(a, b, span=24):
    def score(k):
        return sum(a[i + k] * b[i] for i in range(max(0, -k), min(len(b), len(a) - k)))
    return max(range(-span, span + 1), key=score)

player, prate = read(sys.argv[1])
own, orate = read(sys.argv[2])
ticks, name = int(sys.argv[3]), sys.argv[4]
want = ticks / 49.0
got = len(player) / prate
shift = bestShift(spectrum(player, prate), spectrum(own, orate))
ok = abs(got - want) <= max(1.0, 0.01 * want) and shift == 0
print(f"{'ok  ' if ok else 'FAIL'} {name}: {got:.1f} s of {want:.1f} s; pitch off by {shift / 2:+.1f} semitones")
sys.exit(0 if ok else 1)
PY
done
exit $status
