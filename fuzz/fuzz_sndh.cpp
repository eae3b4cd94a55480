// Differential fuzz target of the ST player: the input is read as a PT3 file;
// whatever module the tracker makes of it is exported to SNDH and played on
// the emulated 68000 next to the engine. Any tick that differs, any write
// outside the player's variables, a call that does not return, or an exit
// that leaves sound aborts.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/song_time.h"
#include "formats/module_loader.h"
#include "formats/pt3_writer.h"
#include "formats/sndh_export.h"
#include "players/st/sndh_player_image.h"
#include "tests/st_rig/sndh_compare.h"

// libunicorn keeps the code bitmap of a page the emulated program writes to.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libunicorn.so\n";
}

namespace {

std::vector<std::vector<uint8_t>> seeds()
{
    using namespace zk;
    auto m = NewModule();
    auto& s = m->ensureSample(1);
    s.Length = 3;
    s.Loop = 1;
    s.Ticks[0] = { .ToneOffset = -7, .Amplitude = 15, .EnvelopeOn = true, .ExtraOffset = 3, .ToneOn = true };
    s.Ticks[1] = { .ToneOffset = 2,
        .ToneAccumulate = true,
        .Amplitude = 9,
        .AmplitudeSlide = true,
        .ExtraAccumulate = true,
        .ExtraOffset = -2,
        .ToneOn = true,
        .NoiseOn = true };
    s.Ticks[2] = { .Amplitude = 12, .AmplitudeSlide = true, .AmplitudeSlideUp = true, .ToneOn = true };
    auto& o = m->ensureOrnament(1);
    o.Length = 4;
    o.Loop = 2;
    o.Steps = { 0, 7, -12, 100 };
    auto& p = m->ensurePattern(0);
    p.Length = 24;
    p.Lines[0].Channel[0] = { .Note = 40, .Sample = 1, .Ornament = 1, .Volume = 12, .EnvelopeType = 15 };
    p.Lines[1].Channel[1] = { .Note = 28,
        .Sample = 1,
        .EnvelopeType = 12,
        .Command = CmdEnvelopeSlideDown,
        .Delay = 1,
        .Parameter = 3 };
    p.Lines[1].Envelope = 0x2A0;
    p.Lines[2].Channel[2]
        = { .Note = 52, .Sample = 1, .Command = CmdPortamento, .Delay = 1, .Parameter = 20 };
    p.Lines[4].Channel[0] = { .Note = 30, .Command = CmdVibrato, .Parameter = 0x21 };
    p.Lines[6].Channel[1] = { .Note = NoteRelease, .Command = CmdSetSpeed, .Parameter = 2 };
    p.Lines[8].Channel[2] = { .Command = CmdToneSlideUp, .Delay = 0, .Parameter = 5 };
    p.Lines[9].Noise = 17;
    m->Positions.Length = 2;
    m->Positions.Pattern[1] = 0;
    m->Positions.Loop = 1;
    std::vector<uint8_t> one, two;
    CompilePT3Module(one, *m);
    m->FeaturesLevel = 0;
    m->NoteTable = 1;
    CompilePT3Module(two, *m);
    return { one, two };
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* dir = std::getenv("ZK_FUZZ_WRITE_SEEDS")) {
        const auto all = seeds();
        for (size_t i = 0; i < all.size(); ++i) {
            std::ofstream f(std::string(dir) + "/sndh_seed_" + std::to_string(i), std::ios::binary);
            f.write(
                reinterpret_cast<const char*>(all[i].data()), static_cast<std::streamsize>(all[i].size()));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zk;
    LoadContext ctx;
    LoadResult r = LoadModuleBytes(std::span<const uint8_t>(data, size), "fuzz.pt3", ctx);
    if (!r.ok())
        return 0;
    const SndhFile f = BuildSndhFile(SndhPlayerImage(), *r->module, {});
    if (!f.ok())
        return 0; // too large for PT3
    auto back = st::ReadBackModule(*f);
    if (!back)
        std::abort();
    const int ticks = std::min(SongLength(*back) + 50, 400);
    const st::FrameMatch m = st::CompareWithEngine(*f, *back, SndhClockWord(1750000), ticks, false);
    if (!m.error.empty() || m.identical != m.frames || !m.faults.empty() || !m.exitSilenced)
        std::abort();
    return 0;
}
