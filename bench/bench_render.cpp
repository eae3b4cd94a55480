// The emulator alone on a real song's frames, for comparing with the whole
// `zelvik-cli render` (scripts/bench_render.sh). The song is the file named
// by ZK_BENCH_MODULE, else a small built-in one; ZK_BENCH_SECONDS (default
// 60) seconds of it are rendered, looping as render --seconds does.
#include <benchmark/benchmark.h>

#include "bench/emulator_realtime.h"
#include "formats/module_loader.h"
#include "sound/ay_emulator.h"
#include "sound/tick_driver.h"
#include "tests/sound/playback_test_support.h"

#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

using namespace zk;

namespace {

struct Song {
    std::vector<std::array<RegisterFrame, 2>> ticks;
    int chips = 1;
};

// The module named by ZK_BENCH_MODULE (else the built-in song) and the
// ticks of ZK_BENCH_SECONDS at the default rate, read once.
struct BenchModule {
    std::unique_ptr<TModule> first, second;
    long long ticks = 0;
};

const BenchModule& benchModule()
{
    static BenchModule m = [] {
        BenchModule out;
        const char* secs = std::getenv("ZK_BENCH_SECONDS");
        const double seconds = secs ? std::atof(secs) : 60.0;
        out.ticks = std::llround(seconds * 48828 / 1000.0);
        if (const char* path = std::getenv("ZK_BENCH_MODULE")) {
            LoadContext ctx;
            LoadResult r = LoadModuleFile(path, ctx);
            if (r.ok()) {
                out.first = std::move(r->module);
                out.second = std::move(r->second);
            }
        }
        if (!out.first)
            out.first = test::makeSong();
        return out;
    }();
    return m;
}

const Song& song()
{
    static Song s = [] {
        Song out;
        const BenchModule& m = benchModule();
        OfflineSong play(*m.first, m.second.get(), 1000000);
        play.Driver().SetTickLimit(m.ticks);
        while (play.Driver().NextTick()) {
            out.chips = play.Driver().Chips();
            out.ticks.push_back({ play.Driver().Frame(1), play.Driver().Frame(2) });
        }
        return out;
    }();
    return s;
}

// mode: 0 quality without filter, else the filter order; -1 performance.
// Settings as zelvik-cli render gives them by default.
void emulatorAlone(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    AYEmulator emu;
    emu.Config().SetOptimization(mode < 0 ? OptimizationMode::ForPerformance : OptimizationMode::ForQuality);
    emu.Config().SetFilter(mode > 0, mode > 0 ? mode : 64);
    emu.Config().RebuildLevelTables(56);
    const Song& s = song();
    bench::measureEmulator(state, emu, 16384, s.ticks.size(), [&](size_t t) {
        return std::span<const RegisterFrame>(s.ticks[t].data(), static_cast<size_t>(s.chips));
    });
}

// The same song stepped by the tick driver as render does it (the player
// included, no file), into three rotating chunks of render's size.
void drivenRender(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const BenchModule& m = benchModule();
    constexpr size_t chunk = 32768;
    uint64_t samples = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AYEmulator emu;
        emu.Config().SetOptimization(
            mode < 0 ? OptimizationMode::ForPerformance : OptimizationMode::ForQuality);
        emu.Config().SetFilter(mode > 0, mode > 0 ? mode : 64);
        emu.Config().RebuildLevelTables(56);
        std::vector<uint8_t> buffers[3];
        for (auto& b : buffers)
            b.resize(chunk * static_cast<size_t>(emu.Config().Derived().FrameBytes));
        OfflineSong song(
            *m.first, m.second && m.second->Positions.Length > 0 ? m.second.get() : nullptr, 1000000);
        song.Driver().SetTickLimit(m.ticks);
        state.ResumeTiming();
        for (int i = 0;; i = (i + 1) % 3) {
            OutputBuffer out { buffers[i].data(), chunk, 0 };
            const size_t n = RenderDriven(emu, song.Driver(), out);
            if (n == 0)
                break;
            samples += n;
            benchmark::DoNotOptimize(buffers[i].data());
        }
    }
    const double audio = static_cast<double>(samples) / 44100 / state.iterations();
    state.counters["x_realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(drivenRender)->ArgName("mode")->Arg(64)->Arg(512)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond);
BENCHMARK(emulatorAlone)->ArgName("mode")->Arg(64)->Arg(512)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond);
