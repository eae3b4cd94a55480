// The playback thread's budget: how much faster than real time it fills a
// buffer ("x_realtime", song play of a three-channel song, 44.1 kHz stereo
// 16-bit, default emulator settings), and a real-time run of the engine at
// 2 x 20 ms on SDL's dummy driver counting the times the ring ran dry.
#include <benchmark/benchmark.h>

#include "sound/playback.h"
#include "tests/sound/playback_test_support.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace zk;

namespace {

// The built-in song playing in a loop through the whole playback chain, in
// two buffers of `bufferMs` each.
struct LoopingSong {
    PlayerEngine player;
    AYEmulator emulator;
    AudioEngine wave;
    test::TestHost host;
    test::TestWindow window { test::makeSong() };
    std::unique_ptr<Playback> playback;

    explicit LoopingSong(int bufferMs)
    {
        emulator.Config().SetBufferLength(bufferMs, 2);
        host.windows = { &window };
        playback = std::make_unique<Playback>(player, emulator, wave, host);
        playback->SetLooping(true);
    }
};

// Fills `bufferMs` buffers for ever (the song loops); one iteration = one buffer.
void fillBuffer(benchmark::State& state)
{
    const int bufferMs = static_cast<int>(state.range(0));
    LoopingSong song(bufferMs);
    AYEmulator& emulator = song.emulator;
    Playback& playback = *song.playback;
    // Prepare everything but the device: a driver that does not exist.
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    try {
        playback.PlayFromStart(song.window);
    } catch (const EMultiMediaError&) {
    }
    const int samples = static_cast<int>(emulator.Config().Derived().SamplesPerBuffer);
    std::vector<uint8_t> buffer(static_cast<size_t>(samples) * emulator.Config().Derived().FrameBytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(playback.FillBuffer(buffer.data(), samples));
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * bufferMs / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(fillBuffer)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// Three seconds of real-time play at 2 x 20 ms; "underruns" should be 0.
void shortRing(benchmark::State& state)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    LoopingSong song(20);
    uint64_t underruns = 0;
    for (auto _ : state) {
        song.playback->PlayFromStart(song.window);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        underruns += song.wave.Underruns();
        song.playback->Stop();
    }
    state.counters["underruns"] = static_cast<double>(underruns);
}
BENCHMARK(shortRing)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
