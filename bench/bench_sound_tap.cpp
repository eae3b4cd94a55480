// The hand-over of the sound's picture: what the playback thread spends per
// filled buffer (1,024 stereo samples) and the window per repaint.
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

} // namespace
