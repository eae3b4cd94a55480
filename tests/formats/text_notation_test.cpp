/*
 * Checks the text form of pattern lines, sample ticks and ornaments against literal strings, then
 * reads such text back. Single fields come first, whole lines built from them next, and after that
 * the parsers, with tables of accepted and refused input. The round-trip tests tie both directions
 * together: data goes through a formatter and its parser and must come back equal.
 * NotationSettings changes only how a line looks, while the parsers are told just the noise base
 * and the note table and work out the rest from the text.
 */
#include <gtest/gtest.h>

#include "core/note_tables.h"
#include "formats/text_notation.h"

using namespace zk;

namespace {

// The four booleans are positional, so calls such as settings(false, true, true, false) read in
// this order: decimal line numbers, decimal noise, no separators, envelope as note.
NotationSettings settings(bool decLines, bool decNoise, bool noSeparators, bool envelopeAsNote)
{
    NotationSettings s;
    s.DecBaseLines = decLines;
    s.DecBaseNoise = decNoise;
    s.DisableSeparators = noSeparators;
    s.EnvelopeAsNote = envelopeAsNote;
    return s;
}

// A line that uses every field with values near their limits.
TPatternLine richLine()
{
    TPatternLine l;
    l.Envelope = 0x1A0;
    l.Noise = 31;
    // The initialiser order differs from the text order. After note and sample come 15, 14, 13,
    // yet the line prints "VDFE": sample 31, then the fifth value, the third and the fourth. The
    // last three values print as "FFFF", the final one taking two digits.
    l.Channel[0] = { 95, 31, 15, 14, 13, 15, 15, 255 };
    l.Channel[1] = { NoteRelease, 16, 1, 0, 1, 1, 0, 7 };
    l.Channel[2] = { 0, 0, 0, 0, 0, 0, 0, 0 };
    return l;
}

} // namespace

TEST(TextNotation, FieldTexts)
{
    // Leading zeros become dots and the width stays four, so 0x1A0 gives ".1A0" while 0x1000 keeps
    // its inner zeros. Zero has no digit left and prints as four dots, the same as an empty field.
    EXPECT_EQ(EnvelopeNumberText(0x1A0), ".1A0");
    EXPECT_EQ(EnvelopeNumberText(0x1000), "1000");
    EXPECT_EQ(EnvelopeNumberText(5), "...5");
    EXPECT_EQ(EnvelopeNumberText(0), "....");
    EXPECT_EQ(EnvelopeNumberText(0xFFFF), "FFFF");
    // The noise base changes the digits but not the two-character width: 31 is "1F" in hexadecimal
    // and "31" in decimal. Values below ten look alike in both.
    EXPECT_EQ(NoiseText(31, false), "1F");
    EXPECT_EQ(NoiseText(31, true), "31");
    EXPECT_EQ(NoiseText(7, false), ".7");
    EXPECT_EQ(NoiseText(7, true), ".7");
    EXPECT_EQ(NoiseText(0, true), "..");
    EXPECT_EQ(NoiseText(10, true), "10");
    EXPECT_EQ(ParameterText(0xF), ".F");
    EXPECT_EQ(ParameterText(0xFF), "FF");
    // A sample number is one base-32 digit: 1 to 9, then A to V, so 15 is F, 16 is G and 31 is V.
    // Zero shows as a dot.
    EXPECT_EQ(SampleNumberText(31), 'V');
    EXPECT_EQ(SampleNumberText(16), 'G');
    EXPECT_EQ(SampleNumberText(15), 'F');
    EXPECT_EQ(SampleNumberText(0), '.');
    // Twelve notes make an octave and octaves count from 1: 37 = 3 * 12 + 1 gives the second note
    // of octave 4, "C#4". The 96 notes end at 95; 254 and 255 lie outside them and have their own
    // texts.
    EXPECT_EQ(NoteText(0), "C-1");
    EXPECT_EQ(NoteText(95), "B-8");
    EXPECT_EQ(NoteText(37), "C#4");
    EXPECT_EQ(NoteText(254), "R--");
    EXPECT_EQ(NoteText(255), "---");
    EXPECT_EQ(TwoDigitDecimal(7), "07");
    EXPECT_EQ(TwoDigitDecimal(59), "59");
}

