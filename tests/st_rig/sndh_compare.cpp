/*
 * Plays an exported file on an emulated 68000 and its module on the player engine in lockstep, and
 * compares the sound registers after every tick. The length of the tags is found first, since it
 * shifts both the player's variables and the PT3 behind the player. Each tick runs the machine's
 * play call, then one engine step, then turns the engine's frame into the register values the file
 * should have produced. A mismatch is counted and the run goes on, while a machine error ends it;
 * exit is called only after a run without errors.
 */
#include "tests/st_rig/sndh_compare.h"

#include <cstdio>
#include <cstring>

#include "core/player.h"
#include "formats/module_loader.h"
#include "formats/sndh_export.h"
#include "players/st/sndh_player_image.h"
#include "tests/st_rig/st_machine.h"

namespace zk::st {

namespace {

// The tags are counted from this offset: in a file with no tags, HDNS stands right here.
constexpr size_t HeaderStart = 16;

// The tags' length: the init branch of the file reaches past them, so its
// displacement less the image's own is their length. (Searching for "HDNS"
// would stop at a title that holds those letters.)
long tagLength(std::span<const uint8_t> file)
{
    const auto image = SndhPlayerImage();
    // Must come before bytes 2 and 3 are read, and also ensures that a whole player image can fit
    // in the file.
    if (file.size() < image.size())
        return -1;
    // Both displacements are big-endian 16-bit words. If the image held 0x0200 and the file
    // 0x0240, the tags would be 64 bytes long and HDNS would have to stand at offset 16 + 64 = 80.
    const long tags = (file[2] << 8 | file[3]) - (image[2] << 8 | image[3]);
    // The order matters: a negative length is refused before the cast to size_t, and the size test
    // keeps memcmp inside the file. An odd length is refused because 68000 code must start at an
    // even address.
    if (tags < 0 || tags % 2 || HeaderStart + static_cast<size_t>(tags) + 4 > file.size()
        || std::memcmp(file.data() + HeaderStart + tags, "HDNS", 4) != 0)
        return -1;
    return tags;
}

// Builds R0 to R13 in register order, so the array index is the register number. Periods are split
// low byte first: a converted tone of 0x123 becomes 0x23 in R0 and 0x01 in R1.
std::array<uint8_t, 14> expectedRegisters(const RegisterFrame& f, uint16_t clock)
{
    auto tone = [&](uint16_t t) { return static_cast<uint16_t>(SndhConvertPeriod(t & 0xFFF, clock, 4095)); };
    const uint16_t a = tone(f.ToneA), b = tone(f.ToneB), c = tone(f.ToneC);
    const uint16_t env = static_cast<uint16_t>(SndhConvertPeriod(f.EnvelopePeriod, clock, 0xFFFF));
    return { static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(b & 0xFF),
        static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8),
        static_cast<uint8_t>(SndhConvertPeriod(f.Noise & 31, clock, 31)),
        static_cast<uint8_t>(f.Mixer & 0x3F), static_cast<uint8_t>(f.AmplitudeA & 0x1F),
        static_cast<uint8_t>(f.AmplitudeB & 0x1F), static_cast<uint8_t>(f.AmplitudeC & 0x1F),
        static_cast<uint8_t>(env & 0xFF), static_cast<uint8_t>(env >> 8),
        static_cast<uint8_t>(f.EnvelopeShape & 0x0F) };
}

std::string byteText(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

// "" when the player's registers equal the engine's frame.
std::string difference(const YmState& ym, const RegisterFrame& f, uint16_t clock)
{
    const auto want = expectedRegisters(f, clock);
    for (int r = 0; r < 13; ++r) {
        uint8_t got = ym.regs[static_cast<size_t>(r)];
        // The top two bits of R7 set the direction of the I/O ports and have no counterpart in the
        // expected value. They must both be 1, and are then masked off so that only the tone and
        // noise bits are compared.
        if (r == 7) {
            if ((got & 0xC0) != 0xC0)
                return "R7 " + byteText(got) + " makes a port an input";
            got &= 0x3F;
        }
        if (got != want[static_cast<size_t>(r)])
            return "R" + std::to_string(r) + " player " + byteText(got) + " engine "
                + byteText(want[static_cast<size_t>(r)]);
    }
    // Writing R13 restarts the envelope even when the value is unchanged, so whether it was
    // written matters as much as what it holds. The value itself is compared only on ticks where
    // both sides wrote it.
    if (ym.shapeWritten != f.EnvelopeShapeWritten)
        return std::string("R13 ")
            + (ym.shapeWritten ? "written by the player only" : "written by the engine only");
    if (f.EnvelopeShapeWritten && (ym.regs[13] & 0x0F) != want[13])
        return "R13 player " + byteText(ym.regs[13]) + " engine " + byteText(want[13]);
    return {};
}

} // namespace

FileLayout LocatePlayer(std::span<const uint8_t> file)
{
    FileLayout l;
    const long tags = tagLength(file);
    if (tags < 0)
        return l;
    l.varsBegin = SndhPlayerImageLayout.varsBegin + static_cast<size_t>(tags);
    l.varsEnd = SndhPlayerImageLayout.varsEnd + static_cast<size_t>(tags);
    // ok stays false if the shifted variables would run past the end of the file, and callers must
    // test it before using the range.
    l.ok = l.varsEnd <= file.size();
    return l;
}

std::unique_ptr<TModule> ReadBackModule(std::span<const uint8_t> file)
{
    const long tags = tagLength(file);
    // The PT3 follows the player image, which the tags have pushed back by their length. For tags
    // of -1 this sum is meaningless, but the test below returns before it is used.
    const size_t at = static_cast<size_t>(tags) + SndhPlayerImage().size();
    if (tags < 0 || at >= file.size())
        return nullptr;
    LoadContext ctx;
    LoadResult r = LoadModuleBytes(file.subspan(at), "module.pt3", ctx);
    return r.ok() ? std::move(r->module) : nullptr;
}

namespace {

FrameMatch playAndCompare(
    StMachine& st, TModule& module, uint16_t clockWord, int ticks, bool countInstructions)
{
    FrameMatch m;
    st.countInstructions(countInstructions);
    if (!st.init(1)) {
        m.error = "init: " + st.error();
        return m;
    }
    m.initInstructions = st.instructions();

    PlayerEngine engine;
    engine.SelectPlayer(&module, 1);
    engine.SetDelay(module.Speed);
    engine.SetCurrentPosition(0);
    engine.ResetPlayer(true);

    for (int t = 0; t < ticks; ++t) {
        // A tick that fails here is not added to frames, so frames counts only ticks that were
        // really compared.
        if (!st.play()) {
            m.error = "tick " + std::to_string(t) + ": " + st.error();
            break;
        }
        if (countInstructions)
            m.instructions.push_back(st.instructions());
        engine.StepModule();
        ++m.frames;
        const std::string d = difference(st.ym(), engine.frame(1), clockWord);
        if (d.empty()) {
            // Only the first mismatch is described, as later ones often follow from it; identical
            // still counts every equal tick after it.
            ++m.identical;
        } else if (m.firstMismatch < 0) {
            m.firstMismatch = t;
            m.firstDifference = "tick " + std::to_string(t) + ": " + d;
        }
    }
    if (m.error.empty() && st.exit()) {
        const auto& r = st.ym().regs;
        m.exitSilenced = r[8] == 0 && r[9] == 0 && r[10] == 0 && (r[7] & 0x3F) == 0x3F;
    }
    // Copied last, so faults raised during exit are included.
    m.faults = st.faults();
    return m;
}

} // namespace

FrameMatch CompareWithEngine(
    std::span<const uint8_t> file, TModule& module, uint16_t clockWord, int ticks, bool countInstructions)
{
    const FileLayout layout = LocatePlayer(file);
    if (!layout.ok) {
        FrameMatch m;
        m.error = "no SNDH header end in the file";
        return m;
    }
    StMachine st(file, layout.varsBegin, layout.varsEnd);
    return playAndCompare(st, module, clockWord, ticks, countInstructions);
}

FrameMatch CompareWithEngine(std::unique_ptr<StMachine>& machine, std::span<const uint8_t> file,
    TModule& module, uint16_t clockWord, int ticks)
{
    const FileLayout layout = LocatePlayer(file);
    FrameMatch m;
    if (!layout.ok) {
        m.error = "no SNDH header end in the file";
        return m;
    }
    // The caller owns the machine and passes the same pointer again. A null pointer builds one for
    // this file; otherwise the file is swapped in, and a failed reload is reported without playing
    // anything.
    if (!machine)
        machine = std::make_unique<StMachine>(file, layout.varsBegin, layout.varsEnd);
    else if (!machine->reload(file, layout.varsBegin, layout.varsEnd)) {
        m.error = machine->error();
        return m;
    }
    return playAndCompare(*machine, module, clockWord, ticks, false);
}

} // namespace zk::st
