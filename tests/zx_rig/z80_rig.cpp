/*
 * Produces register frames from two sources in one shape and counts where they disagree. One
 * source steps the tracker's engine over module copies, the other calls the Z80 player in the rig;
 * both fill a ZxFrame per frame, so the comparison needs no knowledge of where a sequence came
 * from. The rig must be initialised before its frames are taken.
 */
#include "tests/zx_rig/z80_rig.h"

#include <algorithm>
#include <sstream>

#include "core/player.h"

namespace zk::test {

std::vector<ZxFrame> EngineFrames(const TModule& first, const TModule* second, int frames)
{
    std::unique_ptr<TModule> m[2] = { CloneModule(first), second ? CloneModule(*second) : nullptr };
    const int chips = second ? 2 : 1;
    auto engine = std::make_unique<PlayerEngine>();
    // The calls after SelectPlayer name no chip, so selection has to come first for each one.
    for (int chip = 1; chip <= chips; ++chip) {
        TModule* mod = m[chip - 1].get();
        engine->SelectPlayer(mod, chip);
        engine->SetDelay(mod->Speed);
        engine->SetCurrentPosition(0);
        engine->ResetPlayer(true);
    }
    std::vector<ZxFrame> out(static_cast<size_t>(frames));
    for (auto& f : out) {
        // Both chips advance within the same frame on one shared engine, so each is selected again
        // before its step.
        for (int chip = 1; chip <= chips; ++chip) {
            engine->SelectPlayer(m[chip - 1].get(), chip);
            engine->StepModule();
            const RegisterFrame& r = engine->frame(chip);
            const auto regs = r.registers();
            ZxChipRegs& c = f.chips[static_cast<size_t>(chip - 1)];
            std::copy(regs.begin(), regs.end(), c.regs.begin());
            c.shapeWritten = r.EnvelopeShapeWritten;
        }
    }
    return out;
}

std::vector<ZxFrame> PlayerFrames(Z80Rig& rig, int chips, int frames, std::vector<long>* tstates)
{
    std::vector<ZxFrame> out(static_cast<size_t>(frames));
    for (auto& f : out) {
        // One call covers the frame for both chips; its time is appended, so earlier entries in
        // tstates stay.
        const long t = rig.play();
        if (tstates)
            tstates->push_back(t);
        for (int chip = 0; chip < chips; ++chip)
            f.chips[static_cast<size_t>(chip)] = rig.chip(chip);
    }
    return out;
}

int CountFrameDifferences(
    const std::vector<ZxFrame>& a, const std::vector<ZxFrame>& b, int chips, std::string* firstDifference)
{
    // Bits outside a register's width are dropped: R1 values 0x1F and 0x0F both give 0x0F and
    // match.
    static constexpr uint8_t masks[14]
        = { 0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0x3F, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F };
    int differences = 0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        bool same = true;
        std::ostringstream why;
        for (int chip = 0; chip < chips; ++chip) {
            const ZxChipRegs& x = a[i].chips[static_cast<size_t>(chip)];
            const ZxChipRegs& y = b[i].chips[static_cast<size_t>(chip)];
            for (int r = 0; r < 13; ++r)
                if ((x.regs[static_cast<size_t>(r)] & masks[r])
                    != (y.regs[static_cast<size_t>(r)] & masks[r])) {
                    same = false;
                    why << " chip " << chip + 1 << " R" << r << ": "
                        << int(x.regs[static_cast<size_t>(r)] & masks[r]) << " vs "
                        << int(y.regs[static_cast<size_t>(r)] & masks[r]);
                }
            // Writing R13 restarts the envelope even with an unchanged value, so the write itself
            // must match; the value counts only when written.
            if (x.shapeWritten != y.shapeWritten
                || (x.shapeWritten && (x.regs[13] & 15) != (y.regs[13] & 15))) {
                same = false;
                why << " chip " << chip + 1 << " R13 written " << x.shapeWritten << "/" << y.shapeWritten
                    << " " << int(x.regs[13] & 15) << " vs " << int(y.regs[13] & 15);
            }
        }
        if (!same) {
            if (differences == 0 && firstDifference)
                *firstDifference = "frame " + std::to_string(i) + ":" + why.str();
            ++differences;
        }
    }
    // Frames without a counterpart count as different: lengths 100 and 98 add 2, without touching
    // firstDifference.
    return differences + static_cast<int>(std::max(a.size(), b.size()) - n);
}

} // namespace zk::test