TEST(TextNotation, PatternLineTexts)
{
    // A fresh pattern prints as blank rows. The 2 passed with each line is the note table, which
    // matters only when the envelope is shown as a note.
    TPattern p;
    const NotationSettings plain;
    EXPECT_EQ(PatternLineText(&p, 0, NaturalChannelOrder, 2, plain),
        "00|....|..|--- .... ....|--- .... ....|--- .... ....");
    // A null pattern gives the same blank row as an empty one. Without separators a blank takes
    // the place of each "|" inside the body, so the columns stay where they are.
    EXPECT_EQ(PatternLineText(nullptr, 0, NaturalChannelOrder, 2, settings(false, false, true, false)),
        "00|.... .. --- .... .... --- .... .... --- .... ....");
    // Decimal row numbers take three digits and hexadecimal ones two, which makes each line one
    // character longer in decimal.
    EXPECT_EQ(
        PatternLineText(&p, 255, NaturalChannelOrder, 2, settings(true, false, false, false)).substr(0, 4),
        "255|");
    EXPECT_EQ(PatternLineText(&p, 255, NaturalChannelOrder, 2, plain).substr(0, 3), "FF|");
    // The number prefix keeps "|" even without separators.
    EXPECT_EQ(PatternLineText(&p, 9, NaturalChannelOrder, 2, settings(true, false, true, false)).substr(0, 4),
        "009|");
    // A row outside the pattern must be as wide as a real one: two digits, "|" and the
    // 49-character body make 52, and a third digit makes 53.
    EXPECT_EQ(OutsideRowText(plain), std::string(52, ' '));
    EXPECT_EQ(OutsideRowText(settings(true, false, false, false)), std::string(53, ' '));

    p.Lines[3] = richLine();
    EXPECT_EQ(PatternLineText(&p, 3, NaturalChannelOrder, 2, plain),
        "03|.1A0|1F|B-8 VDFE FFFF|R-- G11. 1..7|C-1 .... ....");
    EXPECT_EQ(PatternLineText(&p, 3, NaturalChannelOrder, 2, settings(false, true, true, false)),
        "03|.1A0 31 B-8 VDFE FFFF R-- G11. 1..7 C-1 .... ....");
    // The channel order picks the chip channel shown in each display column.
    EXPECT_EQ(PatternLineBody(p.Lines[3], 2, plain, { 2, 0, 1 }),
        ".1A0|1F|C-1 .... ....|B-8 VDFE FFFF|R-- G11. 1..7");
    // The test line has no row number and shows the first channel only, here with decimal
    // separators kept and noise 31 still read from the same field.
    EXPECT_EQ(TestLineText(p.Lines[3], 2, settings(false, true, false, false)), ".1A0|1F|B-8 VDFE FFFF");
}

TEST(TextNotation, EnvelopeAsNote)
{
    const NotationSettings asNote = settings(false, false, false, true);
    // Table 0: C-1 is 3106, 3106 / 16 = 194.125 -> 194.
    EXPECT_EQ(EnvelopeText(194, 0, asNote), " C-1");
    // The same period without the note setting: 194 is 0xC2. The note form starts with a blank so
    // that both forms fill four characters.
    EXPECT_EQ(EnvelopeText(194, 0, NotationSettings {}), "..C2");
    // Every note up to 60 shows as its name in every table; the first match wins.
    for (int table = 0; table <= 4; ++table)
        for (int n = 0; n <= 60; ++n) {
            const auto period = static_cast<uint16_t>(EnvelopePeriodFromNote(table, n));
            // Rounding to a sixteenth makes neighbouring notes share a period, so the name
            // expected is that of the first match and not of n. In table 0, for example, note 60
            // gives period 6, which already belongs to note 59, and "B-5" is expected for both.
            const int first = *NoteOfEnvelope(table, period);
            EXPECT_EQ(EnvelopeText(period, table, asNote), " " + NoteText(static_cast<uint8_t>(first)))
                << table << " " << n;
        }
    // No note matches 195 in table 0: the number stays.
    EXPECT_FALSE(NoteOfEnvelope(0, 195));
    EXPECT_EQ(EnvelopeText(195, 0, asNote), "..C3");
    // Table 0: period 6 is first reached at note 59 (103 / 16), period 5 only at
    // note 62 (86 / 16), above the last note that may show as a name.
    EXPECT_EQ(EnvelopeText(6, 0, asNote), " B-5");
    EXPECT_EQ(EnvelopeText(5, 0, asNote), "...5");
    // Zero remains the blank field in note mode too.
    EXPECT_EQ(EnvelopeText(0, 0, asNote), "....");
}

