#!/usr/bin/env bash
# Builds the threaded tests with ThreadSanitizer and runs the ones that share
# a module or the player between threads: edits while a player reads, the
# audio engine's threads, the command line's batches (a pool of files in one
# process) and the tracker's windows with playback (Qt's own libraries are
# not instrumented; tests/tsan.supp leaves them out).
set -euo pipefail
source "$(dirname "$0")/setup.sh"
zk_install_missing
zk_configure "$ZK_ROOT/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DZK_TSAN=ON -DZK_GUI=ON -DZK_BENCH=OFF
ninja -C "$ZK_ROOT/build-tsan" -j "$(zk_jobs)" test_core test_sound test_gui test_cli zelvik-cli
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "$ZK_ROOT/build-tsan/tests/test_core" --gtest_filter='InstrumentEditing.*'
TSAN_OPTIONS="halt_on_error=1" "$ZK_ROOT/build-tsan/tests/test_sound" --gtest_filter="${ZK_TSAN_SOUND_FILTER:-PlaybackWhileEditing.*}"
# The batches run the instrumented zelvik-cli, which fails its run on a race.
TSAN_OPTIONS="halt_on_error=1" "$ZK_ROOT/build-tsan/tests/test_cli" --gtest_brief=1 \
    --gtest_filter='Batch.*-Batch.Interrupt*'
# The ornament generator runs as a child process, started from a program
# that already has threads.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$ZK_ROOT/tests/tsan.supp" \
    "$ZK_ROOT/build-tsan/tests/test_gui" --gtest_brief=1
