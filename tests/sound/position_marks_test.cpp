// Playback's position marks: the tick each output sample was rendered for,
// looked up as the position thread does while the device plays behind the
// renderer, and restarted with the device position.
#include <gtest/gtest.h>

#include "core/player.h"
#include "song_frames.h"
#include "sound/ay_emulator.h"
#include "sound/playback.h"

#include <vector>

using namespace zk;
using zk::test::SongFrames;

namespace {

// Renders `ticks` song ticks into chunks of `chunk` frames as the playback
// thread does, telling `marks` each tick's frames with the positions
// { first + t, first + t + 1000 }. `chunkDone` hears the frames rendered so
// far at the end of every chunk.
template <class ChunkDone>
void renderMarked(
    AYEmulator& emu, PositionMarks& marks, int ticks, size_t chunk, uint32_t first, ChunkDone chunkDone)
{
    SongFrames gen(1);
    std::vector<uint8_t> bytes(chunk * static_cast<size_t>(emu.Config().Derived().FrameBytes));
    OutputBuffer out { bytes.data(), chunk, 0 };
    uint64_t total = 0;
    for (int t = 0; t < ticks; ++t) {
        const RegisterFrame f = gen.next();
        emu.BeginTick({ &f, 1 });
        const uint32_t p = first + static_cast<uint32_t>(t);
        for (bool complete = false; !complete;) {
            const size_t before = out.filled;
            complete = emu.RenderTick(out);
            marks.Rendered(out.filled - before, { p, p + 1000 });
            total += out.filled - before;
            if (out.full()) {
                out.filled = 0;
                chunkDone(total);
            }
        }
    }
}

void renderMarked(AYEmulator& emu, PositionMarks& marks, int ticks, size_t chunk, uint32_t first = 0)
{
    renderMarked(emu, marks, ticks, chunk, first, [](uint64_t) {});
}

} // namespace

TEST(PositionMarks, FollowTheRenderedSamples)
{
    AYEmulator emu;
    emu.Config().SetOptimization(OptimizationMode::ForPerformance); // 903 samples per tick, marks every 452
    PositionMarks marks;
    const uint32_t spacing = emu.Config().Derived().MarkSpacing;
    marks.Reset(spacing);
    renderMarked(emu, marks, 40, 1000);
    // Sample 904 belongs to tick 1, sample 1808 to tick 2 (1806..2708).
    const uint64_t total = 40 * 903;
    for (uint64_t mark = 0; mark < total / spacing; ++mark) {
        const uint64_t sample = mark * spacing;
        const PositionMark m = marks.At(sample + spacing - 1);
        ASSERT_EQ(m.Chip[0], sample / 903) << mark;
        ASSERT_EQ(m.Chip[1], sample / 903 + 1000) << mark;
    }
    EXPECT_EQ(PackPosition(3, 17, 5), 3u + (17u << 9) + 5u * 131072u);
    EXPECT_EQ(PackPosition(65535, 2, 0), 511u + (2u << 9));
}

TEST(PositionMarks, RestartAndUnrenderedSamples)
{
    AYEmulator emu;
    emu.Config().SetOptimization(OptimizationMode::ForPerformance);
    PositionMarks marks;
    marks.Reset(452);
    EXPECT_EQ(marks.At(0).Chip[0], 0u); // nothing rendered yet
    renderMarked(emu, marks, 10, 903);
    EXPECT_EQ(marks.At(452 * 5).Chip[0], 2u); // sample 2260 was in tick 2
    marks.Reset(452);
    renderMarked(emu, marks, 1, 903, 77);
    EXPECT_EQ(marks.At(0).Chip[0], 77u);
    EXPECT_EQ(marks.At(452).Chip[1], 1077u);
    // Not rendered since the restart: the newest mark, never one from
    // before the restart.
    EXPECT_EQ(marks.At(452 * 5).Chip[0], 77u);
}

// The device plays up to a whole ring of buffers behind the renderer, and
// catches up with it when the renderer falls behind. Either way the mark it
// reads is its own sample's, and never one that runs back.
TEST(PositionMarks, DeviceBehindTheRendererReadsItsOwnMark)
{
    const struct {
        const char* what;
        size_t buffer; // frames per buffer; 3 buffers in the ring
    } cases[] = {
        { "default buffers", 4410 }, // 3 buffers span more marks than round(13230 / 452) + 1
        { "buffers ending on a mark", 904 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AYEmulator emu;
        emu.Config().SetOptimization(OptimizationMode::ForPerformance);
        const uint64_t spacing = emu.Config().Derived().MarkSpacing;
        PositionMarks marks;
        marks.Reset(static_cast<uint32_t>(spacing));
        int failures = 0;
        renderMarked(emu, marks, 300, c.buffer, 0, [&](uint64_t rendered) {
            const uint64_t lag = 3 * c.buffer;
            const uint64_t from = rendered > lag ? rendered - lag : 0;
            for (uint64_t p = from; p < rendered && failures < 5; ++p) {
                const uint32_t expected = static_cast<uint32_t>(p / spacing * spacing / 903);
                if (marks.At(p).Chip[0] != expected) {
                    ADD_FAILURE() << "sample " << p << " of " << rendered;
                    ++failures;
                }
            }
            // Caught up: the next sample has not been rendered yet.
            EXPECT_GE(marks.At(rendered).Chip[0], marks.At(rendered - 1).Chip[0]) << rendered;
        });
    }
}

TEST(PositionMarks, ExtremeSettingsFitTheRing)
{
    // Longest ring of buffers, shortest spacing: the marks the device can be
    // behind must all be kept.
    for (int rate : { 8000, 9999, 13999, 22050, 44100, 96000 }) {
        SCOPED_TRACE(rate);
        EmulatorConfig config;
        config.SetSampleRate(rate);
        config.SetIntFreq(2000000);
        config.SetBufferLength(2000, 10);
        const DerivedValues& d = config.Derived();
        EXPECT_LT(uint64_t(d.SamplesPerBuffer) * 10 / d.MarkSpacing + 2, PositionMarks::Capacity);
    }
}
