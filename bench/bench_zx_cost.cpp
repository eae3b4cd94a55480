// What the export dialog and `zelvik-cli export --cost` wait for: the Z80
// player measured over one pass of a long song (a hundred positions of 64
// lines at speed 3, over 19,000 frames, every line of every channel a note
// with sample, ornament and volume).
#include <benchmark/benchmark.h>

#include "formats/pt3_writer.h"
#include "formats/zx_cost.h"

namespace {

std::unique_ptr<zk::TModule> longSong()
{
    using namespace zk;
    auto m = NewModule();
    m->Speed = 3;
    for (int n = 1; n <= 8; ++n) {
        TSample& s = m->ensureSample(n);
        s.Length = 16;
        s.Loop = 4;
        for (int t = 0; t < 16; ++t) {
            TSampleTick& k = s.Ticks[static_cast<size_t>(t)];
            // Offsets run from -6 to 6, and n shifts the sequence so that the eight samples
            // differ.
            k.ToneOffset = static_cast<int16_t>((t * 5 + n) % 13 - 6);
            // Falls from 15 to 8 and repeats once within the 16 ticks.
            k.Amplitude = static_cast<uint8_t>(15 - t % 8);
            k.ToneOn = true;
            k.NoiseOn = t % 4 == 1;
        }
    }
    for (int n = 1; n <= 4; ++n) {
        TOrnament& o = m->ensureOrnament(n);
        o.Length = 6;
        for (int t = 0; t < 6; ++t)
            o.Steps[static_cast<size_t>(t)] = static_cast<int8_t>((t * n) % 13);
    }
    for (int p = 0; p < 16; ++p) {
        TPattern& pat = m->ensurePattern(p);
        for (int l = 0; l < 64; ++l)
            for (int c = 0; c < 3; ++c) {
                TChannelCell& cell = pat.Lines[static_cast<size_t>(l)].Channel[static_cast<size_t>(c)];
                const int k = p * 192 + l * 3 + c;
                cell.Note = static_cast<uint8_t>(24 + k % 60);
                cell.Sample = static_cast<uint8_t>(k % 8 + 1);
                // Gives 0 to 4, while the ornaments filled above are 1 to 4.
                cell.Ornament = static_cast<uint8_t>(k % 5);
                cell.Volume = static_cast<uint8_t>(k % 15 + 1);
            }
    }
    m->Positions.Length = 100;
    // The 16 patterns repeat in turn, so the last position, 99, plays pattern 3.
    for (int i = 0; i < 100; ++i)
        m->Positions.Pattern[static_cast<size_t>(i)] = i % 16;
    return m;
}

void BM_ZxPlayerCostOfALongSong(benchmark::State& state)
{
    // Building and compiling the song stay outside the timed loop, which covers the measurement
    // alone.
    auto m = longSong();
    zk::ZxExportJob job;
    job.type = zk::ZxExportType::Ay;
    job.address = 0x8000;
    zk::CompilePT3Module(job.module1, *m);
    const zk::ZxPlayer player = zk::ZxPlayerForSong(job.module1);
    // The job holds only a pointer, so player must stay alive for as long as the job is measured.
    job.player = &player;
    int frames = 0;
    for (auto _ : state) {
        const auto cost = zk::MeasureZxPlayerCost(job, *m, nullptr);
        // A failed measurement shows as 0 frames in the counter rather than stopping the run.
        frames = cost.ok() ? cost->frames : 0;
        benchmark::DoNotOptimize(cost.ok());
    }
    state.counters["frames"] = frames;
    // Counting frames as items makes the reported item rate the number of player frames measured
    // per second.
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ZxPlayerCostOfALongSong)->Unit(benchmark::kMillisecond);

} // namespace
