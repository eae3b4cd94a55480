#!/usr/bin/env bash
# Pictures of the tracker on a real X server (Xvfb) at a small and a large
# screen, with one module and with two windows side by side:
# build/screen-WxH-one.png and build/screen-WxH-two.png, and the samples and
# ornaments pages at the large size: build/screen-samples.png and
# build/screen-ornaments.png. Needs a built zelvik; does nothing without
# xvfb-run. With openbox installed the module pictures are of the whole
# screen under that window manager, title bar included, and the frame's
# place on the screen is printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
command -v xvfb-run >/dev/null || { echo "screens: xvfb-run not found, skipped"; exit 0; }
cfg=$(mktemp -d)
trap 'rm -rf "$cfg"' EXIT
demo=$root/resources/demo.zk2
for size in 1024x700 1600x1000; do
    for case in one two; do
        files=("$demo")
        [ "$case" = two ] && files=("$demo" "$demo")
        rm -rf "$cfg"/*
        # A fresh settings folder each time, so the pictures do not depend on earlier runs.
        if command -v openbox >/dev/null; then
            XDG_CONFIG_HOME="$cfg" ZK_SCREENSHOT="$build/screen-$size-$case.png" ZK_SCREENSHOT_SCREEN=1 \
                SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s "-screen 0 ${size}x24" \
                bash -c 'openbox >/dev/null 2>&1 & sleep 1; exec "$@"' - "$build/zelvik" "${files[@]}" 2>/dev/null \
                | grep '^frame' || true
        else
            XDG_CONFIG_HOME="$cfg" ZK_SCREENSHOT="$build/screen-$size-$case.png" SDL_AUDIODRIVER=dummy \
                timeout 60 xvfb-run -a -s "-screen 0 ${size}x24" "$build/zelvik" "${files[@]}" >/dev/null 2>&1
        fi
        echo "saved $build/screen-$size-$case.png"
    done
done
for page in 1:samples 2:ornaments; do
    rm -rf "$cfg"/*
    XDG_CONFIG_HOME="$cfg" ZK_SCREENSHOT="$build/screen-${page#*:}.png" ZK_SCREENSHOT_PAGE=${page%%:*} \
        SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s "-screen 0 1600x1000x24" "$build/zelvik" "$demo" \
        >/dev/null 2>&1
    echo "saved $build/screen-${page#*:}.png"
done
