// The demo song shipped beside the binaries must load and show off the
// tracker: all three channels, several samples and ornaments, an envelope
// bass, noise drums and a handful of special commands, 30 to 60 seconds long.
#include <gtest/gtest.h>

#include <set>

#include "core/song_time.h"
#include "formats/file_io.h"
#include "formats/text_module.h"

using namespace zk;

// A failed ASSERT leaves the test at once, so the pointers dereferenced after the load, pattern
// and sample checks are known to be non-null there.
TEST(TextDemo, DemoSongLoadsAndShowsTheFeatures)
{
    Result<std::string> file = ReadWholeFile(ZK_SOURCE_DIR "/resources/demo.zk2");
    ASSERT_TRUE(file.ok()) << file.message();
    TextModuleResult r = ReadTextModule(*file);
    ASSERT_TRUE(r.ok()) << r.status().text();
    ASSERT_FALSE(r.Second);
    const TModule& m = *r.Module;

    std::set<int> samples, ornaments, commands;
    std::array<int, 3> notesPerChannel {};
    bool envelopeBass = false;
    bool noiseDrums = false;
    ASSERT_GT(m.Positions.Length, 0);
    // Walks the play order and not the stored patterns, so a pattern played twice counts its notes
    // twice and one that is never played adds nothing.
    for (int i = 0; i < m.Positions.Length; ++i) {
        const TPattern* p = m.pattern(m.Positions.Pattern[static_cast<size_t>(i)]);
        ASSERT_TRUE(p) << "position " << i;
        for (int l = 0; l < p->Length; ++l) {
            const TPatternLine& line = p->Lines[static_cast<size_t>(l)];
            for (size_t c = 0; c < 3; ++c) {
                const TChannelCell& cell = line.Channel[c];
                if (cell.Note < NoteCount)
                    ++notesPerChannel[c];
                if (cell.Sample != 0) {
                    ASSERT_TRUE(m.sample(cell.Sample)) << int(cell.Sample);
                    samples.insert(cell.Sample);
                    const TSample& s = *m.sample(cell.Sample);
                    // One tick with noise on and the envelope off, anywhere in the sample, is
                    // enough to count as a noise drum.
                    for (int t = 0; t < s.Length; ++t)
                        noiseDrums |= s.Ticks[static_cast<size_t>(t)].NoiseOn
                            && !s.Ticks[static_cast<size_t>(t)].EnvelopeOn;
                    // An envelope bass needs a type from 1 to 14 and a non-zero period on the same
                    // line, plus a sample whose first tick turns the envelope on. Types 0 and 15
                    // do not count.
                    if (cell.EnvelopeType >= 1 && cell.EnvelopeType <= 14 && line.Envelope != 0)
                        envelopeBass |= s.Ticks[0].EnvelopeOn;
                }
                if (cell.Ornament != 0) {
                    ASSERT_TRUE(m.ornament(cell.Ornament)) << int(cell.Ornament);
                    ornaments.insert(cell.Ornament);
                }
                if (cell.Command != 0)
                    commands.insert(cell.Command);
            }
        }
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(notesPerChannel[static_cast<size_t>(c)], 32) << "channel " << c;
    EXPECT_GE(samples.size(), 4u);
    EXPECT_GE(ornaments.size(), 2u);
    EXPECT_GE(commands.size(), 5u);
    EXPECT_TRUE(envelopeBass);
    EXPECT_TRUE(noiseDrums);

    const int ticks = SongLength(m);
    // A tick lasts 1000/48828 s, about 20.5 ms, so the accepted range is 1465 to 2929 ticks.
    const double seconds = ticks * 1000.0 / 48828.0;
    EXPECT_GE(seconds, 30.0) << ticks << " ticks";
    EXPECT_LE(seconds, 60.0) << ticks << " ticks";
}
