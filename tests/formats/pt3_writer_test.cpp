// PT3 compiler: layout, stream compression and sharing, header rules, the
// size limit, and compile-then-read round trips.
#include <gtest/gtest.h>

#include "core/note_tables.h"
#include "core/player.h"
#include "formats/importers.h"
#include "formats/module_loader.h"
#include "formats/pt3_writer.h"
#include "tests/formats/sized_module.h"

namespace zk {
namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first: bytes 0x2C, 0x01 give 0x012C, which is 300. There is no range check, so `at + 1`
// must lie inside the image.
uint16_t word(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// A refusal is recorded as a failure but does not stop the test: ASSERT_TRUE needs a void
// function, and this one returns a value. Callers go on to index the result, so they count on the
// compile having worked.
Bytes compile(const TModule& m)
{
    Bytes out;
    EXPECT_TRUE(CompilePT3Module(out, m));
    return out;
}

// The stream of channel `ch` of new pattern `p`, up to and including its 0x00.
Bytes stream(const Bytes& img, int p, int ch)
{
    // Two hops: the word at 103 locates the pattern table, and the table entry locates the stream.
    // A pattern takes 6 bytes and a channel 2 of them, so channel B of pattern 1 is the word at
    // table + 8. `p` is the place in the packed table, not the pattern's number in the module.
    size_t at = word(img, word(img, 103) + 6 * static_cast<size_t>(p) + 2 * static_cast<size_t>(ch));
    Bytes s;
    // Parameter bytes may be 0 too; the tests below keep their streams free of them.
    while (at < img.size()) {
        s.push_back(img[at]);
        if (img[at++] == 0)
            break;
    }
    return s;
}

// Runs the image through the real reader, so round-trip tests check the writer against the
// reader's view of the format. A second module, if the reader makes one, is dropped unless the
// caller passes `second`.
std::unique_ptr<TModule> reread(const Bytes& img, std::unique_ptr<TModule>* second = nullptr)
{
    auto image = std::make_unique<ModuleImage>();
    image->load(img.data(), img.size());
    auto m = NewModule();
    std::unique_ptr<TModule> s;
    LoadContext ctx;
    EXPECT_TRUE(ReadPT3Module(*image, *m, s, ctx).ok());
    if (second)
        *second = std::move(s);
    return m;
}

// Naming a cell is enough to bring its pattern into being, so a test that needs a pattern to be
// absent must not call this for it.
TChannelCell& cellOf(TModule& m, int p, int line, int ch)
{
    return m.ensurePattern(p).Lines[static_cast<size_t>(line)].Channel[static_cast<size_t>(ch)];
}

// Length doubles as the write index, so it must be zeroed first. Loop keeps its old value, and the
// named patterns are not created here.
void setPositions(TModule& m, std::initializer_list<int> ps)
{
    m.Positions.Length = 0;
    for (int p : ps)
        m.Positions.Pattern[static_cast<size_t>(m.Positions.Length++)] = p;
}

// Registers of the first `ticks` ticks of the song, as the player computes them.
std::vector<std::array<uint8_t, 14>> songRegisters(TModule& m, int ticks)
{
    // The engine is local, so no player state passes from one song to the next. Comparing two
    // results asks whether modules sound alike, which can hold even where their cells differ.
    PlayerEngine p;
    p.SelectPlayer(&m, 1);
    p.SetDelay(m.Speed);
    p.SetCurrentPosition(0);
    p.ResetPlayer(true);
    std::vector<std::array<uint8_t, 14>> regs;
    for (int t = 0; t < ticks; ++t) {
        p.StepModule();
        regs.push_back(p.frame().registers());
    }
    return regs;
}

TEST(PT3Writer, UsedPatternsArePackedInOrder)
{
    auto m = NewModule();
    // The patterns in use are 2 and 5, which become 0 and 1 in ascending order, not in order of
    // first appearance. Positions 5, 2, 5 are thus 1, 0, 1, stored times three as 3, 0, 3 and
    // closed by 255.
    setPositions(*m, { 5, 2, 5 });
    cellOf(*m, 5, 0, 0).Note = 10;
    cellOf(*m, 2, 0, 0).Note = 20;
    Bytes img = compile(*m);
    EXPECT_EQ(img[101], 3);
    EXPECT_EQ((Bytes { img[201], img[202], img[203], img[204] }), (Bytes { 3, 0, 3, 255 }));
    // The position list starts at 201 and holds three entries and the 255, so the table follows at
    // 201 + 3 + 1 = 205.
    EXPECT_EQ(word(img, 103), 3 + 202);
    // 0xB1, 0x40 sets a skip of 64 lines, the whole length of a new pattern, so one note byte
    // covers it all. Notes are stored as 0x50 plus the note number.
    EXPECT_EQ(stream(img, 0, 0), (Bytes { 0xB1, 0x40, 0x50 + 20, 0x00 }));
    EXPECT_EQ(stream(img, 1, 0), (Bytes { 0xB1, 0x40, 0x50 + 10, 0x00 }));
}

TEST(PT3Writer, EmptyAndIdenticalStreamsAreShared)
{
    auto m = NewModule();
    // Three used patterns, packed as 0, 1 and 2, so the module's pattern 3 is found at table + 12
    // below.
    setPositions(*m, { 0, 1, 3 });
    m->ensurePattern(0);
    cellOf(*m, 1, 0, 1).Note = 7;
    cellOf(*m, 3, 0, 1).Note = 7; // the same as pattern 1 under another number
    Bytes img = compile(*m);
    const Bytes empty { 0xB1, 0x40, 0xD0, 0x00 };
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(stream(img, 0, ch), empty);
    uint16_t table = word(img, 103);
    EXPECT_EQ(word(img, table), word(img, table + 2)) << "channels A and B of pattern 0 share";
    EXPECT_EQ(word(img, table + 6 + 2), word(img, table + 12 + 2)) << "patterns 1 and 3 share channel B";
    EXPECT_EQ(stream(img, 1, 1), (Bytes { 0xB1, 0x40, 0x57, 0x00 }));
    // The pattern table, two distinct streams, ornament 0: nothing else.
    EXPECT_EQ(img.size(), table + 18u + 4 + 4 + 3);
}

TEST(PT3Writer, AbsentPatternCompilesAs64EmptyLines)
{
    auto m = NewModule();
    // Pattern 9 is named by a position but never created. The writer still has to give it a table
    // entry, and as the only pattern in use it becomes number 0.
    setPositions(*m, { 9 });
    Bytes img = compile(*m);
    EXPECT_EQ(stream(img, 0, 2), (Bytes { 0xB1, 0x40, 0xD0, 0x00 }));
}

TEST(PT3Writer, DataEndingLikeAPairsTrailerStillLoadsAsOneModule)
{
    // The last ornament's steps are the bytes "02TS": without a byte after
    // them the file would read as a Turbo Sound pair of an unknown format.
    auto m = NewModule();
    setPositions(*m, { 0 });
    TOrnament& o = m->ensureOrnament(1);
    o.Length = 5;
    // The leading 1 is an ordinary step that keeps the four letters at the very end of the
    // ornament's data.
    o.Steps = { 1, '0', '2', 'T', 'S' };
    cellOf(*m, 0, 0, 0) = { .Note = 30, .Sample = 1, .Ornament = 1 };
    Bytes img = compile(*m);
    // Guards the iterator arithmetic below: `img.end() - 5` is only valid if the image has at
    // least five bytes.
    ASSERT_GE(img.size(), 5u);
    EXPECT_EQ((Bytes(img.end() - 5, img.end())), (Bytes { '0', '2', 'T', 'S', 0 }));
    LoadContext ctx;
    const LoadResult r = LoadModuleBytes(img, "song.pt3", ctx);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->format, FormatPT3);
    ASSERT_NE(r->module->ornament(1), nullptr);
    EXPECT_EQ(*r->module->ornament(1), o);
}

TEST(PT3Writer, OnlyUsedSamplesAndOrnamentsAreWritten)
{
    auto m = NewModule();
    setPositions(*m, { 0 });
    m->ensureSample(1);
    m->ensureSample(2);
    m->ensureOrnament(3);
    m->ensureOrnament(4);
    auto& c = cellOf(*m, 0, 0, 0);
    c.Note = 30;
    c.Sample = 2;
    c.Ornament = 3;
    cellOf(*m, 1, 0, 0) = { .Note = 1, .Sample = 1, .Ornament = 4 }; // pattern 1: no position names it
    cellOf(*m, 0, 1, 0) = { .Note = 31, .Sample = 9 }; // a sample that does not exist
    Bytes img = compile(*m);
    // Sample pointers start at 105 and take two bytes each: sample 1 is at 107, sample 2 at 109
    // and sample 9 at 123.
    EXPECT_EQ(word(img, 105 + 2), 0) << "sample 1 only in an unused pattern";
    EXPECT_NE(word(img, 105 + 4), 0);
    uint16_t s9 = word(img, 105 + 18);
    ASSERT_NE(s9, 0);
    // Loop 0, length 1, then one silent tick: 0x01 switches the envelope off, and 0x90 is tone off
    // (0x10) and noise off (0x80) with amplitude 0.
    EXPECT_EQ((Bytes { img[s9], img[s9 + 1u], img[s9 + 2u], img[s9 + 3u], img[s9 + 4u], img[s9 + 5u] }),
        (Bytes { 0, 1, 0x01, 0x90, 0x00, 0x00 }));
    // No cell names ornament 0, yet it is written: loop 0, length 1 and a single step of 0.
    // Ornament pointers start at 169, so ornament 3 is at 175 and ornament 4 at 177.
    uint16_t o0 = word(img, 169);
    EXPECT_EQ((Bytes { img[o0], img[o0 + 1u], img[o0 + 2u] }), (Bytes { 0, 1, 0 }));
    EXPECT_NE(word(img, 169 + 6), 0);
    EXPECT_EQ(word(img, 169 + 8), 0);
}

TEST(PT3Writer, LinesSoundingWithoutSampleKeepTheStartingSample)
{
    // Every channel starts on sample 1: a line that sounds without naming a
    // sample plays it, so it must be in the image whenever it exists.
    struct Case {
        const char* what;
        TChannelCell cell; // pattern 0, line 0, channel C
        bool sampleOneExists;
        bool written;
    } cases[] = {
        { "a note without a sample", { .Note = 40 }, true, true },
        { "a vibrato switching a silent channel on", { .Command = CmdVibrato, .Parameter = 0x21 }, true,
            true },
        { "a note naming its sample", { .Note = 40, .Sample = 2 }, true, false },
        { "a release", { .Note = NoteRelease }, true, false },
        { "no sample 1 to play", { .Note = 40 }, false, false },
    };
    for (const auto& c : cases) {
        auto m = NewModule();
        setPositions(*m, { 0, 1 });
        if (c.sampleOneExists)
            m->ensureSample(1).Ticks[0] = { .Amplitude = 9, .ToneOn = true };
        m->ensureSample(2).Ticks[0] = { .Amplitude = 4, .NoiseOn = true };
        cellOf(*m, 0, 0, 2) = c.cell;
        // Keeps sample 2 in use in every case, whatever the tested cell names, so only the
        // presence of sample 1 varies.
        cellOf(*m, 1, 0, 0) = { .Note = 41, .Sample = 2 };
        Bytes img = compile(*m);
        EXPECT_EQ(word(img, 105 + 2) != 0, c.written) << c.what;
        auto back = reread(img);
        // A pointer check alone would not show that the right sample is heard. This compares the
        // chip registers of 20 ticks before and after the round trip.
        EXPECT_EQ(songRegisters(*back, 20), songRegisters(*m, 20)) << c.what;
    }
}

TEST(PT3Writer, HeaderText)
{
    // The Zelvik flag picks the header only at level 1; levels 0 and 2 give the same text with it
    // on or off.
    struct Case {
        int level;
        bool zelvik;
        const char* header;
    } cases[] = {
        { 0, true, "ProTracker 3.5 compilation of " },
        { 0, false, "ProTracker 3.5 compilation of " },
        { 1, true, "Zelvik Tracker II 1.0 module: " },
        { 1, false, "ProTracker 3.6 compilation of " },
        { 2, true, "ProTracker 3.7 compilation of " },
        { 2, false, "ProTracker 3.7 compilation of " },
    };
    for (const auto& c : cases) {
        auto m = NewModule();
        m->FeaturesLevel = c.level;
        m->ZelvikTrackerII = c.zelvik;
        m->Title = "A title that is longer than thirty-two characters";
        m->Author = "Me";
        Bytes img = compile(*m);
        EXPECT_EQ(std::string(img.begin(), img.begin() + 30), c.header);
        // Bytes 30 to 98 are 69 characters: the title cut to 32, " by " (4), the author padded to
        // 32, and byte 98. After "Me" that leaves 30 spaces of padding plus the one at byte 98,
        // hence 31.
        EXPECT_EQ(std::string(img.begin() + 30, img.begin() + 99),
            "A title that is longer than thir by Me" + std::string(31, ' '));
    }
}

TEST(PT3Writer, PortamentoWritesPeriodDifference)
{
    auto m = NewModule();
    m->NoteTable = 2;
    setPositions(*m, { 0 });
    cellOf(*m, 0, 0, 0).Note = 24;
    cellOf(*m, 0, 1, 0) = { .Note = 36, .Command = CmdPortamento, .Delay = 1, .Parameter = 5 };
    cellOf(*m, 0, 2, 0) = { .Note = 24, .Command = CmdPortamento, .Delay = 2, .Parameter = 7 };
    m->ensurePattern(0).Length = 3;
    Bytes img = compile(*m);
    int down = NotePeriod(2, 36) - NotePeriod(2, 24); // negative: a higher note
    unsigned d1 = static_cast<unsigned>(-down);
    // Line 1's slide of 5 per line has covered 5 of its distance when line 2
    // starts: the rest is pending and joins the way back down.
    unsigned d2 = static_cast<unsigned>(down + 5 + NotePeriod(2, 24) - NotePeriod(2, 36));
    size_t at = word(img, word(img, 103));
    // By line: a skip of 1 and note 24; then effect 0x02, note 36, delay 1, distance d1 and step
    // 0xFFFB (-5, since the period falls); then effect 0x02, note 24, delay 2, distance d2 and
    // step 7. The parameters follow the note because the note ends the line. In d2 the two period
    // differences cancel, leaving 5 whatever the note table holds.
    Bytes expect { 0xB1, 0x01, 0x50 + 24, 0x02, 0x50 + 36, 0x01, static_cast<uint8_t>(d1),
        static_cast<uint8_t>(d1 >> 8), 0xFB, 0xFF, 0x02, 0x50 + 24, 0x02, static_cast<uint8_t>(d2),
        static_cast<uint8_t>(d2 >> 8), 0x07, 0x00, 0x00 };
    EXPECT_EQ(Bytes(img.begin() + static_cast<long>(at), img.begin() + static_cast<long>(at + expect.size())),
        expect);
}

TEST(PT3Writer, DownwardStepOfZeroIsWordZero)
{
    // The step word of a downward slide is -parameter: for parameter 0 that is
    // 0x0000, not 0xFF00 (-256 on a Z80 player), and the sound is kept.
    const int delta = NotePeriod(2, 36) - NotePeriod(2, 0); // negative: up from note 0
    const auto lo = static_cast<uint8_t>(-delta), hi = static_cast<uint8_t>(-delta >> 8);
    struct Case {
        uint8_t command;
        Bytes expect; // channel A's stream of a one-line pattern
    } cases[] = {
        { 2, { 0xD1, 0x01, 0xB1, 0x01, 0x50 + 36, 0x02, 0x00, 0x00, 0x00 } },
        { 10, { 0xD1, 0x08, 0xB1, 0x01, 0x50 + 36, 0x02, 0x00, 0x00, 0x00 } },
        { 3, { 0xD1, 0x02, 0xB1, 0x01, 0x50 + 36, 0x02, lo, hi, 0x00, 0x00, 0x00 } },
    };
    for (const auto& c : cases) {
        auto m = NewModule();
        m->NoteTable = 2;
        setPositions(*m, { 0 });
        m->ensureSample(1).Ticks[0] = { .Amplitude = 15, .ToneOn = true };
        m->ensurePattern(0).Length = 1;
        cellOf(*m, 0, 0, 0) = { .Note = 36, .Sample = 1, .Command = c.command, .Delay = 2 };
        Bytes img = compile(*m);
        // The helper that cuts a stream at its first 0x00 is no use here, as the zero step word
        // would end it early. The expected length sets the range instead.
        size_t at = word(img, word(img, 103));
        EXPECT_EQ(
            Bytes(img.begin() + static_cast<long>(at), img.begin() + static_cast<long>(at + c.expect.size())),
            c.expect)
            << "command " << int(c.command);
        auto back = reread(img);
        EXPECT_EQ(songRegisters(*back, 40), songRegisters(*m, 40)) << "command " << int(c.command);
    }
}

// A module that PT3 holds exactly: every command, envelope, noise, skip runs
// of many lengths, samples and ornaments, a 256-line pattern.
std::unique_ptr<TModule> richModule()
{
    auto m = NewModule();
    m->Title = "Rich";
    m->Author = "Tester";
    m->NoteTable = 1;
    m->Speed = 5;
    m->FeaturesLevel = 1;
    // The flag survives a round trip only at level 1. The headers for levels 0 and 2 do not carry
    // it, so it would read back as false.
    m->ZelvikTrackerII = true;
    setPositions(*m, { 0, 1, 0, 1 });
    m->Positions.Loop = 1;

    auto& s2 = m->ensureSample(2);
    s2.Length = 3;
    s2.Loop = 1;
    s2.Ticks[0]
        = { .ToneOffset = -300, .ToneAccumulate = true, .Amplitude = 15, .EnvelopeOn = true, .ToneOn = true };
    // -16 and, in the next tick, 15 are the ends of the range of the extra offset, which has five
    // signed bits in the tick's first byte.
    s2.Ticks[1] = { .Amplitude = 9,
        .AmplitudeSlide = true,
        .AmplitudeSlideUp = true,
        .ExtraAccumulate = true,
        .ExtraOffset = -16,
        .NoiseOn = true };
    s2.Ticks[2]
        = { .ToneOffset = 32767, .Amplitude = 1, .AmplitudeSlide = true, .ExtraOffset = 15, .ToneOn = true };
    auto& s7 = m->ensureSample(7);
    s7.Length = 64;
    // 64 ticks is the most the reader keeps, and the loop sits on the last of them.
    s7.Loop = 63;
    for (size_t t = 0; t < 64; ++t)
        s7.Ticks[t] = { .ToneOffset = static_cast<int16_t>(t * 3),
            .Amplitude = static_cast<uint8_t>(t & 15),
            .ToneOn = true };
    auto& o1 = m->ensureOrnament(1);
    o1.Length = 4;
    o1.Loop = 2;
    o1.Steps = { -3, 0, 12, 5 };
    auto& o5 = m->ensureOrnament(5);
    // The length is stored in one byte, so 255 is the largest that fits. The steps run from -128
    // to 126, covering the sign bit.
    o5.Length = 255;
    o5.Loop = 254;
    for (size_t i = 0; i < 255; ++i)
        o5.Steps[i] = static_cast<int8_t>(i - 128);

    auto& p0 = m->ensurePattern(0);
    p0.Length = 48;
    auto A = [&](int line) -> TChannelCell& { return cellOf(*m, 0, line, 0); };
    auto B = [&](int line) -> TChannelCell& { return cellOf(*m, 0, line, 1); };
    auto C = [&](int line) -> TChannelCell& { return cellOf(*m, 0, line, 2); };
    A(0) = { .Note = 24, .Sample = 2, .Ornament = 1, .Volume = 12, .EnvelopeType = 15 };
    A(1) = { .Note = 26, .Command = CmdToneSlideDown, .Delay = 2, .Parameter = 5 };
    A(2) = { .Note = 28, .Command = CmdToneSlideUp, .Delay = 1, .Parameter = 3 };
    A(3) = { .Note = 40, .Sample = 7, .Command = CmdPortamento, .Delay = 1, .Parameter = 4 };
    A(5) = { .Note = 30, .Volume = 15, .Command = CmdSampleOffset, .Parameter = 7 };
    A(6) = { .Ornament = 5 };
    A(9) = { .Note = 31, .Command = CmdOrnamentOffset, .Parameter = 2 };
    A(10) = { .Note = 32, .Command = CmdVibrato, .Parameter = 0x23 };
    A(17) = { .Note = NoteRelease };
    A(20) = { .Note = 33, .Command = CmdEnvelopeSlideDown, .Delay = 3, .Parameter = 10 };
    A(21) = { .Note = 34, .Command = CmdEnvelopeSlideUp, .Delay = 2, .Parameter = 1 };
    A(22) = { .Note = 35, .Command = CmdSetSpeed, .Parameter = 6 };
    A(40) = { .Volume = 3 };
    B(0) = { .Note = 12, .Sample = 2, .EnvelopeType = 8 };
    p0.Lines[0].Envelope = 0x0345;
    B(4) = { .Note = 13, .EnvelopeType = 10 };
    p0.Lines[4].Envelope = 0x0012;
    B(8) = { .Note = 14, .Ornament = 1, .EnvelopeType = 15 };
    B(12) = { .Note = 15, .EnvelopeType = 15 };
    B(13) = { .Note = 16, .Sample = 7, .Ornament = 5, .EnvelopeType = 12 };
    p0.Lines[13].Envelope = 0x0100;
    B(14) = { .EnvelopeType = 15 };
    for (int line = 8; line < 48; ++line)
        p0.Lines[static_cast<size_t>(line)].Noise = line < 30 ? 5 : 31;
    // Notes 95 and 0 are the ends of the range: 0x50 + 95 is 0xAF, directly below the 0xB0
    // command.
    C(7) = { .Note = 95, .Sample = 2 };
    C(8) = { .Note = 0 };
    C(47) = { .Note = 50 };

    auto& p1 = m->ensurePattern(1);
    p1.Length = 256;
    cellOf(*m, 1, 0, 0) = { .Note = 60, .Sample = 7, .Volume = 1 };
    // The last line of the longest pattern, after 255 empty ones in this channel, which takes the
    // one-byte skip count to its limit.
    cellOf(*m, 1, 255, 1) = { .Note = 61, .Sample = 2 };
    cellOf(*m, 1, 100, 2) = { .Note = NoteRelease };
    return m;
}

TEST(PT3Writer, RichModuleSurvivesCompileAndRead)
{
    auto m = richModule();
    // Both patterns are used and already numbered 0 and 1, so packing leaves their numbers alone
    // and the modules can be compared directly. The cell loop only serves to locate a difference,
    // and it also covers the lines beyond pattern 0's length of 48.
    auto back = reread(compile(*m));
    EXPECT_TRUE(ModulesEqual(*m, *back));
    for (int p = 0; p <= 1; ++p)
        for (int line = 0; line < 256; ++line)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(back->pattern(p)->Lines[static_cast<size_t>(line)].Channel[static_cast<size_t>(ch)],
                    m->pattern(p)->Lines[static_cast<size_t>(line)].Channel[static_cast<size_t>(ch)])
                    << "pattern " << p << " line " << line << " channel " << ch;
}

TEST(PT3Writer, WhatPT3CannotHold)
{
    // Each case changes one thing in a plain module and says what reads back.
    struct Case {
        const char* what;
        void (*change)(TModule&);
        void (*expect)(TModule&); // applied to the original before comparing
    } cases[] = {
        { "a sample on a line without a note is not written",
            [](TModule& m) { cellOf(m, 0, 1, 0).Sample = 3; },
            [](TModule& m) { cellOf(m, 0, 1, 0).Sample = 0; } },
        { "a repeated volume is not written",
            [](TModule& m) { cellOf(m, 0, 2, 0) = { .Note = 5, .Volume = 4 }; },
            [](TModule& m) { cellOf(m, 0, 2, 0).Volume = 0; } },
        { "a repeated sample is not written",
            [](TModule& m) { cellOf(m, 0, 2, 0) = { .Note = 5, .Sample = 3 }; },
            [](TModule& m) { cellOf(m, 0, 2, 0).Sample = 0; } },
        { "a delay on commands without one is dropped",
            [](TModule& m) {
                // A sample offset has a single parameter byte in the stream, which leaves no place
                // for the delay.
                cellOf(m, 0, 1, 0) = { .Note = 5, .Command = CmdSampleOffset, .Delay = 3, .Parameter = 1 };
            },
            [](TModule& m) { cellOf(m, 0, 1, 0).Delay = 0; } },
        { "speed 0 is no command", [](TModule& m) { cellOf(m, 0, 1, 0).Command = CmdSetSpeed; },
            [](TModule& m) { cellOf(m, 0, 1, 0).Command = 0; } },
        { "commands 7, 8 and 12-15 are not PT3 commands",
            [](TModule& m) { cellOf(m, 0, 1, 0) = { .Note = 5, .Command = 12, .Parameter = 9 }; },
            [](TModule& m) { cellOf(m, 0, 1, 0) = { .Note = 5 }; } },
        { "an envelope period on a line without a shape is dropped",
            [](TModule& m) { m.ensurePattern(0).Lines[3].Envelope = 77; },
            [](TModule& m) { m.ensurePattern(0).Lines[3].Envelope = 0; } },
        { "a slide direction without a slide is dropped",
            [](TModule& m) { m.ensureSample(3).Ticks[0].AmplitudeSlideUp = true; },
            [](TModule& m) { m.ensureSample(3).Ticks[0].AmplitudeSlideUp = false; } },
        { "a sample's disabled flag is not stored", [](TModule& m) { m.ensureSample(3).Enabled = false; },
            [](TModule& m) { m.ensureSample(3).Enabled = true; } },
        { "unused samples and ornaments are left out", [](TModule& m) { m.ensureOrnament(9); },
            [](TModule& m) { m.Ornaments[9].reset(); } },
        { "position colours are not stored", [](TModule& m) { m.Positions.Color[0] = 3; },
            [](TModule& m) { m.Positions.Color[0] = 0; } },
        { "256 positions keep their first 255",
            [](TModule& m) {
                // The position count is one byte at 101, so 256 does not fit. The loop pointed at
                // the dropped position and moves to the last one kept, 254.
                m.Positions.Length = 256;
                m.Positions.Loop = 255;
            },
            [](TModule& m) {
                m.Positions.Length = 255;
                m.Positions.Loop = 254;
            } },
    };
    for (const auto& c : cases) {
        auto m = NewModule();
        m->FeaturesLevel = 1;
        m->ZelvikTrackerII = true;
        setPositions(*m, { 0 });
        cellOf(*m, 0, 0, 0) = { .Note = 1, .Sample = 3, .Volume = 4 };
        m->ensureSample(3).Ticks[0].Amplitude = 5;
        m->ensurePattern(0).Length = 8;
        c.change(*m);
        auto back = reread(compile(*m));
        // Must come after the compile, as it edits the same module to turn the input into the
        // expected result.
        c.expect(*m);
        EXPECT_TRUE(ModulesEqual(*m, *back)) << c.what;
    }
}

TEST(PT3Writer, SizeLimit)
{
    // 85 patterns of 256 lines whose notes all differ: far beyond 65536 bytes.
    auto m = NewModule();
    test::fillTooLargeForPT3(*m);
    Bytes out;
    EXPECT_FALSE(CompilePT3Module(out, *m));
    // Fewer patterns fit, and the image never passes 65536 bytes.
    m->Positions.Length = 20;
    ASSERT_TRUE(CompilePT3Module(out, *m));
    EXPECT_LE(out.size(), PT3MaxImageSize);
}

TEST(PT3Writer, TurboSoundFileTrailer)
{
    Bytes a(300, 1), b(200, 2);
    Bytes f = JoinTurboSoundFile(a, b);
    // 300 + 200 bytes of modules and a 16-byte trailer.
    ASSERT_EQ(f.size(), 516u);
    EXPECT_EQ(f[299], 1);
    EXPECT_EQ(f[300], 2);
    // Each module has a "PT3!" tag and its size, low byte first: 300 is 0x012C and 200 is 0x00C8.
    // The literal is split before "02TS" because a hex escape would otherwise take in the digits 0
    // and 2, and the explicit length 16 keeps the embedded zero byte from ending the string.
    EXPECT_EQ(std::string(f.end() - 16, f.end()),
        std::string("PT3!\x2c\x01PT3!\xc8\x00"
                    "02TS",
            16));
}

} // namespace
} // namespace zk
