// How fast the emulator alone turns a song's register frames into sound, in
// seconds of audio per CPU second ("x_realtime").
#pragma once

#include <benchmark/benchmark.h>

#include "sound/ay_emulator.h"

#include <cstdint>
#include <vector>

namespace zk::bench {

// Each iteration renders ticks 0..ticks-1 from reset chips and filter into a
// buffer of `capacity` samples that is emptied whenever it is full;
// `frames(t)` gives tick t's chip frames.
template <class Frames>
void measureEmulator(benchmark::State& state, AYEmulator& emu, size_t capacity, size_t ticks, Frames frames)
{
    std::vector<uint8_t> buffer(capacity * static_cast<size_t>(emu.Config().Derived().FrameBytes));
    uint64_t samples = 0;
    for (auto _ : state) {
        emu.ResetChip(0);
        emu.ResetChip(1);
        emu.ClearFilter();
        OutputBuffer out { buffer.data(), capacity, 0 };
        for (size_t t = 0; t < ticks; ++t) {
            emu.BeginTick(frames(t));
            while (!emu.RenderTick(out)) {
                samples += out.filled;
                out.filled = 0;
            }
        }
        samples += out.filled;
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    const double seconds
        = static_cast<double>(samples) / emu.Config().Settings().SampleRate / state.iterations();
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace zk::bench
