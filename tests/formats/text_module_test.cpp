/*
 * Checks the text form of modules in both directions: hand-made lines go through ReadTextModule
 * and are judged by error code, line number and stored values, while TextModuleFileText output is
 * compared with exact text or read back. The round-trip tests build their input with richModule,
 * which derives a module from a seed, and compare through expectSameAfterRoundTrip, which allows
 * for what the text does not carry. The last test treats single sample, ornament and pattern files
 * the same way. Each test makes its own modules, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/note_tables.h"
#include "formats/text_module.h"

using namespace zk;

namespace {

// A well-formed pattern line with nothing set: envelope, noise, then three channels. Cases that
// need a valid line use it so that the error comes from another line.
const char* const EmptyLine = "....|..|--- .... ....|--- .... ....|--- .... ....";

// Ends each item, the last one too, with CR LF. The position of an item in the list, counted from
// 1, is therefore its line number in the expected errors.
std::string lines(std::initializer_list<std::string> ls)
{
    std::string s;
    for (const std::string& l : ls)
        s += l + "\r\n";
    return s;
}

// A module that uses every field the format carries.
std::unique_ptr<TModule> richModule(int seed)
{
    // All that follows is computed from indexes and the seed, so the same seed gives the same
    // module and a failure can be repeated.
    auto m = NewModule({ 2, false });
    m->Title = "Rich \xE9t\xE9 title";
    m->Author = "Composer #" + std::to_string(seed);
    // The reader rejects a note table of 5, so the remainder keeps the value within 0 to 4 for any
    // seed that is not negative.
    m->NoteTable = static_cast<uint8_t>(seed % 5);
    m->Speed = static_cast<uint8_t>(5 + seed);
    m->FeaturesLevel = seed % 3;
    m->ZelvikTrackerII = seed % 2;
    m->Positions.Length = 5;
    m->Positions.Loop = 3;
    // Includes 84, the highest pattern number the reader takes, and plays pattern 1 twice, so that
    // the loop at position 3 lands on a repeated pattern.
    const int order[] = { 0, 1, 84, 1, 2 };
    for (int i = 0; i < 5; ++i) {
        m->Positions.Pattern[static_cast<size_t>(i)] = order[i];
        m->Positions.Color[static_cast<size_t>(i)] = (i + seed) % 8;
    }
    // Fills ornaments 1, 4, 7, 10 and 13 and leaves gaps, so the round trip also meets ornaments
    // that were never created. Ornament 13 is the longest with 221 steps.
    for (int n = 1; n <= MaxOrnament; n += 3) {
        TOrnament& o = m->ensureOrnament(n);
        o.Length = n * 17;
        o.Loop = n;
        for (int i = 0; i < o.Length; ++i)
            o.Steps[static_cast<size_t>(i)] = static_cast<int8_t>((i * 37 + n) % 256 - 128);
    }
    // Odd samples only, again to leave gaps. The lengths run from 3 for sample 1 to 63 for sample
    // 31.
    for (int n = 1; n <= MaxSample; n += 2) {
        TSample& s = m->ensureSample(n);
        s.Length = static_cast<uint8_t>(n * 2 + 1 > 64 ? 64 : n * 2 + 1);
        // Puts the loop on one of the last three ticks. The shortest length is 3 and n % 3 is at
        // most 2, so it cannot go below 0; sample 5 has 11 ticks and loops at 8.
        s.Loop = static_cast<uint8_t>(s.Length - 1 - n % 3);
        for (int i = 0; i < s.Length; ++i) {
            TSampleTick& t = s.Ticks[static_cast<size_t>(i)];
            const int k = i + n;
            // Spreads the offsets over the signed 16-bit range: k = 1 gives -31747 and k = 64
            // gives 32576. From k = 65 the sum passes 32767 and the cast wraps it, to -31939.
            t.ToneOffset = static_cast<int16_t>(k * 1021 - 32768);
            t.ToneAccumulate = k & 1;
            t.Amplitude = static_cast<uint8_t>(k % 16);
            t.AmplitudeSlide = k & 2;
            t.AmplitudeSlideUp = (k & 6) == 6; // an upward step only with a step
            t.EnvelopeOn = k & 8;
            t.ExtraAccumulate = k & 16;
            // Runs from -16 to 15, so both signs and the lowest value are written.
            t.ExtraOffset = static_cast<int8_t>(k % 32 - 16);
            t.ToneOn = k & 32;
            t.NoiseOn = (k & 3) == 1;
        }
    }
    for (int n : { 0, 1, 2, 84 }) {
        TPattern& p = m->ensurePattern(n);
        // Pattern 84 gets 256 lines; the others have 1, 8 and 15 plus the seed.
        p.Length = n == 84 ? 256 : 1 + n * 7 + seed;
        for (int i = 0; i < p.Length; ++i) {
            TPatternLine& l = p.Lines[static_cast<size_t>(i)];
            const int k = i * 7 + n + seed;
            // For every third k the period belongs to a note of the module's own table, which
            // gives the envelope-as-note notation something to write as a note; the rest are raw
            // numbers such as 263 for k = 1. NoteTable must be set before this point.
            l.Envelope = static_cast<uint16_t>(
                k % 3 == 0 ? EnvelopePeriodFromNote(m->NoteTable, k % 61) : k * 263 % 65536);
            l.Noise = static_cast<uint8_t>(k % 32);
            for (int c = 0; c < 3; ++c) {
                TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
                // Shifts the channels against each other by 5, so a mix-up of channels shows as a
                // difference.
                const int j = k + c * 5;
                // Remainders 0 to 95 are notes, 96 is a release and 97 an empty cell, so all three
                // kinds appear once the pattern is long enough.
                cell.Note = static_cast<uint8_t>(j % 98 == 96 ? NoteRelease
                        : j % 98 == 97                        ? NoteEmpty
                                                              : j % 98);
                cell.Sample = static_cast<uint8_t>(j % 32);
                cell.Ornament = static_cast<uint8_t>(j % 16);
                cell.Volume = static_cast<uint8_t>((j / 3) % 16);
                cell.EnvelopeType = static_cast<uint8_t>((j / 5) % 16);
                cell.Command = static_cast<uint8_t>((j / 7) % 16);
                cell.Delay = static_cast<uint8_t>((j / 11) % 16);
                cell.Parameter = static_cast<uint8_t>(j * 13 % 256);
            }
        }
    }
    return m;
}

// What a reader gives back for a written module: samples come back enabled,
// absent samples and ornaments as one-tick ones.
void expectSameAfterRoundTrip(const TModule& written, const TModule& read)
{
    EXPECT_EQ(read.Title, written.Title);
    EXPECT_EQ(read.Author, written.Author);
    EXPECT_EQ(read.NoteTable, written.NoteTable);
    EXPECT_EQ(read.Speed, written.Speed);
    EXPECT_EQ(read.FeaturesLevel, written.FeaturesLevel);
    EXPECT_EQ(read.ZelvikTrackerII, written.ZelvikTrackerII);
    EXPECT_EQ(read.Positions.Length, written.Positions.Length);
    EXPECT_EQ(read.Positions.Loop, written.Positions.Loop);
    for (int i = 0; i < written.Positions.Length; ++i) {
        EXPECT_EQ(read.Positions.Pattern[static_cast<size_t>(i)],
            written.Positions.Pattern[static_cast<size_t>(i)]);
        EXPECT_EQ(
            read.Positions.Color[static_cast<size_t>(i)], written.Positions.Color[static_cast<size_t>(i)]);
    }
    for (int n = 1; n <= MaxOrnament; ++n) {
        ASSERT_TRUE(read.ornament(n)) << n;
        // A default-constructed ornament is the expected value when the written module has none
        // under this number.
        TOrnament expected;
        if (const TOrnament* o = written.ornament(n))
            expected = *o;
        EXPECT_EQ(*read.ornament(n), expected) << "ornament " << n;
    }
    for (int n = 1; n <= MaxSample; ++n) {
        ASSERT_TRUE(read.sample(n)) << n;
        TSample expected;
        if (const TSample* s = written.sample(n))
            expected = *s;
        expected.Enabled = true;
        EXPECT_EQ(*read.sample(n), expected) << "sample " << n;
    }
    for (int n = 0; n <= MaxPattern; ++n) {
        // Patterns differ from samples and ornaments here: one that was not stored must come back
        // as null and not as an empty pattern.
        ASSERT_EQ(read.pattern(n) != nullptr, written.pattern(n) != nullptr) << n;
        if (const TPattern* p = written.pattern(n)) {
            TPattern expected = *p;
            // The text carries just the first Length lines, yet the comparison covers the whole
            // array. Clearing the rest of the copy keeps leftovers past the end from counting as a
            // difference.
            for (int i = p->Length; i < MaxPatternLength; ++i)
                expected.Lines[static_cast<size_t>(i)] = {};
            EXPECT_EQ(*read.pattern(n), expected) << "pattern " << n;
        }
    }
}

} // namespace

// Runs a table of broken texts and checks both the code and the line. Lines count from 1 and
// include blank ones; 0 means that no line was read. When something is missing, the line is the
// one where the reader noticed it, so a sample left empty is reported at the next section header.
TEST(TextModule, ErrorCodesAndLines)
{
    struct Case {
        const char* what;
        std::string text;
        TextModuleError code;
        int line;
    };
    const std::string head = "[Module]\r\n";
    // Range cases sit just past the limits: speeds 0 and 256 around 1 to 255, ornaments 0 and 16,
    // samples 0 and 32, pattern 85. Text that is not a number gives a syntax error instead, as
    // "3x" does.
    const Case cases[] = {
        { "empty file", "", TextModuleNotFound, 0 },
        { "only blank lines", "\r\n  \r\n\t\r\n", TextModuleNotFound, 3 },
        { "no module line", "\r\n[Pattern0]\r\n", TextModuleNotFound, 2 },
        { "key without =", lines({ "[Module]", "Title=x", "Speed 3" }), TextModuleSyntaxError, 3 },
        { "= first", lines({ "[Module]", "=3" }), TextModuleSyntaxError, 2 },
        { "empty header flag", lines({ "[Module]", "ZelvikTrackerII=" }), TextModuleSyntaxError, 2 },
        { "empty version", lines({ "[Module]", "", "Version=  " }), TextModuleSyntaxError, 3 },
        { "note table text", lines({ "[Module]", "NoteTable=two" }), TextModuleSyntaxError, 2 },
        { "note table range", lines({ "[Module]", "NoteTable=5" }), TextModuleOutOfRange, 2 },
        { "speed text", lines({ "[Module]", "Speed=3x" }), TextModuleSyntaxError, 2 },
        { "speed zero", lines({ "[Module]", "Speed=0" }), TextModuleOutOfRange, 2 },
        { "speed 256", lines({ "[Module]", "Speed=256" }), TextModuleOutOfRange, 2 },
        { "chip frequency text", lines({ "[Module]", "ChipFreq=fast" }), TextModuleSyntaxError, 2 },
        { "colour text", lines({ "[Module]", "Colors=1,x" }), TextModuleSyntaxError, 2 },
        { "trailing comma", lines({ "[Module]", "PlayOrder=0,1," }), TextModuleSyntaxError, 2 },
        { "empty item", lines({ "[Module]", "PlayOrder=0,,1" }), TextModuleSyntaxError, 2 },
        { "bad item", lines({ "[Module]", "PlayOrder=0,X1" }), TextModuleSyntaxError, 2 },
        { "pattern 85", lines({ "[Module]", "PlayOrder=85" }), TextModuleOutOfRange, 2 },
        { "negative pattern", lines({ "[Module]", "PlayOrder=-1" }), TextModuleOutOfRange, 2 },
        { "no closing bracket", lines({ "[Module]", "[Sample3", "... +000_ +00_ 0_" }), TextModuleSyntaxError,
            2 },
        { "no section number", lines({ "[Module]", "[Sample]" }), TextModuleSyntaxError, 2 },
        { "sample 32", lines({ "[Module]", "[Sample32]", "... +000_ +00_ 0_" }), TextModuleOutOfRange, 2 },
        { "sample 0", lines({ "[Module]", "[Sample0]", "... +000_ +00_ 0_" }), TextModuleOutOfRange, 2 },
        { "ornament 0", lines({ "[Module]", "[Ornament0]", "0" }), TextModuleOutOfRange, 2 },
        { "ornament 16", lines({ "[Module]", "[Ornament16]", "0" }), TextModuleOutOfRange, 2 },
        { "pattern 85 section", lines({ "[Module]", "[Pattern85]", EmptyLine }), TextModuleOutOfRange, 2 },
        { "ornament at the end", lines({ "[Module]", "[Ornament1]", "", "" }), TextModuleUnexpectedEnd, 4 },
        { "ornament without values", lines({ "[Module]", "[Ornament1]", "L" }), TextModuleSyntaxError, 3 },
        { "ornament before a section", lines({ "[Module]", "[Ornament1]", "[Sample1]" }),
            TextModuleSyntaxError, 3 },
        { "empty sample", lines({ "[Module]", "[Sample1]", "", "[Ornament1]", "0" }), TextModuleBadSample,
            4 },
        { "sample at the end", lines({ "[Module]", "[Sample1]" }), TextModuleBadSample, 2 },
        { "empty pattern", lines({ "[Module]", "[Pattern0]", "[Pattern1]" }), TextModuleBadPattern, 3 },
        { "bad pattern line",
            lines({ "[Module]", "[Pattern0]", EmptyLine, EmptyLine, std::string(EmptyLine) + "." }),
            TextModuleBadPattern, 5 },
        { "error in the second module", lines({ "[Module]", "Speed=4", "[Module]", "", "Speed=300" }),
            TextModuleOutOfRange, 5 },
    };
    for (const Case& c : cases) {
        TextModuleResult r = ReadTextModule(c.text);
        EXPECT_EQ(r.Error, c.code) << c.what;
        EXPECT_EQ(r.Line, c.line) << c.what;
        // Holds for the last case too: the second module had begun when its speed failed, but it
        // is not handed over. Its line number, 5, is counted from the start of the file.
        EXPECT_FALSE(r.Second) << c.what;
    }
    TextModuleResult r = ReadTextModule(lines({ "[Module]", "[Pattern0]", "x" }));
    EXPECT_EQ(r.status().text(), "Bad pattern structure (line: 3)");
    // Indexed by the numeric error code, so the order of these strings must follow the values 0 to
    // 6 of the enumeration.
    const char* texts[] = { "success", "Module not found", "Syntax error", "Parameter out of range",
        "Unexpected end of file", "Bad sample structure", "Bad pattern structure" };
    for (int code = 0; code <= 6; ++code)
        EXPECT_STREQ(TextModuleErrorText(code), texts[code]);
}

TEST(TextModule, HeaderValues)
{
    // Mixes letter case and puts blanks around names and values. The defaults passed at the end
    // turn ZelvikTrackerII on, so finding it off shows that the key was read.
    TextModuleResult r = ReadTextModule(lines({
                                            "\x7F [mOdUlE] \t", // DEL is a control character too
                                            "zelviktrackerii = 0",
                                            "Version=3.5",
                                            "Title=   " + std::string(40, 'T'),
                                            "Author= \x7F",
                                            "NoteTable=+1",
                                            "ChipFreq=00017734005",
                                            "Speed=255",
                                            "Noise=dec",
                                            "PlayOrder=0, L1 ,2",
                                            "Colors=1, 2,3,4",
                                            "Unknown=whatever",
                                        }),
        { 0, true });
    ASSERT_TRUE(r.ok()) << r.status().text();
    const TModule& m = *r.Module;
    EXPECT_FALSE(m.ZelvikTrackerII);
    EXPECT_EQ(m.FeaturesLevel, 0);
    // The blanks before the value are dropped first and the 40 letters are then cut to 32.
    EXPECT_EQ(m.Title, std::string(32, 'T'));
    EXPECT_EQ(m.Author, "");
    EXPECT_EQ(m.NoteTable, 1);
    EXPECT_EQ(r.Values.ChipFreq, 1773400); // only the first ten characters
    EXPECT_EQ(r.chipFreq(), 1773400);
    EXPECT_TRUE(r.Values.DecimalNoise);
    EXPECT_EQ(m.Speed, 255);
    EXPECT_EQ(m.Positions.Length, 3);
    EXPECT_EQ(m.Positions.Loop, 1);
    // Four colours are given for three positions. The fourth is still stored, as colours do not
    // depend on the length of the play order.
    EXPECT_EQ(m.Positions.Color[1], 2);
    EXPECT_EQ(m.Positions.Color[3], 4);
    // With no sections in the file, nothing is created for these numbers and the lookups give
    // null.
    EXPECT_EQ(m.pattern(0), nullptr);
    EXPECT_EQ(m.sample(1), nullptr);
    EXPECT_EQ(m.ornament(1), nullptr);

    struct Order {
        const char* value;
        int length, loop, first;
    };
    // The loop is the index of the marked item, not its pattern number. A lower-case mark followed
    // by a blank is accepted, the last of several marks wins, and an empty value gives length 0.
    for (const Order& o : { Order { "0,L1,2", 3, 1, 0 }, Order { "l 3", 1, 0, 3 },
             Order { "L5,L6,7", 3, 1, 5 }, Order { "", 0, 0, 0 } }) {
        TextModuleResult p = ReadTextModule(lines({ "[Module]", std::string("PlayOrder=") + o.value }));
        ASSERT_TRUE(p.ok()) << o.value;
        EXPECT_EQ(p.Module->Positions.Length, o.length) << o.value;
        EXPECT_EQ(p.Module->Positions.Loop, o.loop) << o.value;
        EXPECT_EQ(p.Module->Positions.Pattern[0], o.first) << o.value;
    }
    // One item plus 255 more makes 256, the longest order accepted; the 257th is out of range.
    std::string order = "PlayOrder=0";
    for (int i = 1; i < 256; ++i)
        order += ",1";
    EXPECT_TRUE(ReadTextModule(lines({ "[Module]", order })).ok());
    EXPECT_EQ(ReadTextModule(lines({ "[Module]", order + ",2" })).Error, TextModuleOutOfRange);
    // Surplus colours are not an error, unlike surplus positions: 300 are given and the read
    // succeeds with slot 255 filled.
    std::string colors = "Colors=7";
    for (int i = 1; i < 300; ++i)
        colors += ",7";
    TextModuleResult c = ReadTextModule(lines({ "[Module]", colors }));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.Module->Positions.Color[255], 7);

    // Absent keys keep the new module's values, which come from the defaults.
    TextModuleResult d = ReadTextModule("[Module]", { 2, false });
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.Module->FeaturesLevel, 2);
    EXPECT_FALSE(d.Module->ZelvikTrackerII);
    EXPECT_EQ(d.Module->Speed, 3);
    EXPECT_FALSE(d.chipFreq());
    ASSERT_TRUE(d.Module->pattern(TestPattern));
}

TEST(TextModule, Sections)
{
    // Section names are matched in any letter case, with or without a blank before the number.
    // Noise=DEC comes first because it decides how the -12 in the sample line is read.
    std::vector<std::string> text
        = { "[Module]", "Noise=DEC", "[SAMPLE 3]", "... +000_ -12_ 0_", "[sample5]" };
    // Writes 70 ticks with loop marks at 10 and 65. A sample holds 64, so the second mark must not
    // move the loop, which is checked below to be 10.
    for (int i = 0; i < 70; ++i)
        text.push_back(i == 65 ? "T.. +001_ +00_ F_ L"
                : i == 10      ? "TN. +000_ +00_ 1_ L"
                               : "T.. +000_ +00_ 1_");
    // An unknown section is skipped together with its contents, and reading goes on at the next
    // header.
    text.push_back("[Unknown7]");
    text.push_back("1,2,3");
    text.push_back("[Pattern9]");
    text.push_back("....|31|--- .... ....|--- .... ....|--- .... ....");
    text.push_back("C-4|..|--- .... ....|--- .... ....|--- .... ....");
    text.push_back("[Ornament2]");
    text.push_back("L1,2");
    text.push_back("trailing text that no section owns");
    text.push_back("[Ornament2]");
    text.push_back("1,2,L3");
    std::string file;
    for (const std::string& l : text)
        file += l + "\n"; // plain LF endings read as well
    TextModuleResult r = ReadTextModule(file);
    ASSERT_TRUE(r.ok()) << r.status().text();
    const TModule& m = *r.Module;
    ASSERT_TRUE(m.sample(3));
    EXPECT_EQ(m.sample(3)->Length, 1);
    EXPECT_EQ(m.sample(3)->Ticks[0].ExtraOffset, -12);
    ASSERT_TRUE(m.sample(5));
    EXPECT_EQ(m.sample(5)->Length, 64); // the six lines beyond are skipped
    EXPECT_EQ(m.sample(5)->Loop, 10);
    EXPECT_TRUE(m.sample(5)->Ticks[10].NoiseOn);
    ASSERT_TRUE(m.pattern(9));
    // The pattern ends at the following section header; no blank line is needed between them.
    EXPECT_EQ(m.pattern(9)->Length, 2);
    EXPECT_EQ(m.pattern(9)->Lines[0].Noise, 31);
    EXPECT_EQ(m.pattern(9)->Lines[1].Envelope, EnvelopePeriodFromNote(2, 36)); // table 2 without a key
    // The line just past the end must still be a default one.
    EXPECT_EQ(m.pattern(9)->Lines[2], TPatternLine {});
    ASSERT_TRUE(m.ornament(2));
    EXPECT_EQ(m.ornament(2)->Length, 3); // the later section replaces the earlier
    EXPECT_EQ(m.ornament(2)->Loop, 2);
    EXPECT_EQ(m.ornament(7), nullptr);

    // Hexadecimal noise by default; a note-table key converts envelope notes after it.
    TextModuleResult h = ReadTextModule(lines({ "[Module]", "NoteTable=0", "[Pattern0]",
        "C-4|1F|--- .... ....|--- .... ....|--- .... ....", "[Sample1]", ".N. +000_ -0C_ 0_" }));
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(h.Module->pattern(0)->Lines[0].Noise, 31);
    EXPECT_EQ(h.Module->pattern(0)->Lines[0].Envelope, 24);
    // -0C in hexadecimal is the same -12 that the decimal file above wrote as -12: the noise key
    // governs sample offsets as well as the noise column.
    EXPECT_EQ(h.Module->sample(1)->Ticks[0].ExtraOffset, -12);

    // Sections stored before an error stay in the first module.
    TextModuleResult e = ReadTextModule(lines({ "[Module]", "[Ornament1]", "5", "[Sample40]" }));
    EXPECT_EQ(e.Error, TextModuleOutOfRange);
    ASSERT_TRUE(e.Module && e.Module->ornament(1));
}

TEST(TextModule, TurboSoundPairs)
{
    // Speed=0 in the third module would be out of range if it were parsed, so a successful read
    // shows that the reader stops after two.
    TextModuleResult r = ReadTextModule(lines({ "[Module]", "Title=one", "ChipFreq=1750000", "[Module]",
        "Title=two", "ChipFreq=2000000", "[Ornament1]", "7", "[Module]", "Title=three", "Speed=0" }));
    ASSERT_TRUE(r.ok()) << r.status().text(); // the third module is never read
    EXPECT_EQ(r.Module->Title, "one");
    ASSERT_TRUE(r.Second);
    EXPECT_EQ(r.Second->Title, "two");
    EXPECT_EQ(r.Second->ornament(1)->Steps[0], 7);
    // Values keeps the header of the first module, while chipFreq() reports the clock left after
    // both.
    EXPECT_EQ(r.Values.ChipFreq, 1750000);
    EXPECT_EQ(r.chipFreq(), 2000000);

    // A first module without sections still hands over to the second.
    TextModuleResult bare = ReadTextModule(lines({ "[Module]", "[MODULE]", "Title=B" }));
    ASSERT_TRUE(bare.ok());
    ASSERT_TRUE(bare.Second);
    EXPECT_EQ(bare.Second->Title, "B");

    // Write a pair and read it back.
    auto a = richModule(1);
    // The seeds give different authors, note tables and speeds, so a writer or reader that swapped
    // the two modules would fail.
    auto b = richModule(2);
    TextWriteSettings s;
    s.chipFrequency = 1773400;
    TextModuleResult back = ReadTextModule(TextModuleFileText(*a, b.get(), s));
    ASSERT_TRUE(back.ok()) << back.status().text();
    ASSERT_TRUE(back.Second);
    expectSameAfterRoundTrip(*a, *back.Module);
    expectSameAfterRoundTrip(*b, *back.Second);
    EXPECT_EQ(back.chipFreq(), 1773400);

    // Every "ChipFreq" goes to the emulator in file order, which ignores a
    // clock outside 1000000..3546800: such a value leaves the earlier one.
    struct Clock {
        std::vector<std::string> file;
        std::optional<int32_t> clock;
    };
    // Covers both ends of the range and the values just outside them. A clock that is ignored does
    // not fail the read, and with no usable one the result is empty.
    const Clock clocks[] = {
        { { "[Module]", "ChipFreq=1773400", "[Module]", "ChipFreq=500" }, 1773400 },
        { { "[Module]", "ChipFreq=1773400", "ChipFreq=3546801" }, 1773400 },
        { { "[Module]", "ChipFreq=999999", "[Module]", "ChipFreq=3546800" }, 3546800 },
        { { "[Module]", "ChipFreq=999999", "[Module]" }, std::nullopt },
        { { "[Module]", "ChipFreq=1000000", "ChipFreq=2000000" }, 2000000 },
    };
    for (const Clock& c : clocks) {
        std::string file;
        for (const std::string& l : c.file)
            file += l + "\r\n";
        TextModuleResult t = ReadTextModule(file);
        ASSERT_TRUE(t.ok()) << file;
        EXPECT_EQ(t.chipFreq(), c.clock) << file;
    }
}

// The three low bits of the counter switch one notation each, which gives all eight combinations;
// 5 means decimal noise and envelopes as notes, with separators kept. The reader is told none of
// this and must work from the text alone.
TEST(TextModule, WriteReadRoundTripInEveryNotation)
{
    auto m = richModule(0);
    for (int bits = 0; bits < 8; ++bits) {
        TextWriteSettings s;
        s.notation.DecBaseNoise = bits & 1;
        s.notation.DisableSeparators = bits & 2;
        s.notation.EnvelopeAsNote = bits & 4;
        s.notation.DecBaseLines = true; // never affects files
        const std::string text = TextModuleFileText(*m, nullptr, s);
        TextModuleResult r = ReadTextModule(text);
        ASSERT_TRUE(r.ok()) << bits << ": " << r.status().text();
        EXPECT_FALSE(r.Second);
        EXPECT_EQ(r.Values.DecimalNoise, s.notation.DecBaseNoise);
        // The comparison sits in a helper, so the trace adds the combination to any failure
        // reported from there.
        SCOPED_TRACE(bits);
        expectSameAfterRoundTrip(*m, *r.Module);
        // Writing what was read gives the same text.
        EXPECT_EQ(TextModuleFileText(*r.Module, nullptr, s), text);
    }
}

TEST(TextModule, WrittenText)
{
    auto m = NewModule();
    // The literal is split after \x7F because a hexadecimal escape takes in all hex digits that
    // follow, and the e and a of "eak" would join it. Each of the three control characters must
    // come out as one space.
    m->Title = "Line\r\nbr\x7F"
               "eak";
    m->Positions.Length = 2;
    // Position 0 still names pattern 0, which is not stored. The play order lists it all the same,
    // but no section is written for it.
    m->Positions.Pattern[1] = 3;
    m->Positions.Loop = 1;
    m->ensurePattern(3).Length = 1;
    TSample& s = m->ensureSample(2);
    s.Length = 2;
    s.Loop = 1;
    s.Ticks[0].ToneOn = true;
    TOrnament& o = m->ensureOrnament(1);
    o.Length = 2;
    o.Steps[1] = -12;
    const std::string text = TextModuleFileText(*m, nullptr, {});
    // Pins the order of the keys and the two blank lines before the sections. Ornament 2 was never
    // created and is still written, as the single step L0.
    const std::string head = lines({ "[Module]", "ZelvikTrackerII=1", "Version=3.6", "Title=Line  br eak",
        "Author=", "NoteTable=2", "ChipFreq=1750000", "Speed=3", "Noise=HEX", "PlayOrder=0,L3", "", "",
        "[Ornament1]", "L0,-12", "", "[Ornament2]", "L0", "" });
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find(lines({ "[Sample1]", "... +000_ +00_ 0_ L", "", "[Sample2]", "T.. +000_ +00_ 0_",
                  "... +000_ +00_ 0_ L", "" })),
        std::string::npos);
    EXPECT_EQ(text.find("Colors="), std::string::npos);
    // Matching the very end of the text shows that pattern 3 directly follows the last sample and
    // that nothing comes after it.
    const std::string tail = lines({ "[Sample31]", "... +000_ +00_ 0_ L", "", "[Pattern3]", EmptyLine, "" });
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    // Colours are written once any of the 256 is set, for the used positions only.
    m->Positions.Color[200] = 1;
    EXPECT_NE(TextModuleFileText(*m, nullptr, {}).find("\r\nColors=0,0\r\n"), std::string::npos);
}

TEST(TextModule, EditorTextFiles)
{
    auto m = richModule(3);
    for (bool dec : { false, true }) {
        // A sample file does not say which number base it uses, so the reader must be given the
        // same flag as the writer. The pattern file below carries its own noise mark and needs
        // none.
        SampleFileResult s = ReadSampleFile(SampleFileText(m->sample(5), dec), dec);
        ASSERT_TRUE(s.ok()) << s.message();
        EXPECT_EQ(**s, *m->sample(5));
        NotationSettings ns;
        ns.DecBaseNoise = dec;
        ns.EnvelopeAsNote = true;
        // With envelopes written as notes, the note table turns periods into notes here and back
        // again on reading, so both calls must get the same one.
        const std::string text = PatternFileText(m->pattern(1), m->NoteTable, ns);
        const TPattern& p = *m->pattern(1);
        // The two extra lines are the section header and the noise mark; pattern 1 has 11 lines
        // here, which makes 13.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), p.Length + 2);
        PatternFileResult back = ReadPatternFile(text, m->NoteTable);
        ASSERT_TRUE(back.ok()) << back.message();
        EXPECT_EQ((*back)->Length, p.Length);
        for (int i = 0; i < p.Length; ++i)
            EXPECT_EQ((*back)->Lines[static_cast<size_t>(i)], p.Lines[static_cast<size_t>(i)]) << i;
    }
    OrnamentFileResult o = ReadOrnamentFile(OrnamentFileText(m->ornament(4)));
    ASSERT_TRUE(o.ok()) << o.message();
    EXPECT_EQ(**o, *m->ornament(4));
    // A null pattern is written as one of 64 lines, not as an empty file.
    EXPECT_EQ(ReadPatternFile(PatternFileText(nullptr, 2, {}), 2).value()->Length, 64);

    // Pairs the message received with the one expected. The last entry is a success with an empty
    // message: the pattern ends at [Next], so the x behind it is not read, whereas the same x
    // straight after a pattern line is an error.
    const std::pair<std::string, std::string> failures[] = {
        { ReadSampleFile(lines({ "... +000_ +00_ 0_" }), false).message(), "Sample data not found" },
        { ReadSampleFile(lines({ "[sample]", "", "[Other]" }), false).message(), "Bad sample structure" },
        { ReadOrnamentFile(lines({ "1,2,3" })).message(), "Ornament data not found" },
        { ReadOrnamentFile(lines({ " [ORNAMENT] ", "x" })).message(), "Bad file structure" },
        { ReadOrnamentFile(lines({ "[Ornament]" })).message(), "Bad file structure" },
        { ReadPatternFile(lines({ EmptyLine }), 2).message(), "Pattern data not found" },
        { ReadPatternFile(lines({ "[Pattern]", EmptyLine }), 2).message(),
            "Bad file structure" }, // no noise mark
        { ReadPatternFile(lines({ "[Pattern]", "HexNoise" }), 2).message(), "Bad file structure" },
        { ReadPatternFile(lines({ "[Pattern]", "decnoise", EmptyLine, "x" }), 2).message(),
            "Bad file structure" },
        { ReadPatternFile(lines({ "[Pattern]", "decnoise", EmptyLine, "[Next]", "x" }), 2).message(), "" },
    };
    for (const auto& [got, expected] : failures)
        EXPECT_EQ(got, expected);
    PatternFileResult dec = ReadPatternFile(
        lines({ "[Pattern]", "DecNoise", "....|31|--- .... ....|--- .... ....|--- .... ...." }), 2);
    ASSERT_TRUE(dec.ok());
    EXPECT_EQ((*dec)->Lines[0].Noise, 31);
    // A pattern file that fails names the line: the bad one, counted with
    // blank lines and every kind of line end, or the last one read.
    const std::string mixed = "[Pattern]\r\n\r\nHexNoise\n" + std::string(EmptyLine) + "\rbad\r\n";
    // The lines are the header, a blank one, the noise mark, the pattern line ended by a lone CR,
    // and then the bad one.
    EXPECT_EQ(ReadPatternFile(mixed, 2).status().line(), 5);
    EXPECT_EQ(ReadPatternFile(lines({ "[Pattern]", "decnoise", EmptyLine, "x" }), 2).status().line(), 4);
    EXPECT_EQ(ReadPatternFile(lines({ "[Pattern]", EmptyLine }), 2).status().line(), 2);
}
