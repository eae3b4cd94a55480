// The hand-over of the sound's picture: what the playback thread spends per
// filled buffer (1,024 stereo samples: the channel runs heard while
// rendering it, then the publish) and the window per repaint.
#include <benchmark/benchmark.h>

#include <vector>

#include "sound/sound_tap.h"

namespace {

void BM_SoundTapPublish(benchmark::State& state)
{
    zk::SoundTap tap;
    std::vector<int16_t> pcm(2 * 1024, 100);
    const zk::RegisterFrame frames[2] {};
    for (auto _ : state)
        tap.publish(reinterpret_cast<const uint8_t*>(pcm.data()), 1024, 16, 2, frames);
}
BENCHMARK(BM_SoundTapPublish);

void BM_SoundTapTake(benchmark::State& state)
{
    zk::SoundTap tap;
    std::vector<int16_t> pcm(2 * 1024, 100);
    zk::SoundPicture p;
    for (auto _ : state) {
        tap.publish(reinterpret_cast<const uint8_t*>(pcm.data()), 1024, 16, 2, {});
        benchmark::DoNotOptimize(tap.take(p));
    }
}
BENCHMARK(BM_SoundTapTake);

// The runs of one buffer of quality rendering at 44.1 kHz: about 5,000 chip
// steps; `range(0)` runs per chip (a note, or busy noise), both chips.
void BM_SoundTapChannelRuns(benchmark::State& state)
{
    zk::SoundTap tap;
    const uint32_t perSample = 5 << 16; // about 5 chip steps a sample
    const int runs = static_cast<int>(state.range(0));
    const uint32_t units = 5 * 1024 / static_cast<uint32_t>(runs);
    for (auto _ : state)
        for (int chip = 0; chip < 2; ++chip)
            for (int i = 0; i < runs; ++i)
                tap.channelRun(chip, units, perSample,
                    { static_cast<int16_t>(i & 1 ? 20000 : 0), static_cast<int16_t>(i & 2 ? 9000 : 0), 0 });
    state.SetItemsProcessed(state.iterations() * 2 * runs);
}
BENCHMARK(BM_SoundTapChannelRuns)->Arg(20)->Arg(400)->Arg(3000);

} // namespace
