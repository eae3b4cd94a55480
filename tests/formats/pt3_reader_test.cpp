// PT3 reader: header kinds, sample and ornament decoding, pattern streams,
// skip counts, noise, effect parameters and the Turbo Sound split.
#include <gtest/gtest.h>

#include <map>

#include "formats/importers.h"
#include "image_builder.h"

namespace zk {
namespace {

using test::ImageBuilder;
using Bytes = std::vector<uint8_t>;

// A PT3 image laid out by hand: header, positions, a pattern table holding
// patterns 0..max, the streams, then samples and ornaments.
struct Pt3File {
    std::string header = "ProTracker 3.6 compilation of ";
    uint8_t byte98 = ' ';
    std::vector<uint8_t> positions; // pattern numbers
    std::map<int, std::array<int, 3>> patterns; // pattern -> stream indices
    std::vector<Bytes> streams;
    std::map<int, Bytes> samples, ornaments; // number -> record bytes

    ModuleImage build() const
    {
        ImageBuilder b;
        b.text(header, 30).text("Title", 32).text(" by ").text("Author", 32).u8(byte98);
        b.u8(1).u8(3).u8(static_cast<uint8_t>(positions.size())).u8(0).u16(0);
        b.at(201);
        for (uint8_t p : positions)
            b.u8(static_cast<uint8_t>(p * 3));
        b.u8(255);
        size_t table = b.size();
        b.patch16(103, static_cast<uint16_t>(table));
        int maxPattern = patterns.empty() ? 0 : patterns.rbegin()->first;
        b.fill(6 * static_cast<size_t>(maxPattern + 1));
        std::vector<size_t> at;
        for (const Bytes& s : streams) {
            at.push_back(b.size());
            for (uint8_t v : s)
                b.u8(v);
        }
        for (const auto& [p, chans] : patterns)
            for (int ch = 0; ch < 3; ++ch)
                b.patch16(table + 6 * static_cast<size_t>(p) + 2 * static_cast<size_t>(ch),
                    static_cast<uint16_t>(at[static_cast<size_t>(chans[static_cast<size_t>(ch)])]));
        for (const auto& [n, rec] : samples) {
            b.patch16(105 + 2 * static_cast<size_t>(n), static_cast<uint16_t>(b.size()));
            for (uint8_t v : rec)
                b.u8(v);
        }
        for (const auto& [n, rec] : ornaments) {
            b.patch16(169 + 2 * static_cast<size_t>(n), static_cast<uint16_t>(b.size()));
            for (uint8_t v : rec)
                b.u8(v);
        }
        return b.image();
    }
};

// One pattern whose channels are given; the other streams hold 64 empty lines.
Pt3File onePattern(Bytes a, Bytes b = { 0xB1, 0x40, 0xD0, 0x00 }, Bytes c = { 0xB1, 0x40, 0xD0, 0x00 })
{
    Pt3File f;
    f.positions = { 0 };
    f.streams = { std::move(a), std::move(b), std::move(c) };
    f.patterns[0] = { 0, 1, 2 };
    return f;
}

class Answers : public LoadQuestions {
public:
    explicit Answers(bool yes)
        : yes_(yes)
    {
    }
    bool askTurboSoundImport() override
    {
        ++asked;
        return yes_;
    }
    bool askFxmParameters(FxmParameters&) override { return true; }
    int asked = 0;

private:
    bool yes_;
};

struct Loaded {
    std::unique_ptr<TModule> m, second;
    LoadContext ctx;
};

std::unique_ptr<Loaded> read(const Pt3File& f, LoadQuestions* q = nullptr, LoadOptions opt = {})
{
    auto r = std::make_unique<Loaded>();
    r->ctx.options = opt;
    r->ctx.questions = q;
    r->m = NewModule();
    auto img = std::make_unique<ModuleImage>(f.build());
    EXPECT_TRUE(ReadPT3Module(*img, *r->m, r->second, r->ctx).ok());
    return r;
}

const TChannelCell& cell(const TModule& m, int pattern, int line, int ch)
{
    return m.pattern(pattern)->Lines[static_cast<size_t>(line)].Channel[static_cast<size_t>(ch)];
}

TEST(PT3Reader, HeaderGivesFeaturesLevelAndHeaderFlag)
{
    struct Case {
        const char* header;
        int level;
        bool zelvik;
    } cases[] = {
        // clang-format off
        { "ProTracker 3.5 compilation of ", 0, false },
        { "ProTracker 3.0 compilation of ", 0, false },
        { "ProTracker 3.6 compilation of ", 1, false },
        { "ProTracker 3.x compilation of ", 1, false },
        { "ProTracker 3.7 compilation of ", 2, false },
        { "ProTracker 3.9 compilation of ", 2, false },
        { "Zelvik Tracker II 1.0 module: ", 1, true },
        { "Another tracker 1.0 module:   ", 0, true }, // any other header
        // clang-format on
    };
    for (const auto& c : cases) {
        Pt3File f = onePattern({ 0xD0, 0x00 });
        f.header = c.header;
        auto r = read(f);
        EXPECT_EQ(r->m->FeaturesLevel, c.level) << c.header;
        EXPECT_EQ(r->m->ZelvikTrackerII, c.zelvik) << c.header;
        EXPECT_EQ(r->m->Title, "Title");
        EXPECT_EQ(r->m->Author, "Author");
    }
    // With detection off the module keeps what it had.
    Pt3File f = onePattern({ 0xD0, 0x00 });
    f.header = "ProTracker 3.5 compilation of ";
    LoadOptions off;
    off.detectFeaturesLevel = false;
    off.detectModuleHeader = false;
    auto r = read(f, nullptr, off);
    EXPECT_EQ(r->m->FeaturesLevel, 1);
    EXPECT_TRUE(r->m->ZelvikTrackerII);
}

TEST(PT3Reader, SkipCountHoldsUntilChanged)
{
    // Note 0 on line 0, lines 1-3 silent, line 4 empty with the skip of 4
    // still in force, note 1 on line 8, end of pattern at line 12.
    auto r = read(onePattern({ 0xB1, 0x04, 0x50, 0xD0, 0x51, 0x00 }));
    const TModule& m = *r->m;
    EXPECT_EQ(m.pattern(0)->Length, 12);
    EXPECT_EQ(cell(m, 0, 0, 0).Note, 0);
    for (int line : { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11 })
        EXPECT_EQ(cell(m, 0, line, 0), TChannelCell {}) << line;
    EXPECT_EQ(cell(m, 0, 8, 0).Note, 1);
}

TEST(PT3Reader, NoiseIsCarriedAcrossLines)
{
    auto r = read(
        onePattern({ 0xB1, 0x08, 0xD0, 0xD0, 0xD0, 0x00 }, { 0x27, 0xB1, 0x10, 0xD0, 0x3F, 0xD0, 0x00 }));
    const TPattern& p = *r->m->pattern(0);
    EXPECT_EQ(p.Length, 24);
    for (int line = 0; line < 16; ++line)
        EXPECT_EQ(p.Lines[static_cast<size_t>(line)].Noise, 7) << line;
    for (int line = 16; line < 24; ++line)
        EXPECT_EQ(p.Lines[static_cast<size_t>(line)].Noise, 31) << line;
}

TEST(PT3Reader, ChannelCommands)
{
    // One channel A line per row; the expected cell and envelope period.
    struct Case {
        Bytes bytes;
        TChannelCell cell;
        uint16_t envelope;
    } cases[] = {
        { { 0x5C }, { .Note = 12 }, 0 },
        { { 0xC0 }, { .Note = NoteRelease }, 0 },
        { { 0xD5, 0xC9, 0xD0 }, { .Sample = 5, .Volume = 9 }, 0 },
        { { 0x10, 0x08, 0xD0 }, { .Sample = 4, .EnvelopeType = 15 }, 0 },
        { { 0x1C, 0x01, 0x23, 0x06, 0xD0 }, { .Sample = 3, .EnvelopeType = 12 }, 0x0123 },
        { { 0xB8, 0x00, 0x40, 0xD0 }, { .EnvelopeType = 7 }, 0x0040 },
        { { 0x40, 0xD0 }, { .EnvelopeType = 15 }, 0 },
        { { 0xB4, 0x00, 0x10, 0x40, 0xD0 }, { .EnvelopeType = 3 }, 0x0010 },
        { { 0x43, 0xB0, 0xD0 }, { .Ornament = 3, .EnvelopeType = 15 }, 0 },
        { { 0xF7, 0x0A, 0x60 }, { .Note = 16, .Sample = 5, .Ornament = 7, .EnvelopeType = 15 }, 0 },
        { { 0x06, 0x07, 0x0A, 0x0F, 0x00, 0xD0 }, {}, 0 },
        // Effects: the command byte, the line end, then the parameters.
        { { 0x01, 0xD0, 0x03, 0x05, 0x00 }, { .Command = CmdToneSlideDown, .Delay = 3, .Parameter = 5 }, 0 },
        { { 0x01, 0xD0, 0x02, 0xFB, 0xFF }, { .Command = CmdToneSlideUp, .Delay = 2, .Parameter = 5 }, 0 },
        { { 0x02, 0x60, 0x01, 0x34, 0x12, 0xF0, 0xFF },
            { .Note = 16, .Command = CmdPortamento, .Delay = 1, .Parameter = 16 }, 0 },
        { { 0x03, 0xD0, 0x07 }, { .Command = CmdSampleOffset, .Parameter = 7 }, 0 },
        { { 0x04, 0xD0, 0x02 }, { .Command = CmdOrnamentOffset, .Parameter = 2 }, 0 },
        { { 0x05, 0xD0, 0x02, 0x03 }, { .Command = CmdVibrato, .Parameter = 0x23 }, 0 },
        { { 0x08, 0xD0, 0x04, 0x10, 0x00 }, { .Command = CmdEnvelopeSlideDown, .Delay = 4, .Parameter = 16 },
            0 },
        { { 0x08, 0xD0, 0x04, 0xFF, 0xFF }, { .Command = CmdEnvelopeSlideUp, .Delay = 4, .Parameter = 1 },
            0 },
        { { 0x09, 0xD0, 0x06 }, { .Command = CmdSetSpeed, .Parameter = 6 }, 0 },
        // Several effect bytes on a line: the last one counts.
        { { 0x03, 0x09, 0xD0, 0x06 }, { .Command = CmdSetSpeed, .Parameter = 6 }, 0 },
    };
    for (const auto& c : cases) {
        Bytes a = c.bytes;
        a.push_back(0x00);
        auto r = read(onePattern(a));
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(r->m->pattern(0)->Length, 1);
        EXPECT_EQ(cell(*r->m, 0, 0, 0), c.cell);
        EXPECT_EQ(r->m->pattern(0)->Lines[0].Envelope, c.envelope);
    }
}

TEST(PT3Reader, OrnamentCarriesToEnvelopeCommands)
{
    // 0x45 sets the current ornament; a later 0xB0 repeats it on its line.
    auto r = read(onePattern({ 0x45, 0xD0, 0xB0, 0xD0, 0x00 }));
    EXPECT_EQ(cell(*r->m, 0, 0, 0).Ornament, 5);
    EXPECT_EQ(cell(*r->m, 0, 1, 0).Ornament, 5);
    EXPECT_EQ(cell(*r->m, 0, 1, 0).EnvelopeType, 15);
}

TEST(PT3Reader, SampleTicksAndOrnaments)
{
    Pt3File f = onePattern({ 0xD0, 0x00 });
    f.samples[1] = { 1, 3, // loop, length
        0x00, 0x9F, 0x00, 0x00, // tone off, noise off, amplitude 15
        0xC4, 0x6A, 0xFE, 0xFF, // slide up, extra +2, tone offset -2, both accumulate
        0x3F, 0x30, 0x10, 0x00 }; // envelope off, extra -1, tone off, extra accumulate
    f.samples[31] = { 0, 0 }; // length 0: one silent tick
    f.ornaments[2] = { 1, 3, 0x00, 0x0C, 0xF4 };
    f.ornaments[15] = { 0, 0 };
    auto r = read(f);
    const TSample& s = *r->m->sample(1);
    EXPECT_EQ(s.Length, 3);
    EXPECT_EQ(s.Loop, 1);
    TSampleTick t0 { .Amplitude = 15, .EnvelopeOn = true, .ToneOn = false, .NoiseOn = false };
    TSampleTick t1 { .ToneOffset = -2,
        .ToneAccumulate = true,
        .Amplitude = 10,
        .AmplitudeSlide = true,
        .AmplitudeSlideUp = true,
        .EnvelopeOn = true,
        .ExtraAccumulate = true,
        .ExtraOffset = 2,
        .ToneOn = true,
        .NoiseOn = true };
    TSampleTick t2 { .ToneOffset = 16,
        .EnvelopeOn = false,
        .ExtraAccumulate = true,
        .ExtraOffset = -1,
        .ToneOn = false,
        .NoiseOn = true };
    EXPECT_EQ(s.Ticks[0], t0);
    EXPECT_EQ(s.Ticks[1], t1);
    EXPECT_EQ(s.Ticks[2], t2);
    EXPECT_EQ(r->m->sample(31)->Length, 1);
    EXPECT_EQ(r->m->sample(2), nullptr);
    const TOrnament& o = *r->m->ornament(2);
    EXPECT_EQ(o.Length, 3);
    EXPECT_EQ(o.Loop, 1);
    EXPECT_EQ(o.Steps[1], 12);
    EXPECT_EQ(o.Steps[2], -12);
    EXPECT_EQ(r->m->ornament(15)->Length, 1);
    EXPECT_EQ(r->m->ornament(0), nullptr);
}

TEST(PT3Reader, LongSampleKeepsFirst64Ticks)
{
    Pt3File f = onePattern({ 0xD0, 0x00 });
    Bytes rec = { 70, 80 };
    for (int t = 0; t < 80; ++t)
        rec.insert(rec.end(), { 0x00, static_cast<uint8_t>(t & 15), 0, 0 });
    f.samples[4] = rec;
    auto r = read(f);
    const TSample& s = *r->m->sample(4);
    EXPECT_EQ(s.Length, 64);
    EXPECT_EQ(s.Loop, 63);
    EXPECT_EQ(s.Ticks[63].Amplitude, 15);
    EXPECT_FALSE(r->ctx.report.empty());
}

TEST(PT3Reader, PositionsAndSharedPatterns)
{
    Pt3File f;
    f.positions = { 2, 0, 2, 2 };
    f.streams = { { 0x50, 0x00 }, { 0x51, 0x00 }, { 0xD0, 0x00 } };
    f.patterns[0] = { 0, 2, 2 };
    f.patterns[2] = { 1, 2, 2 };
    auto r = read(f);
    const TModule& m = *r->m;
    EXPECT_EQ(m.Positions.Length, 4);
    EXPECT_EQ(m.Positions.Pattern[0], 2);
    EXPECT_EQ(m.Positions.Pattern[1], 0);
    EXPECT_EQ(m.Positions.Pattern[3], 2);
    EXPECT_EQ(cell(m, 2, 0, 0).Note, 1);
    EXPECT_EQ(cell(m, 0, 0, 0).Note, 0);
    EXPECT_EQ(m.pattern(1), nullptr) << "patterns no position names stay absent";
}

TEST(PT3Reader, StreamWithoutLineEndIsCutAndBounded)
{
    // Channel B sets noise forever (0x20 never ends a line): the pattern stops
    // at the broken line instead of running on.
    // The broken stream lies last, so only zero bytes follow it.
    Pt3File f = onePattern({ 0xB1, 0x02, 0x50, 0x51, 0x52, 0x00 }, { 0xB1, 0x40, 0xD0, 0x00 },
        { 0xB1, 0x04, 0xD0, 0x20, 0x20, 0x20 });
    f.patterns[0] = { 0, 2, 1 };
    auto r = read(f);
    EXPECT_EQ(r->m->pattern(0)->Length, 4);
    EXPECT_FALSE(r->ctx.report.empty());

    // Channel A sets an ornament and a volume, then only skips and noise.
    Bytes endless { 0x41, 0xC5 };
    for (int k = 0; k < 20; ++k)
        endless.insert(endless.end(), { 0xB1, 0x02, 0x21 });
    Pt3File g = onePattern({ 0xD0, 0x00 }, { 0xD0, 0x00 }, endless);
    g.patterns[0] = { 2, 0, 1 };
    auto s = read(g);
    EXPECT_EQ(s->m->pattern(0)->Length, 1);
    EXPECT_EQ(s->m->pattern(0)->Lines[0], TPatternLine {}) << "nothing half-read is kept";
}

// A 3.6 file laid out as ProTracker's Turbo Sound convention: positions name
// patterns 24 and up, and pattern 47 - p holds the second chip's part.
Pt3File turboSound36()
{
    Pt3File f;
    f.positions = { 24, 25, 24 };
    f.streams = { { 0x50, 0x00 }, { 0x51, 0x00 }, { 0x52, 0x00 }, { 0x53, 0x00 }, { 0xD0, 0x00 } };
    f.patterns[22] = { 3, 4, 4 };
    f.patterns[23] = { 2, 4, 4 };
    f.patterns[24] = { 0, 4, 4 };
    f.patterns[25] = { 1, 4, 4 };
    f.samples[1] = { 0, 1, 0, 0, 0, 0 }; // the streams do not end the image
    return f;
}

TEST(PT3Reader, TurboSound36AnsweredNoGivesOneModule)
{
    Answers no(false);
    auto r = read(turboSound36(), &no);
    EXPECT_EQ(no.asked, 1);
    EXPECT_EQ(r->second, nullptr);
    const TModule& m = *r->m;
    ASSERT_EQ(m.Positions.Length, 3);
    EXPECT_EQ(m.Positions.Pattern[0], 24);
    EXPECT_EQ(m.Positions.Pattern[1], 25);
    EXPECT_EQ(cell(m, 25, 0, 0).Note, 1);
}

TEST(PT3Reader, TurboSound36AnsweredYesGivesPair)
{
    Answers yes(true);
    auto r = read(turboSound36(), &yes);
    ASSERT_NE(r->second, nullptr);
    const TModule& a = *r->m;
    const TModule& b = *r->second;
    ASSERT_EQ(a.Positions.Length, 3);
    ASSERT_EQ(b.Positions.Length, 3);
    EXPECT_EQ(a.Positions.Pattern[0], 23);
    EXPECT_EQ(a.Positions.Pattern[1], 22);
    EXPECT_EQ(b.Positions.Pattern[1], 22);
    EXPECT_EQ(cell(a, 23, 0, 0).Note, 0) << "first chip: the file's pattern 24";
    EXPECT_EQ(cell(b, 23, 0, 0).Note, 2) << "second chip: the file's pattern 23";
    EXPECT_EQ(cell(a, 22, 0, 0).Note, 1);
    EXPECT_EQ(cell(b, 22, 0, 0).Note, 3);
    EXPECT_EQ(b.Title, "Title");
}

TEST(PT3Reader, NoQuestionWithoutTheTurboSoundLayout)
{
    struct Case {
        const char* header;
        std::vector<uint8_t> positions;
    } cases[] = {
        { "ProTracker 3.6 compilation of ", { 24, 2 } }, // a position below 24
        { "ProTracker 3.5 compilation of ", { 24, 25 } }, // not version 3.6
        { "ProTracker 3.6 compilation of ", { 30 } }, // pattern 17 has no streams
    };
    for (const auto& c : cases) {
        Pt3File f = turboSound36();
        f.header = c.header;
        f.positions = c.positions;
        f.patterns[2] = { 0, 4, 4 };
        f.patterns[30] = { 0, 4, 4 };
        Answers yes(true);
        auto r = read(f, &yes);
        EXPECT_EQ(yes.asked, 0) << c.header;
        EXPECT_EQ(r->second, nullptr);
    }
}

TEST(PT3Reader, TurboSound37PairsByByte98AndSharesSpeed)
{
    Pt3File f;
    f.header = "ProTracker 3.7 compilation of ";
    f.byte98 = 2; // N: position pattern d pairs with 1 - d
    f.positions = { 1 };
    // File pattern 1 (first chip): speed 5 on line 1 in channel B, free C.
    // File pattern 0 (second chip): speed 7 on line 0 in channel A.
    f.streams = { { 0x09, 0xD0, 0x07, 0xD0, 0x00 }, { 0xD0, 0xD0, 0x00 }, { 0xD0, 0x09, 0xD0, 0x05, 0x00 } };
    f.patterns[0] = { 0, 1, 1 };
    f.patterns[1] = { 1, 2, 1 };
    Answers yes(true);
    auto r = read(f, &yes);
    EXPECT_EQ(yes.asked, 0);
    ASSERT_NE(r->second, nullptr);
    const TModule& a = *r->m;
    const TModule& b = *r->second;
    EXPECT_EQ(a.Positions.Pattern[0], 0);
    EXPECT_EQ(b.Positions.Pattern[0], 0);
    // Line 0: the second chip's speed goes to the first chip's channel C.
    EXPECT_EQ(cell(a, 0, 0, 2).Command, CmdSetSpeed);
    EXPECT_EQ(cell(a, 0, 0, 2).Parameter, 7);
    // Line 1: the first chip's speed (channel B) goes to the second chip's channel C.
    EXPECT_EQ(cell(b, 0, 1, 2).Command, CmdSetSpeed);
    EXPECT_EQ(cell(b, 0, 1, 2).Parameter, 5);
    EXPECT_EQ(cell(a, 0, 1, 1).Parameter, 5);
}

TEST(PT3Reader, ZeroImageGives256PositionsOfOneLine)
{
    // No 255 ends the position list; pattern 0 ends before its first line.
    auto img = std::make_unique<ModuleImage>();
    auto m = NewModule();
    std::unique_ptr<TModule> second;
    LoadContext ctx;
    EXPECT_TRUE(ReadPT3Module(*img, *m, second, ctx).ok());
    EXPECT_EQ(m->Positions.Length, 256);
    EXPECT_EQ(m->pattern(0)->Length, 1);
    EXPECT_EQ(second, nullptr);
}

} // namespace
} // namespace zk
