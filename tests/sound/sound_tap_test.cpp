// The picture of the sound handed from the playback thread to the window:
// sample formats, the newest picture wins, and a reader never sees half of one.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sound/sound_tap.h"

namespace zk {
namespace {

TEST(SoundTap, KeepsTheNewestSamplesOfEitherFormat)
{
    SoundTap tap;
    SoundPicture p;
    EXPECT_FALSE(tap.take(p)); // nothing handed over yet
    std::vector<int16_t> stereo;
    for (int i = 0; i < 1500; ++i) {
        stereo.push_back(static_cast<int16_t>(i));
        stereo.push_back(static_cast<int16_t>(-i));
    }
    RegisterFrame f;
    f.ToneA = 0x123;
    f.AmplitudeB = 0x10;
    const RegisterFrame frames[1] = { f };
    tap.publish(reinterpret_cast<const uint8_t*>(stereo.data()), 1500, 16, 2, frames);
    ASSERT_TRUE(tap.take(p));
    EXPECT_EQ(p.left.back(), 1499);
    EXPECT_EQ(p.left.front(), 1500 - SoundPicture::Samples);
    EXPECT_EQ(p.right.back(), -1499);
    EXPECT_EQ(p.chips, 1);
    EXPECT_EQ(p.frames[0].ToneA, 0x123);
    EXPECT_FALSE(tap.take(p)); // taken already

    // 8-bit mono: centred on 128, the same in both channels, after the older samples.
    const uint8_t mono[3] = { 128, 255, 0 };
    tap.publish(mono, 3, 8, 1, {});
    tap.publish(mono, 3, 8, 1, {}); // a second picture before the reader looks: the newest wins
    ASSERT_TRUE(tap.take(p));
    EXPECT_EQ(p.serial, 3u);
    EXPECT_EQ(p.left[SoundPicture::Samples - 1], -32768);
    EXPECT_EQ(p.left[SoundPicture::Samples - 2], 127 * 256);
    EXPECT_EQ(p.right[SoundPicture::Samples - 3], 0);
    EXPECT_EQ(p.left[SoundPicture::Samples - 7], 1499);
    EXPECT_EQ(p.chips, 0);
}

TEST(SoundTap, AReaderNeverSeesHalfAPicture)
{
    SoundTap tap;
    std::atomic<bool> done { false };
    std::thread writer([&] {
        std::vector<int16_t> block(SoundPicture::Samples);
        for (int16_t n = 1; n < 20000; ++n) {
            std::fill(block.begin(), block.end(), n);
            RegisterFrame f;
            f.ToneA = static_cast<uint16_t>(n);
            const RegisterFrame frames[1] = { f };
            tap.publish(reinterpret_cast<const uint8_t*>(block.data()), SoundPicture::Samples, 16, 1, frames);
        }
        done = true;
    });
    SoundPicture p;
    int seen = 0;
    uint64_t last = 0;
    for (;;) {
        const bool finished = done.load();
        if (!tap.take(p)) {
            if (finished)
                break;
            continue;
        }
        ++seen;
        EXPECT_GT(p.serial, last); // pictures come newest-later
        last = p.serial;
        // Every sample and the registers belong to the same picture.
        const int16_t n = p.left.front();
        ASSERT_EQ(p.left.back(), n);
        ASSERT_EQ(p.frames[0].ToneA, static_cast<uint16_t>(n));
    }
    writer.join();
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace zk