TEST(TextNotation, PatternLineRoundTripsInEverySetting)
{
    TPatternLine l = richLine();
    TPatternLine noteEnvelope = richLine();
    noteEnvelope.Envelope = static_cast<uint16_t>(EnvelopePeriodFromNote(2, 36)); // C-4 in table 2
    // Bit 0 selects decimal noise, bit 1 drops the separators and bit 2 shows the envelope as a
    // note, which covers the eight combinations. Decimal line numbers stay off because the body
    // carries no row number.
    for (int bits = 0; bits < 8; ++bits) {
        const NotationSettings s = settings(false, bits & 1, bits & 2, bits & 4);
        for (const TPatternLine& line : { l, noteEnvelope, TPatternLine {} }) {
            std::string text = PatternLineBody(line, 2, s);
            // The body has a fixed width in these settings: 4 + 1 + 2 + 1 for envelope and noise,
            // three channels of 13 and two characters between them make 49.
            ASSERT_EQ(text.size(), 49u) << text;
            // Files trim the leading blank of an envelope note; both forms read back.
            std::string trimmed = text.front() == ' ' ? text.substr(1) : text;
            for (const std::string& t : { text, trimmed }) {
                // The parser gets the noise base because "31" fits both bases: it is 31 in decimal
                // but 49, out of range, in hexadecimal. Separators and the envelope's form have to
                // be recognised from the text itself.
                std::optional<TPatternLine> back = ParsePatternLine(t, s.DecBaseNoise, 2);
                ASSERT_TRUE(back) << t;
                EXPECT_EQ(*back, line) << t;
            }
        }
    }
    const NotationSettings asNote = settings(false, false, false, true);
    EXPECT_EQ(PatternLineBody(noteEnvelope, 2, asNote).substr(0, 4), " C-4");
}

