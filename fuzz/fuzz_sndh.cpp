// Differential fuzz target of the ST player: the input is read as a PT3 file;
// whatever module the tracker makes of it is exported to SNDH and played on
// the emulated 68000 next to the engine. Any tick that differs, any write
// outside the player's variables, a call that does not return, or an exit
// that leaves sound aborts. One emulated machine serves every input, and the
// module plays without title and author, so the tags stay the same and the
// player's code, always at one place, is translated once; each input plays
// its first FuzzTicks ticks (the tests play whole songs). Run with
// -detect_leaks=0 (scripts/fuzz.sh does): the emulator's caches grow from
// input to input and would start a leak search after each one; fuzz.sh
// also keeps AddressSanitizer from recording where each of the emulator's
// many small blocks was allocated.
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
#include "tests/st_rig/st_machine.h"

// libunicorn keeps the code bitmap of a page the emulated program writes to.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libunicorn.so\n";
}

namespace {

// The first lines of every channel at the usual speeds, with the samples'
// and ornaments' first steps and the first envelope and noise changes.
constexpr int FuzzTicks = 12;
// Inputs one emulated machine serves before a fresh one takes over (its
// caches grow with every file it takes).
constexpr int MachineUses = 100;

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
    // Without title and author the tags, and so the player's place, stay the
    // same (the tags have tests of their own).
    r->module->Title.clear();
    r->module->Author.clear();
    const SndhFile f = BuildSndhFile(SndhPlayerImage(), *r->module, {});
    if (!f.ok())
        return 0; // too large for PT3
    auto back = st::ReadBackModule(*f);
    if (!back)
        std::abort();
    static std::unique_ptr<st::StMachine> machine;
    static int uses = 0;
    if (++uses % MachineUses == 0)
        machine.reset();
    const int ticks = std::min(SongLength(*back) + 50, FuzzTicks);
    const st::FrameMatch m = st::CompareWithEngine(machine, *f, *back, SndhClockWord(1750000), ticks);
    if (!m.error.empty() || m.identical != m.frames || !m.faults.empty() || !m.exitSilenced)
        std::abort();
    return 0;
}
