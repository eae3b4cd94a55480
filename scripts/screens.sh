#!/usr/bin/env bash
# Pictures of the tracker on a real X server (Xvfb, no window manager) at a
# small and a large screen, with one module and with two windows side by
# side: build/screen-WxH-one.png and build/screen-WxH-two.png, and the
# samples and ornaments pages at the large size: build/screen-samples.png and
# build/screen-ornaments.png. Needs a built zelvik; does nothing without
# xvfb-run.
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
        XDG_CONFIG_HOME="$cfg" ZK_SCREENSHOT="$build/screen-$size-$case.png" SDL_AUDIODRIVER=dummy \
            timeout 60 xvfb-run -a -s "-screen 0 ${size}x24" "$build/zelvik" "${files[@]}" >/dev/null 2>&1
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
