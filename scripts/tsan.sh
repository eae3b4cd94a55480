#!/usr/bin/env bash
# Builds the core and sound tests with ThreadSanitizer and runs the ones that
# share a module or the player between threads: edits while a player reads,
# and the audio engine's threads.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
zk_install_missing
zk_configure "$ZK_ROOT/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DZK_TSAN=ON -DZK_GUI=OFF -DZK_BENCH=OFF
ninja -C "$ZK_ROOT/build-tsan" test_core test_sound
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "$ZK_ROOT/build-tsan/tests/test_core" --gtest_filter='InstrumentEditing.*'
TSAN_OPTIONS="halt_on_error=1" "$ZK_ROOT/build-tsan/tests/test_sound" --gtest_filter="${ZK_TSAN_SOUND_FILTER:-PlaybackWhileEditing.*}"
