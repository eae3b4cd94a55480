// Player engine throughput: ticks per second on a busy module (every line of
// every channel carries a note with sample, ornament and a command).
#include <benchmark/benchmark.h>

#include "core/player.h"

namespace {

// Fills every sample, ornament and pattern cell by modular formulas, so each run measures the same
// module.
std::unique_ptr<zk::TModule> busyModule()
{
    using namespace zk;
    auto m = NewModule();
    m->Speed = 1;
    for (int n = 1; n <= MaxSample; ++n) {
        TSample& s = m->ensureSample(n);
        s.Length = 32;
        s.Loop = 8;
        for (int t = 0; t < 32; ++t) {
            TSampleTick& k = s.Ticks[t];
            // Runs over -10..10: t = 0, n = 1 gives 1 % 21 - 10 = -9.
            k.ToneOffset = static_cast<int16_t>((t * 7 + n) % 21 - 10);
            k.ToneAccumulate = t % 3 == 0;
            k.Amplitude = static_cast<uint8_t>(15 - t % 16);
            k.AmplitudeSlide = t % 5 == 0;
            k.AmplitudeSlideUp = t % 2 == 0;
            k.EnvelopeOn = t % 4 == 0;
            k.ExtraAccumulate = t % 2 == 1;
            k.ExtraOffset = static_cast<int8_t>(t % 7 - 3);
            k.ToneOn = true;
            k.NoiseOn = t % 3 == 1;
        }
    }
    for (int n = 1; n <= MaxOrnament; ++n) {
        TOrnament& o = m->ensureOrnament(n);
        o.Length = 12;
        o.Loop = 2;
        for (int t = 0; t < 12; ++t)
            o.Steps[t] = static_cast<int8_t>((t * n) % 25 - 12);
    }
    // Indexed by k % 10 below, so the two zeros give two cells in ten command number 0.
    const uint8_t commands[] = { 1, 2, 3, 4, 5, 6, 9, 10, 0, 0 };
    for (int p = 0; p < 16; ++p) {
        TPattern& pat = m->ensurePattern(p);
        for (int l = 0; l < 64; ++l) {
            TPatternLine& line = pat.Lines[l];
            line.Noise = static_cast<uint8_t>(l % 32);
            line.Envelope = static_cast<uint16_t>(100 + l);
            for (int c = 0; c < 3; ++c) {
                TChannelCell& cell = line.Channel[c];
                const int k = p * 192 + l * 3 + c;
                cell.Note = static_cast<uint8_t>(k % 96);
                cell.Sample = static_cast<uint8_t>(k % 31 + 1);
                cell.Ornament = static_cast<uint8_t>(k % 15 + 1);
                cell.Volume = static_cast<uint8_t>(k % 15 + 1);
                cell.EnvelopeType = static_cast<uint8_t>(k % 16);
                cell.Command = commands[k % 10];
                cell.Delay = static_cast<uint8_t>(k % 3);
                cell.Parameter = static_cast<uint8_t>(k % 40 + 1);
            }
        }
        // Position p plays pattern p, so the 16 positions go through all 16 patterns.
        m->Positions.Pattern[p] = p;
    }
    m->Positions.Length = 16;
    return m;
}

void BM_PlayerTicks(benchmark::State& state)
{
    // Built outside the timed loop, and declared before the player so that it outlives the raw
    // pointer handed to SelectPlayer.
    auto m = busyModule();
    // Replaces the speed set by busyModule; SetDelay below must get the same value.
    m->Speed = static_cast<uint8_t>(state.range(0));
    zk::PlayerEngine p;
    p.SelectPlayer(m.get(), 1);
    p.SetDelay(m->Speed);
    p.SetCurrentPosition(0);
    p.ResetPlayer(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.StepModule());
        benchmark::DoNotOptimize(p.frame(1));
    }
    // One iteration is one StepModule call, so items per second reads as ticks per second.
    state.SetItemsProcessed(state.iterations());
}
// Speed 1 reads a line every tick (the worst case); speed 3 is the usual one.
BENCHMARK(BM_PlayerTicks)->Arg(1)->Arg(3);

} // namespace
