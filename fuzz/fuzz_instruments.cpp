// Fuzz target of the sample, ornament and pattern text files of the editors:
// the first byte picks the kind (and the noise base or note table), the rest
// is the file. Whatever reads must write a text that reads back to the same
// element, and that text must write again unchanged.
#include <cstdlib>
#include <string>

#include "formats/text_module.h"
#include "fuzz/fuzz_common.h"

namespace {

using namespace zk;

// Puts the selector byte in front of the text, the layout LLVMFuzzerTestOneInput takes apart.
std::vector<uint8_t> withKind(uint8_t kind, const std::string& text)
{
    std::vector<uint8_t> v { kind };
    v.insert(v.end(), text.begin(), text.end());
    return v;
}

std::vector<std::vector<uint8_t>> seeds()
{
    // Every field of a tick at an edge of its range somewhere.
    TSample s;
    s.Length = 4;
    s.Loop = 2;
    s.Ticks[0]
        = { .ToneOffset = -2048, .Amplitude = 15, .EnvelopeOn = true, .ExtraOffset = -16, .ToneOn = true };
    s.Ticks[1] = { .ToneOffset = 2047, .ToneAccumulate = true, .AmplitudeSlide = true, .ExtraOffset = 15 };
    s.Ticks[2] = { .Amplitude = 1,
        .AmplitudeSlide = true,
        .AmplitudeSlideUp = true,
        .ExtraAccumulate = true,
        .ExtraOffset = 7,
        .NoiseOn = true };
    s.Ticks[3] = { .ToneOffset = 1, .ToneOn = true, .NoiseOn = true };
    TOrnament o;
    o.Length = 4;
    o.Loop = 2;
    // Four steps to match Length, with Loop inside them.
    o.Steps = { 0, 7, -12, 95 };
    TPattern p;
    p.Length = 12;
    p.Lines[0].Channel[0] = { .Note = 40, .Sample = 1, .Ornament = 1, .Volume = 12, .EnvelopeType = 15 };
    p.Lines[1].Channel[1]
        = { .Note = 28, .Sample = 2, .EnvelopeType = 12, .Command = 9, .Delay = 1, .Parameter = 3 };
    p.Lines[1].Envelope = 0x2A0;
    p.Lines[2].Channel[2] = { .Note = NoteRelease, .Command = 3, .Delay = 1, .Parameter = 20 };
    p.Lines[9].Noise = 17;
    NotationSettings dec;
    dec.DecBaseNoise = true;
    dec.EnvelopeAsNote = true;
    // Each selector must agree with the arguments its text was written with. 3 | 2 << 5 is 67: a
    // pattern, note table 2, default notation. 3 | 4 | 8 | 1 << 5 is 47: a pattern, note table 1,
    // decimal noise base and envelopes as notes, as set in `dec`.
    return { withKind(0, SampleFileText(&s, false)), withKind(1, SampleFileText(&s, true)),
        withKind(2, OrnamentFileText(&o)), withKind(3 | 2 << 5, PatternFileText(&p, 2, {})),
        withKind(3 | 4 | 8 | 1 << 5, PatternFileText(&p, 1, dec)),
        withKind(0, SampleFileText(nullptr, false)), withKind(2, OrnamentFileText(nullptr)) };
}

// Compares the two parsed samples and the two written texts, never the input itself, because
// arbitrary input may be spelled differently from what the writer produces. Input that is refused
// counts as a pass.
void checkSample(std::string_view text, bool decimal)
{
    SampleFileResult r = ReadSampleFile(text, decimal);
    if (!r.ok())
        return;
    // The same base serves writing and reading; otherwise the digits "10" would come back as 16
    // instead of ten.
    const std::string once = SampleFileText(r->get(), decimal);
    SampleFileResult back = ReadSampleFile(once, decimal);
    if (!back.ok() || !(**back == **r) || SampleFileText(back->get(), decimal) != once)
        std::abort();
}

// The same double pass as checkSample, without a number base to carry along.
void checkOrnament(std::string_view text)
{
    OrnamentFileResult r = ReadOrnamentFile(text);
    if (!r.ok())
        return;
    const std::string once = OrnamentFileText(r->get());
    OrnamentFileResult back = ReadOrnamentFile(once);
    if (!back.ok() || !(**back == **r) || OrnamentFileText(back->get()) != once)
        std::abort();
}

// The reader is given the note table but not the notation, so a text written with any mix of the
// three settings has to be readable without being told which were used.
void checkPattern(std::string_view text, int noteTable, const NotationSettings& notation)
{
    PatternFileResult r = ReadPatternFile(text, noteTable);
    if (!r.ok())
        return;
    const std::string once = PatternFileText(r->get(), noteTable, notation);
    PatternFileResult back = ReadPatternFile(once, noteTable);
    if (!back.ok() || !(**back == **r) || PatternFileText(back->get(), noteTable, notation) != once)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("instruments", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no selector, and size - 1 would wrap to a huge length.
    if (size == 0)
        return 0;
    const uint8_t kind = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The low two bits choose the kind. Samples take both 0 and 1, so bit 0 doubles as their
    // decimal flag; for samples and ornaments the higher bits have no effect.
    switch (kind & 3) {
    case 0:
    case 1:
        checkSample(text, kind & 1);
        break;
    case 2:
        checkOrnament(text);
        break;
    default: {
        NotationSettings n;
        n.DecBaseNoise = kind & 4;
        n.EnvelopeAsNote = kind & 8;
        n.DisableSeparators = kind & 16;
        // Bits 5 and 6 keep the note table within 0..3, and bit 7 is ignored. A first byte of 0x6F
        // thus means a pattern with decimal noise, envelopes as notes, separators left enabled and
        // note table 3.
        checkPattern(text, (kind >> 5) & 3, n);
        break;
    }
    }
    return 0;
}
