// Fuzz target of the PT3 reader (with Turbo Sound files) through the loader.
#include "fuzz/fuzz_common.h"

// One module is built and compiled twice with different settings, and the third seed joins the two
// results, so both the plain PT3 path and the Turbo Sound path start from well-formed input.
static std::vector<std::vector<uint8_t>> seeds()
{
    using namespace zk;
    auto m = NewModule();
    m->Positions.Length = 2;
    m->Positions.Pattern[1] = 1;
    auto& s = m->ensureSample(1);
    s.Length = 2;
    s.Ticks[0] = { .ToneOffset = 5, .Amplitude = 15, .ExtraOffset = 3, .ToneOn = true, .NoiseOn = true };
    s.Ticks[1] = { .Amplitude = 8, .AmplitudeSlide = true, .EnvelopeOn = true, .ToneOn = true };
    auto& o = m->ensureOrnament(2);
    o.Length = 3;
    o.Steps = { 0, 12, -12 };
    auto& p = m->ensurePattern(0);
    p.Length = 16;
    p.Lines[0].Channel[0] = { .Note = 40, .Sample = 1, .Ornament = 2, .Volume = 15, .EnvelopeType = 15 };
    p.Lines[1].Channel[1] = {
        .Note = 41, .Sample = 1, .EnvelopeType = 10, .Command = CmdToneSlideDown, .Delay = 1, .Parameter = 4
    };
    // The envelope value belongs to the line, not to a channel; it stands on the line where
    // channel 1 sets EnvelopeType 10.
    p.Lines[1].Envelope = 0x120;
    p.Lines[2].Channel[2] = { .Note = 52, .Sample = 1, .Command = CmdPortamento, .Delay = 2, .Parameter = 9 };
    p.Lines[3].Channel[0] = { .Note = 30, .Command = CmdVibrato, .Parameter = 0x21 };
    p.Lines[4].Channel[1] = { .Note = NoteRelease, .Command = CmdSetSpeed, .Parameter = 4 };
    p.Lines[5].Channel[2] = { .Volume = 7, .Command = CmdEnvelopeSlideUp, .Delay = 1, .Parameter = 2 };
    for (int i = 6; i < 16; ++i)
        p.Lines[static_cast<size_t>(i)].Noise = 9;
    auto& q = m->ensurePattern(1);
    q.Lines[0].Channel[0] = { .Note = 20, .Sample = 1, .Command = CmdSampleOffset, .Parameter = 1 };
    q.Lines[8].Channel[1] = { .Note = 21, .Sample = 1, .Command = CmdOrnamentOffset, .Parameter = 2 };
    std::vector<uint8_t> one, two;
    CompilePT3Module(one, *m);
    // The module is changed in place, so these settings must follow the first compile; otherwise
    // both halves of the pair would be built from the same settings.
    m->FeaturesLevel = 2;
    m->ZelvikTrackerII = false;
    CompilePT3Module(two, *m);
    return { one, two, JoinTurboSoundFile(one, two) };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("pt3", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.pt3");
    return 0;
}
