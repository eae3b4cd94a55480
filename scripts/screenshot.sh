#!/usr/bin/env bash
# Starts the tracker with the demo song under a virtual X server and saves a
# picture of its window to docs/screenshot.png.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
zk_install_missing
zk_configure "$ZK_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$ZK_ROOT/build" zelvik
mkdir -p "$ZK_ROOT/docs"
cfg=$(mktemp -d)
trap 'rm -rf "$cfg"' EXIT
# A fresh settings folder, so the picture does not depend on the user's options.
XDG_CONFIG_HOME="$cfg" ZK_SCREENSHOT="$ZK_ROOT/docs/screenshot.png" \
    xvfb-run -a -s "-screen 0 1280x1000x24" "$ZK_ROOT/build/zelvik" "$ZK_ROOT/resources/demo.zk2"
echo "saved $ZK_ROOT/docs/screenshot.png"
