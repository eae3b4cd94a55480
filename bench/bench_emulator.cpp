// Emulator throughput in seconds of audio per CPU second ("x_realtime"), at
// 44.1 kHz stereo 16-bit, for one and two chips in each synthesis mode, with
// and without the window's tap hearing each channel.
#include <benchmark/benchmark.h>

#include "bench/emulator_realtime.h"
#include "sound/ay_emulator.h"
#include "sound/sound_tap.h"
#include "tests/sound/song_frames.h"

#include <array>
#include <span>
#include <vector>

using namespace zk;

namespace {

constexpr int Ticks = 500; // about ten seconds of song

const std::vector<RegisterFrame>& songFrames(uint32_t seed)
{
    static std::vector<RegisterFrame> frames[2];
    auto& v = frames[seed & 1];
    if (v.empty()) {
        zk::test::SongFrames gen(seed);
        for (int i = 0; i < Ticks; ++i)
            v.push_back(gen.next());
    }
    return v;
}

// mode: 0 quality without filter, else the filter order; -1 performance.
void renderSong(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int chips = static_cast<int>(state.range(1));
    AYEmulator emu;
    SoundTap tap;
    if (state.range(2))
        emu.SetChannelSink(&tap);
    emu.Config().SetOptimization(mode < 0 ? OptimizationMode::ForPerformance : OptimizationMode::ForQuality);
    emu.Config().SetFilter(mode > 0, mode > 0 ? mode : 32);
    const auto& a = songFrames(1);
    const auto& b = songFrames(2);
    std::array<RegisterFrame, 2> tick;
    bench::measureEmulator(state, emu, emu.Config().Derived().SamplesPerBuffer, Ticks, [&](size_t t) {
        tick = { a[t], b[t] };
        return std::span<const RegisterFrame>(tick.data(), static_cast<size_t>(chips));
    });
}

} // namespace

BENCHMARK(renderSong)
    ->ArgNames({ "mode", "chips", "tap" })
    ->ArgsProduct({ { 0, 64, 512, -1 }, { 1, 2 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);