TEST(TextNotation, PatternLineReading)
{
    const std::string good = "....|..|--- .... ....|--- .... ....|--- .... ....";
    // Overwrites characters in place, so the length stays 49 and a refusal comes from the content.
    // The columns used are 0 envelope, 5 noise, 8 note of the first channel, 12 its sample, 13 its
    // envelope type and 19 its two-digit parameter.
    auto with = [&](size_t column, std::string_view chars) {
        std::string s = good;
        s.replace(column, chars.size(), chars);
        return s;
    };
    struct Case {
        std::string text;
        bool decimalNoise;
        bool ok;
    };
    // A line of 48 characters passes only if it starts with a note name, which is three characters
    // long where a number has four. Other lengths are refused, and one bad field refuses the whole
    // line.
    const Case cases[] = {
        { good, false, true },
        { good.substr(1), false, false }, // 48 characters without a note
        { good + ".", false, false }, // 50 characters
        { with(5, "1F"), false, true }, // hexadecimal noise 31
        { with(5, "20"), false, false }, // 32 is above the noise maximum
        { with(5, "31"), true, true }, // decimal noise 31
        { with(5, "32"), true, false },
        { with(5, "1F"), true, false }, // letters are no decimal digits
        { with(12, "V"), false, true }, // sample 31
        { with(12, "W"), false, false }, // beyond V
        { with(12, "v"), false, true }, // either case
        { with(13, "G"), false, false }, // envelope type above 15
        { with(19, "FF"), false, true },
        { with(8, "H-4"), false, false }, // no such note
        { with(8, "B#8"), false, false }, // note 96
        { with(8, "c#4"), false, true },
        { with(8, "r--"), false, true },
        { with(8, "C-9"), false, false },
        { with(0, "FFFF"), false, true },
        { with(0, "FFG."), false, false }, // above 65535
        { with(13, " "), false, false }, // a blank inside a field
        { "C-4|..|--- .... ....|--- .... ....|--- .... ....", false, true },
        { "---|..|--- .... ....|--- .... ....|--- .... ....", false, false }, // no period for no note
        { "R--|..|--- .... ....|--- .... ....|--- .... ....", false, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePatternLine(c.text, c.decimalNoise, 2).has_value(), c.ok) << c.text;

    // Being accepted is not enough, so some values are checked as well. These texts passed in the
    // table above, which is why the results are used without another test.
    std::optional<TPatternLine> l = ParsePatternLine(with(5, "1F"), false, 2);
    EXPECT_EQ(l->Noise, 31);
    l = ParsePatternLine(with(5, "31"), true, 2);
    EXPECT_EQ(l->Noise, 31);
    l = ParsePatternLine(with(12, "v"), false, 2);
    EXPECT_EQ(l->Channel[0].Sample, 31);
    l = ParsePatternLine("C-4|..|--- .... ....|--- .... ....|--- .... ....", false, 0);
    EXPECT_EQ(l->Envelope, 24); // 388 / 16 = 24.25
    l = ParsePatternLine(" C-4|..|--- .... ....|--- .... ....|--- .... ....", false, 0);
    EXPECT_EQ(l->Envelope, 24);
}

TEST(TextNotation, SampleTickTexts)
{
    TSampleTick t;
    // From the left: the T, N and E flags, the signed tone offset, the signed extra offset and the
    // amplitude. After either offset "^" means accumulate, and "_" stands for no accumulation or
    // no slide.
    EXPECT_EQ(SampleTickText(t, false), "... +000_ +00_ 0_");
    t.ToneOffset = -1;
    EXPECT_EQ(SampleTickText(t, false).substr(4, 4), "-001");
    // Three digits are a minimum and not a limit: -32768 needs four, and the columns after it move
    // right by one.
    t.ToneOffset = -32768;
    EXPECT_EQ(SampleTickText(t, false).substr(4, 5), "-8000");
    t = {};
    t.ToneOn = t.NoiseOn = t.EnvelopeOn = true;
    t.ToneOffset = 0x1FF;
    t.ToneAccumulate = true;
    t.ExtraOffset = -12;
    t.ExtraAccumulate = true;
    t.Amplitude = 3;
    t.AmplitudeSlide = true;
    t.AmplitudeSlideUp = false;
    EXPECT_EQ(SampleTickText(t, false), "TNE +1FF^ -0C^ 3-");
    EXPECT_EQ(SampleTickText(t, true), "TNE +1FF^ -12^ 3-");
    // The fourth argument adds the low five bits of the extra offset in brackets: -12 & 31 = 20,
    // which is 14 in hexadecimal.
    EXPECT_EQ(SampleTickText(t, false, true), "TNE +1FF^ -0C(14)^ 3-");
    EXPECT_EQ(SampleTickText(t, true, true), "TNE +1FF^ -12(20)^ 3-");
    // The last argument appends a bar with one mark per amplitude step, three here, followed by
    // blanks.
    EXPECT_EQ(SampleTickText(t, false, false, true), "TNE +1FF^ -0C^ 3- \x95\x95\x95            ");
}

TEST(TextNotation, SampleLineReading)
{
    struct Case {
        const char* text;
        bool decimalNoise;
        bool tone, noise, envelope;
        int toneOffset, extraOffset, amplitude;
        bool slide, up, loop;
    };
    // Reading a tick has no failure result. What is missing from a short or empty text keeps its
    // default. The flags count only in upper case, whereas the loop mark is taken in either case.
    // An extra offset of +1F is 31, and its low five bits as a signed number are -1.
    const Case cases[] = {
        { "... +000_ +00_ 0_", false, false, false, false, 0, 0, 0, false, false, false },
        { "TNE +1FF^ -0C^ 3- L", false, true, true, true, 0x1FF, -12, 3, true, false, true },
        { "TNE +1FF^ -12^ 3+", true, true, true, true, 0x1FF, -12, 3, true, true, false },
        { "tne +001_ +01_ F_", false, false, false, false, 1, 1, 15, false, false, false },
        { "T.. -8000_", false, true, false, false, -32768, 0, 0, false, false, false }, // cut short
        { "T.. -001", false, true, false, false, -1, 0, 0, false, false, false },
        { ".N. +000_ +1F_ 0_", false, false, true, false, 0, -1, 0, false, false, false }, // low 5 bits
        { ".N. +000_ -10(10)_ 7_ l", false, false, true, false, 0, -16, 7, false, false, true },
        { "", false, false, false, false, 0, 0, 0, false, false, false },
    };
    for (const Case& c : cases) {
        ParsedSampleLine p = ParseSampleLine(c.text, c.decimalNoise);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(p.tick.ToneOn, c.tone);
        EXPECT_EQ(p.tick.NoiseOn, c.noise);
        EXPECT_EQ(p.tick.EnvelopeOn, c.envelope);
        EXPECT_EQ(p.tick.ToneOffset, c.toneOffset);
        EXPECT_EQ(p.tick.ExtraOffset, c.extraOffset);
        EXPECT_EQ(p.tick.Amplitude, c.amplitude);
        EXPECT_EQ(p.tick.AmplitudeSlide, c.slide);
        EXPECT_EQ(p.tick.AmplitudeSlideUp, c.up);
        EXPECT_EQ(p.loop, c.loop);
    }
    // Every tick reads back from its text, with and without the editor's extra columns.
    for (bool dec : { false, true })
        for (int i = 0; i < 64; ++i) {
            TSampleTick t;
            // The product soon passes the 16-bit range and the cast wraps it. Since 4093 is odd,
            // the 64 offsets all differ and spread over negative and positive values.
            t.ToneOffset = static_cast<int16_t>((i * 4093) - 32768);
            t.ToneAccumulate = i & 1;
            t.ExtraOffset = static_cast<int8_t>((i % 32) - 16);
            t.ExtraAccumulate = i & 2;
            t.Amplitude = static_cast<uint8_t>(i % 16);
            t.AmplitudeSlide = i & 4;
            // Up is set only together with the slide bit. The text writes "_" when there is no
            // slide, so a direction without a slide would be lost and the comparison would fail.
            t.AmplitudeSlideUp = (i & 12) == 12;
            t.EnvelopeOn = i & 16;
            t.ToneOn = i & 32;
            t.NoiseOn = i & 8;
            // Turns on the bracketed value and the amplitude bar together; the parser has to pass
            // over both and still find the fields.
            for (bool extras : { false, true })
                EXPECT_EQ(ParseSampleLine(SampleTickText(t, dec, extras, extras), dec).tick, t) << i;
        }
}

TEST(TextNotation, Ornaments)
{
    TOrnament o;
    o.Length = 3;
    o.Loop = 1;
    o.Steps[0] = 0;
    o.Steps[1] = 12;
    o.Steps[2] = -12;
    // The L stands before the value at index Loop, here the second one.
    EXPECT_EQ(OrnamentText(o), "0,L12,-12");
    EXPECT_EQ(*ParseOrnamentLine("0,L12,-12"), o);

    struct Case {
        const char* text;
        bool ok;
        int length, loop, first, last;
    };
    // Values wrap to a signed byte: 300 - 256 = 44 and -129 + 256 = 127. A line fails as a whole
    // if it has no number, a lone sign or a number too large to read.
    const Case cases[] = {
        { "1,2,L3", true, 3, 2, 1, 3 }, { "300", true, 1, 0, 44, 44 }, // low 8 bits
        { "-129", true, 1, 0, 127, 127 },
        { "1,2,L", true, 2, 1, 1, 2 }, // a loop after the last value stays inside
        { "L1 x 2;+3", true, 3, 0, 1, 3 }, // anything else separates
        { "1,l2", true, 2, 0, 1, 2 }, // only upper-case L marks the loop
        { "L1,L2", true, 2, 1, 1, 2 }, // the last mark wins
        { "", false, 0, 0, 0, 0 }, { "L", false, 0, 0, 0, 0 },
        { "1,-", false, 0, 0, 0, 0 }, // a sign without digits
        { "99999999999", false, 0, 0, 0, 0 }, // no whole number
    };
    for (const Case& c : cases) {
        std::optional<TOrnament> r = ParseOrnamentLine(c.text);
        ASSERT_EQ(r.has_value(), c.ok) << c.text;
        if (!r)
            continue;
        EXPECT_EQ(r->Length, c.length) << c.text;
        EXPECT_EQ(r->Loop, c.loop) << c.text;
        EXPECT_EQ(r->Steps[0], c.first) << c.text;
        EXPECT_EQ(r->Steps[static_cast<size_t>(c.length - 1)], c.last) << c.text;
    }
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += std::to_string(i % 100) + ",";
    // Values beyond the longest ornament are dropped and the line is still accepted: 300 values
    // leave 255.
    EXPECT_EQ(ParseOrnamentLine(many)->Length, 255);
}
