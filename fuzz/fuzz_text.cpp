// Fuzz target of the text module reader: through the loader (compile, play),
// and on its own, where a file that reads must write a text that reads again
// and, after one round, stays stable: a second write gives the same bytes.
#include <cstdlib>

#include "formats/text_module.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/text_checks.h"

static std::vector<std::vector<uint8_t>> seeds()
{
    using namespace zk;
    auto m = NewModule();
    m->Title = "Seed";
    m->Positions.Length = 1;
    auto& s = m->ensureSample(1);
    s.Length = 2;
    s.Loop = 1;
    s.Ticks[0] = { .ToneOffset = -3, .Amplitude = 15, .ExtraOffset = 2, .ToneOn = true, .NoiseOn = true };
    m->ensureOrnament(1).Steps[0] = 5;
    auto& p = m->ensurePattern(0);
    p.Length = 8;
    p.Lines[0].Channel[0] = { .Note = 40, .Sample = 1, .Ornament = 1, .Volume = 15, .EnvelopeType = 15 };
    p.Lines[1] = { .Noise = 4, .Envelope = 0x300 };
    p.Lines[1].Channel[1] = {
        .Note = 41, .Sample = 1, .EnvelopeType = 8, .Command = CmdToneSlideDown, .Delay = 1, .Parameter = 4
    };
    p.Lines[2].Channel[2] = { .Note = NoteRelease, .Command = CmdSetSpeed, .Parameter = 2 };
    std::string single = TextModuleFileText(*m, nullptr, {});
    std::string pair = TextModuleFileText(*m, m.get(), {});
    const std::string handWritten
        = "[Module]\r\nNoteTable=1\r\nNoise=DEC\r\nPlayOrder=0,L1\r\nColors=1,2\r\n"
          "[Ornament1]\r\n0,L12,-12\r\n[Sample1]\r\nTNE +1FF^ -12^ 3- L\r\n.N. -001_\r\n"
          "[Pattern0]\r\nC-4|31|A-4 1F3D 3110|R-- G... ....|--- .... B.05\r\n"
          "....|..|--- .... ....|--- .... ....|--- .... ....\r\n"
          "[Module]\r\nTitle=Second\r\n[Pattern1]\r\n.1A0|1F|--- .... ....|--- .... ....|--- .... ....\r\n";
    return { { single.begin(), single.end() }, { pair.begin(), pair.end() },
        { handWritten.begin(), handWritten.end() } };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("text", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.zk2");
    zk::fuzz::checkStableText(data, size);
    return 0;
}
