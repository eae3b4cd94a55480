/*
 * Runs a Z80 player on an emulated CPU, records what it sends to the sound chips and compares
 * that, frame by frame, with the tracker's engine. Each call sets up the registers and a return
 * address, then steps the CPU until it comes back; meanwhile the static callbacks serve memory and
 * ports from the rig's own arrays. Register values persist between calls, while the R13 write
 * flags are cleared at the start of each. PlayerFrames only makes play calls, so init must have
 * run before it.
 */
#include "tests/zx_rig/z80_rig.h"

#include <algorithm>
#include <sstream>

extern "C" {
#include <z80ex/z80ex.h>
}

#include "core/player.h"

namespace zk::test {

namespace {

// Bounds code that never returns; call() then gives -1 instead of hanging the test.
constexpr long kStepBudget = 2'000'000;

Z80EX_CONTEXT* ctx(void* p)
{
    return static_cast<Z80EX_CONTEXT*>(p);
}

} // namespace

Z80Rig::Z80Rig(const ZxPlayer& player, uint16_t address, std::span<const uint8_t> module1,
    std::span<const uint8_t> module2, bool noLoop)
    : address_(address)
    , codeLength_(player.codeLength)
    , varsLength_(player.varsLength)
{
    const std::vector<uint8_t> code = RelocateZxPlayer(player, address, noLoop);
    for (size_t i = 0; i < code.size(); ++i)
        mem_[static_cast<uint16_t>(address + i)] = code[i];
    // The variables directly follow the code, and the modules follow them. Nothing here checks
    // that the total fits; addresses past 0xFFFF wrap to 0.
    module1_ = static_cast<uint16_t>(address + codeLength_ + varsLength_);
    for (size_t i = 0; i < module1.size(); ++i)
        mem_[static_cast<uint16_t>(module1_ + i)] = module1[i];
    module2_ = static_cast<uint16_t>(module1_ + module1.size());
    for (size_t i = 0; i < module2.size(); ++i)
        mem_[static_cast<uint16_t>(module2_ + i)] = module2[i];
    // The return sentinel and stack go below the player, or above the
    // modules when the player sits at the bottom of memory.
    const uint32_t end = module2_ + static_cast<uint32_t>(module2.size());
    // For 0x6000 the sentinel is 0x5FFF and the stack top 0x5FFE, so the return address fills the
    // two bytes just below the player and the stack grows down from there.
    if (address >= 0x200) {
        sentinel_ = static_cast<uint16_t>(address - 1);
        stackTop_ = static_cast<uint16_t>(address - 2);
    } else {
        // The gap of 0x100 bytes leaves the stack room to grow down without reaching the modules,
        // unless the clamp to 0xFFFF shortens it.
        sentinel_ = static_cast<uint16_t>(std::min<uint32_t>(end + 0x100, 0xFFFF));
        stackTop_ = static_cast<uint16_t>(sentinel_ - 1);
    }
    // The callbacks get `this` back as their user data, so the rig must stay where it was built;
    // copying it is deleted.
    cpu_ = z80ex_create(reinterpret_cast<z80ex_mread_cb>(&Z80Rig::readMem), this,
        reinterpret_cast<z80ex_mwrite_cb>(&Z80Rig::writeMem), this,
        reinterpret_cast<z80ex_pread_cb>(&Z80Rig::readPort), this,
        reinterpret_cast<z80ex_pwrite_cb>(&Z80Rig::writePort), this,
        reinterpret_cast<z80ex_intread_cb>(&Z80Rig::readInt), this);
}

Z80Rig::~Z80Rig()
{
    z80ex_destroy(ctx(cpu_));
}

uint8_t Z80Rig::readMem(void*, uint16_t addr, int, void* self)
{
    return static_cast<Z80Rig*>(self)->mem_[addr];
}

bool Z80Rig::writable(uint16_t addr) const
{
    // The difference wraps at 16 bits, so an address below the player becomes a large offset and
    // fails the range tests: 0x5FFF - 0x6000 gives 0xFFFF.
    const uint16_t fromStart = static_cast<uint16_t>(addr - address_);
    if (fromStart >= ZxSetupOffset && fromStart < ZxPositionOffset + 2)
        return true;
    if (fromStart >= codeLength_ && fromStart < codeLength_ + varsLength_)
        return true;
    const uint16_t belowStack = static_cast<uint16_t>(stackTop_ - addr);
    // Allows the stack top and the 63 bytes below it. Addresses above the top wrap to large values
    // and are refused.
    return belowStack < 64;
}

void Z80Rig::writeMem(void*, uint16_t addr, uint8_t value, void* self)
{
    auto* rig = static_cast<Z80Rig*>(self);
    if (!rig->writable(addr))
        ++rig->strayWrites_;
    // A stray write is counted but still carried out, as it would be in real RAM.
    rig->mem_[addr] = value;
}

uint8_t Z80Rig::readPort(void*, uint16_t, void*)
{
    return 0xFF;
}

void Z80Rig::writePort(void*, uint16_t port, uint8_t value, void* self)
{
    auto* rig = static_cast<Z80Rig*>(self);
    // Only address bits 15, 14 and 1 are looked at, so 0xFFFD gives 0xC000 (select) and 0xBFFD
    // gives 0x8000 (data).
    if ((port & 0xC002) == 0xC000) {
        // These two values switch the chip and leave the selected register as it was.
        if (value == 0xFF || value == 0xFE)
            rig->chip_ = value == 0xFF ? 0 : 1;
        else
            rig->selected_ = value & 15;
    } else if ((port & 0xC002) == 0x8000) {
        ZxChipRegs& c = rig->chips_[static_cast<size_t>(rig->chip_)];
        c.regs[static_cast<size_t>(rig->selected_)] = value;
        // Writing R13 restarts the envelope even when the value is unchanged, so the write itself
        // has to be recorded.
        if (rig->selected_ == 13)
            c.shapeWritten = true;
    }
}

uint8_t Z80Rig::readInt(void*, void*)
{
    return 0xFF;
}

long Z80Rig::call(uint16_t entry, uint16_t hl, uint16_t de)
{
    for (ZxChipRegs& c : chips_)
        c.shapeWritten = false;
    Z80EX_CONTEXT* cpu = ctx(cpu_);
    // Return address, low byte first as RET pops it.
    mem_[static_cast<uint16_t>(stackTop_)] = static_cast<uint8_t>(sentinel_);
    mem_[static_cast<uint16_t>(stackTop_ + 1)] = static_cast<uint8_t>(sentinel_ >> 8);
    z80ex_set_reg(cpu, regSP, stackTop_);
    z80ex_set_reg(cpu, regPC, entry);
    z80ex_set_reg(cpu, regHL, hl);
    z80ex_set_reg(cpu, regDE, de);
    z80ex_set_reg(cpu, regIY, 0x5C3A);
    z80ex_set_reg(cpu, regIFF1, 0);
    z80ex_set_reg(cpu, regIFF2, 0);
    long t = 0;
    for (long steps = 0; steps < kStepBudget; ++steps) {
        // Tested before stepping, so the byte at the sentinel is never executed. A nonzero type
        // means the last step only took an opcode prefix, and the instruction is not yet complete.
        if (z80ex_get_reg(cpu, regPC) == sentinel_ && z80ex_last_op_type(cpu) == 0)
            return t;
        t += z80ex_step(cpu);
    }
    return -1;
}

long Z80Rig::init()
{
    return call(address_, module1_, module2_);
}

long Z80Rig::play()
{
    return call(static_cast<uint16_t>(address_ + ZxPlayOffset));
}

long Z80Rig::mute()
{
    return call(static_cast<uint16_t>(address_ + ZxMuteOffset));
}

std::vector<ZxFrame> EngineFrames(const TModule& first, const TModule* second, int frames)
{
    // The engine takes modules it may change, so it plays clones and the caller's stay as they
    // were.
    std::unique_ptr<TModule> m[2] = { CloneModule(first), second ? CloneModule(*second) : nullptr };
    const int chips = second ? 2 : 1;
    auto engine = std::make_unique<PlayerEngine>();
    for (int chip = 1; chip <= chips; ++chip) {
        TModule* mod = m[chip - 1].get();
        // The calls after this one name no chip, so the selection must come first. The engine
        // counts chips from 1, the frame arrays from 0.
        engine->SelectPlayer(mod, chip);
        engine->SetDelay(mod->Speed);
        engine->SetCurrentPosition(0);
        engine->ResetPlayer(true);
    }
    std::vector<ZxFrame> out(static_cast<size_t>(frames));
    for (auto& f : out) {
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
        // A call that does not return is recorded as -1, and the remaining frames are still
        // played.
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
    // Bits a register does not use are ignored, as are the port direction bits of R7.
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
            // R13 values count only when both sides wrote it on this frame; otherwise they are
            // leftovers from earlier frames.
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
    // Frames that only one side has count as different: 10 against 8 adds 2.
    return differences + static_cast<int>(std::max(a.size(), b.size()) - n);
}

} // namespace zk::test
