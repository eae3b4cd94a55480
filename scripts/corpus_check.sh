#!/usr/bin/env bash
# Proves a change leaves every output byte-identical: records, for each module
# of a folder, the register dump and the .zk2 and .pt3 conversions (also with
# the second module of a PT3 pair imported), then compares a later run with it.
#
#   scripts/corpus_check.sh record DIR [CORPUS]    # before the change
#   scripts/corpus_check.sh compare DIR [CORPUS]   # after it: lists every difference
#
# CORPUS defaults to ../shared/corpus; without it the script says so and exits 0.
set -euo pipefail
mode=${1:?record or compare}
dir=${2:?output folder}
corpus=${3:-$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus}
cli=${ZK_CLI:-$(cd "$(dirname "$0")/.." && pwd)/build/zelvik-cli}

if [[ ! -d $corpus ]]; then
    echo "no corpus at $corpus: nothing to check"
    exit 0
fi
[[ -x $cli ]] || { echo "no $cli: build first" >&2; exit 1; }

out=$dir/$mode
[[ $mode == record || $mode == compare ]] || { echo "mode is record or compare" >&2; exit 2; }
[[ $mode == compare ]] && out=$dir/after || out=$dir/before
rm -rf "$out"; mkdir -p "$out"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

find "$corpus" -type f ! -name '*.md' ! -name '*.tsv' | sort | while read -r file; do
    name=$(realpath --relative-to="$corpus" "$file" | tr '/' '_')
    for ts in no yes; do
        {
            "$cli" regs --ts-import $ts "$file" 2>&1 || echo "exit $?"
            for ext in zk2 pt3; do
                rm -f "$tmp"/out*
                "$cli" convert --ts-import $ts "$file" "$tmp/out.$ext" 2>&1 || echo "exit $?"
                for f in "$tmp"/out*; do if [[ -e $f ]]; then sha256sum <"$f"; fi; done
            done
        } | sha256sum | cut -d' ' -f1 >"$out/$name.$ts"
    done
done

if [[ $mode == compare ]]; then
    if diff -r "$dir/before" "$out"; then
        echo "all $(ls "$out" | wc -l) outputs byte-identical"
    else
        echo "outputs differ (above)" >&2
        exit 1
    fi
else
    echo "recorded $(ls "$out" | wc -l) outputs in $out"
fi
