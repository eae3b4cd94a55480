// Emulator throughput in seconds of audio per CPU second ("x_realtime"), at
// 44.1 kHz stereo 16-bit, for one and two chips in each synthesis mode, with
// and without the window's tap hearing each channel.
#include <benchmark/benchmark.h>

#include "sound/ay_emulator.h"
#include "sound/sound_tap.h"
#include "tests/sound/song_frames.h"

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
    std::vector<uint8_t> buffer(emu.Config().Derived().SamplesPerBuffer * emu.Config().Derived().FrameBytes);
    uint64_t samples = 0;
    for (auto _ : state) {
        emu.ResetChip(0);
        emu.ResetChip(1);
        emu.ClearFilter();
        OutputBuffer out { buffer.data(), emu.Config().Derived().SamplesPerBuffer, 0 };
        for (int t = 0; t < Ticks; ++t) {
            const RegisterFrame frames[2] = { a[t], b[t] };
            emu.BeginTick({ frames, static_cast<size_t>(chips) });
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

} // namespace

BENCHMARK(renderSong)
    ->ArgNames({ "mode", "chips", "tap" })
    ->ArgsProduct({ { 0, 64, 512, -1 }, { 1, 2 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);
