// Sound Tracker importer: transposed patterns, unrolled repeats, ornaments
// that follow their companion sample, titles, and playing the result.
#include <gtest/gtest.h>

#include <map>

#include "core/player.h"
#include "formats/importers.h"
#include "image_builder.h"
#include "import_checks.h"
#include "stc_layout.h"

namespace zk {
namespace {

using test::startSong;
using test::StcFile;
using test::StcSample;
using Bytes = std::vector<uint8_t>;

StcFile basicFile()
{
    StcFile f;
    f.positions = { { 1, 0 }, { 1, 12 }, { 1, 0 }, { 2, 0 } };
    // Pattern 1: A plays sample 1 with ornament 2, skip 1 (one empty line after each).
    f.patterns[1] = { Bytes { 0xA2, 0x60, 0x72, 0x10, 0x5F, 0x80, 0xFF },
        Bytes { 0xA1, 0x82, 0x0C, 0x81, 0x8A, 0x20, 0x81, 0x81, 0x81, 0x81 },
        Bytes { 0xA1, 0x61, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81 } };
    f.patterns[2] = { Bytes { 0xA5, 0x00, 0xFF }, Bytes { 0xA5, 0x81 }, Bytes { 0xA5, 0x81 } };
    f.samples = { { 0, 1, 32 }, { 1, 0, 0, 9 } };
    std::array<int8_t, 32> orn {};
    for (int i = 0; i < 32; ++i)
        orn[static_cast<size_t>(i)] = static_cast<int8_t>(i % 3 == 0 ? 0 : 12);
    f.ornaments[2] = orn;
    return f;
}

std::unique_ptr<TModule> import(const StcFile& f, LoadContext* out = nullptr)
{
    auto image = std::make_unique<ModuleImage>(f.build());
    auto m = NewModule();
    std::unique_ptr<TModule> second;
    LoadContext ctx;
    EXPECT_TRUE(ImportSTC(*image, *m, second, ctx).ok());
    EXPECT_EQ(second, nullptr);
    if (out)
        *out = ctx;
    return m;
}

const TChannelCell& cell(const TModule& m, int p, int line, int ch)
{
    return m.pattern(p)->Lines[static_cast<size_t>(line)].Channel[static_cast<size_t>(ch)];
}

TEST(STCImport, TransposedPatternsBecomeTheirOwnPatterns)
{
    auto m = import(basicFile());
    test::expectModuleInRange(*m);
    EXPECT_EQ(m->Speed, 6);
    EXPECT_EQ(m->NoteTable, 1);
    EXPECT_EQ(m->Title, "");
    ASSERT_EQ(m->Positions.Length, 4);
    EXPECT_EQ((std::array { m->Positions.Pattern[0], m->Positions.Pattern[1], m->Positions.Pattern[2],
                  m->Positions.Pattern[3] }),
        (std::array { 0, 1, 0, 2 }));
    EXPECT_EQ(m->pattern(3), nullptr);
    // Pattern 1 as read with transposition 0 and 12; notes of 96 and up become 95.
    EXPECT_EQ(cell(*m, 0, 0, 0).Note, 0x10);
    EXPECT_EQ(cell(*m, 1, 0, 0).Note, 0x10 + 12);
    EXPECT_EQ(cell(*m, 0, 2, 0).Note, 0x5F);
    EXPECT_EQ(cell(*m, 1, 2, 0).Note, 95);
    EXPECT_EQ(cell(*m, 0, 4, 0).Note, NoteRelease);
    EXPECT_EQ(m->pattern(0)->Length, 6);
    EXPECT_EQ(m->pattern(2)->Length, 5);
    EXPECT_EQ(cell(*m, 2, 0, 0).Note, 0);
}

TEST(STCImport, ChannelCommands)
{
    auto m = import(basicFile());
    const TChannelCell& a0 = cell(*m, 0, 0, 0);
    EXPECT_EQ(a0.Sample, 1);
    EXPECT_EQ(a0.Ornament, 2);
    EXPECT_EQ(a0.EnvelopeType, 15);
    // B: ornament 0 with envelope off and note 12, then an envelope 10 of period 0x20.
    EXPECT_EQ(cell(*m, 0, 0, 1), (TChannelCell { .Note = 12, .EnvelopeType = 15 }));
    EXPECT_EQ(cell(*m, 0, 1, 1), TChannelCell {});
    EXPECT_EQ(cell(*m, 0, 2, 1).EnvelopeType, 10);
    EXPECT_EQ(m->pattern(0)->Lines[2].Envelope, 0x20);
    EXPECT_EQ(cell(*m, 0, 0, 2).Sample, 2);
}

TEST(STCImport, SamplesUnrollTheirRepeat)
{
    StcFile f = basicFile();
    f.samples = { { 0, 1, 32 }, { 1, 0, 0, 9 }, { 2, 5, 4 }, { 3, 40, 40 } };
    f.patterns[2] = { Bytes { 0x62, 0x00, 0xFF }, Bytes { 0x63, 0x00 }, Bytes { 0x81 } };
    auto m = import(f);
    // Repeat position 1, length 32: all 32 ticks loop from 0, nothing appended.
    const TSample& s1 = *m->sample(1);
    EXPECT_EQ(s1.Length, 32);
    EXPECT_EQ(s1.Loop, 0);
    // No repeat: 33 ticks, the last one silent, looping on it.
    const TSample& s2 = *m->sample(2);
    EXPECT_EQ(s2.Length, 33);
    EXPECT_EQ(s2.Loop, 32);
    EXPECT_EQ(s2.Ticks[32], TSampleTick {});
    EXPECT_EQ(s2.Ticks[0], (TSampleTick { .Amplitude = 9, .EnvelopeOn = true, .ToneOn = true }));
    EXPECT_EQ(s2.Ticks[3].ToneOffset, 3);
    // Repeat 5, length 4: loop 4, length 9 -> the repeat (ticks 4..8) follows tick 31.
    const TSample& s3 = *m->sample(3);
    EXPECT_EQ(s3.Length, 32 + 5);
    EXPECT_EQ(s3.Loop, 32);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(s3.Ticks[static_cast<size_t>(32 + k)], s3.Ticks[static_cast<size_t>(4 + k)]) << k;
    // A repeat past the end is held to 32 ticks.
    const TSample& s4 = *m->sample(4);
    EXPECT_EQ(s4.Length, 32);
    EXPECT_EQ(s4.Loop, 31);
}

TEST(STCImport, OrnamentFollowsItsCompanionSample)
{
    StcFile f = basicFile();
    // Sample 0 (module sample 1) repeats 5..8: the ornament played with it does the same.
    f.samples = { { 0, 5, 4 }, { 1, 0, 0 } };
    auto m = import(f);
    const TOrnament& o = *m->ornament(2);
    EXPECT_EQ(o.Length, 37);
    EXPECT_EQ(o.Loop, 32);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(o.Steps[static_cast<size_t>(32 + k)], o.Steps[static_cast<size_t>(4 + k)]);
    EXPECT_EQ(o.Steps[1], 12);
    EXPECT_EQ(m->ornament(1), nullptr);
}

TEST(STCImport, Titles)
{
    struct Case {
        std::string text;
        bool sizeMatches;
        std::string title;
    } cases[] = {
        { "SOUND TRACKER v1.3", false, "" },
        { std::string("S.T.FULL EDITION \x7f", 18), false, "" },
        { "My song   ", true, "My song" },
        { "Line\r\nbreak\tin it ", true, "Line  break in it" },
    };
    for (const auto& c : cases) {
        StcFile f = basicFile();
        f.title = c.text;
        auto m = import(f);
        EXPECT_EQ(m->Title, c.title) << c.text;
    }
    // Without a signature, a size word that is not the size holds two more characters.
    StcFile f = basicFile();
    f.title = "Eighteen chars lon";
    Bytes bytes;
    f.build(&bytes);
    bytes[25] = 'g';
    bytes[26] = '!';
    ModuleImage img;
    img.load(bytes.data(), bytes.size());
    auto m = NewModule();
    std::unique_ptr<TModule> second;
    LoadContext ctx;
    ASSERT_TRUE(ImportSTC(img, *m, second, ctx).ok());
    EXPECT_EQ(m->Title, "Eighteen chars long!");
}

TEST(STCImport, MissingPatternAndBrokenStreamsStayBounded)
{
    StcFile f = basicFile();
    f.positions.push_back({ 9, 0 }); // pattern 9 is not in the table
    f.patterns[2] = { Bytes(100, 0x60), Bytes { 0x81 }, Bytes { 0x81 } };
    LoadContext ctx;
    auto m = import(f, &ctx);
    test::expectModuleInRange(*m);
    EXPECT_EQ(m->pattern(3)->Length, 1);
    EXPECT_LE(m->pattern(2)->Length, 2);
    EXPECT_FALSE(ctx.report.empty());
}

TEST(STCImport, PlaysThroughThePlayer)
{
    auto m = import(basicFile());
    NormaliseModule(*m);
    PlayerEngine p;
    startSong(p, *m);
    bool sounded = false;
    bool looped = false;
    for (int tick = 0; tick < 500; ++tick) {
        looped |= p.StepModule() == StepSongLooped;
        sounded |= (p.frame().AmplitudeA & 15) != 0;
    }
    EXPECT_TRUE(sounded);
    EXPECT_TRUE(looped) << "4 short positions at speed 6 end well within 500 ticks";
}

} // namespace
} // namespace zk
