/*
 * Places a relocated player, its variables and up to two modules in a 64 KiB array and runs the
 * player's entry points on an emulated Z80. A call plants a return address that no loaded code
 * occupies and steps the processor until it gets there, adding up T-states. Meanwhile the
 * callbacks serve memory from the array, sort AY port writes into two register sets and count
 * writes outside the permitted ranges. Run init() before play(), since only init() passes the
 * module addresses.
 */
#include "formats/zx_machine.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <z80ex/z80ex.h>
}

namespace zk {

namespace {

// Counted in z80ex_step calls, not T-states; it ends a call whose code never returns.
constexpr long kStepBudget = 2'000'000;

Z80EX_CONTEXT* ctx(void* p)
{
    return static_cast<Z80EX_CONTEXT*>(p);
}

} // namespace

ZxMachine::ZxMachine(const ZxPlayer& player, uint16_t address, std::span<const uint8_t> module1,
    std::span<const uint8_t> module2, bool noLoop)
    : address_(address)
    , codeLength_(player.codeLength)
    , varsLength_(player.varsLength)
{
    const std::vector<uint8_t> code = RelocateZxPlayer(player, address, noLoop);
    for (size_t i = 0; i < code.size(); ++i)
        mem_[static_cast<uint16_t>(address + i)] = code[i];
    // With address 0xC000, code of 0x800 and variables of 0x100 bytes, the first module starts at
    // 0xC900.
    module1_ = static_cast<uint16_t>(address + codeLength_ + varsLength_);
    for (size_t i = 0; i < module1.size(); ++i)
        mem_[static_cast<uint16_t>(module1_ + i)] = module1[i];
    module2_ = static_cast<uint16_t>(module1_ + module1.size());
    for (size_t i = 0; i < module2.size(); ++i)
        mem_[static_cast<uint16_t>(module2_ + i)] = module2[i];
    // The return sentinel and stack go below the player, or above the
    // modules when the player sits at the bottom of memory.
    const uint32_t end = module2_ + static_cast<uint32_t>(module2.size());
    // For 0xC000 the sentinel is 0xBFFF and the stack top 0xBFFE, so the return word fills the two
    // bytes just below the player and pushes go further down.
    if (address >= 0x200) {
        sentinel_ = static_cast<uint16_t>(address - 1);
        stackTop_ = static_cast<uint16_t>(address - 2);
    } else {
        sentinel_ = static_cast<uint16_t>(std::min<uint32_t>(end + 0x100, 0xFFFF));
        stackTop_ = static_cast<uint16_t>(sentinel_ - 1);
    }
    // Each callback gets `this` as its user data, so the object must stay at one address while the
    // context lives.
    cpu_ = z80ex_create(reinterpret_cast<z80ex_mread_cb>(&ZxMachine::readMem), this,
        reinterpret_cast<z80ex_mwrite_cb>(&ZxMachine::writeMem), this,
        reinterpret_cast<z80ex_pread_cb>(&ZxMachine::readPort), this,
        reinterpret_cast<z80ex_pwrite_cb>(&ZxMachine::writePort), this,
        reinterpret_cast<z80ex_intread_cb>(&ZxMachine::readInt), this);
}

ZxMachine::~ZxMachine()
{
    z80ex_destroy(ctx(cpu_));
}

uint8_t ZxMachine::readMem(void*, uint16_t addr, int, void* self)
{
    return static_cast<ZxMachine*>(self)->mem_[addr];
}

bool ZxMachine::writable(uint16_t addr) const
{
    // Unsigned wrap turns an address below the player into a large offset, which fails both range
    // tests.
    const uint16_t fromStart = static_cast<uint16_t>(addr - address_);
    if (fromStart >= ZxSetupOffset && fromStart < ZxPositionOffset + 2)
        return true;
    if (fromStart >= codeLength_ && fromStart < codeLength_ + varsLength_)
        return true;
    const uint16_t belowStack = static_cast<uint16_t>(stackTop_ - addr);
    return belowStack < 64;
}

void ZxMachine::writeMem(void*, uint16_t addr, uint8_t value, void* self)
{
    auto* rig = static_cast<ZxMachine*>(self);
    // A stray write is counted but still carried out, so the run continues as it would in plain
    // RAM.
    if (!rig->writable(addr))
        ++rig->strayWrites_;
    rig->mem_[addr] = value;
}

uint8_t ZxMachine::readPort(void*, uint16_t, void*)
{
    return 0xFF;
}

void ZxMachine::writePort(void*, uint16_t port, uint8_t value, void* self)
{
    auto* rig = static_cast<ZxMachine*>(self);
    // Only address bits 15, 14 and 1 are decoded: 0xFFFD gives 0xC000 and 0xBFFD gives 0x8000.
    if ((port & 0xC002) == 0xC000) {
        if (value == 0xFF || value == 0xFE)
            rig->chip_ = value == 0xFF ? 0 : 1;
        else
            rig->selected_ = value & 15;
    } else if ((port & 0xC002) == 0x8000) {
        ZxChipRegs& c = rig->chips_[static_cast<size_t>(rig->chip_)];
        c.regs[static_cast<size_t>(rig->selected_)] = value;
        // Writing R13 restarts the envelope even with an unchanged value, which the register
        // contents alone can't show.
        if (rig->selected_ == 13)
            c.shapeWritten = true;
    }
}

uint8_t ZxMachine::readInt(void*, void*)
{
    return 0xFF;
}

long ZxMachine::call(uint16_t entry, uint16_t hl, uint16_t de)
{
    // Only the R13 flags are per call; register values and the chip and register selection carry
    // over.
    for (ZxChipRegs& c : chips_)
        c.shapeWritten = false;
    Z80EX_CONTEXT* cpu = ctx(cpu_);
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
        // A step may consume just a prefix byte, so the last operation must also be complete.
        // Testing before the step keeps the sentinel byte from being executed.
        if (z80ex_get_reg(cpu, regPC) == sentinel_ && z80ex_last_op_type(cpu) == 0)
            return t;
        t += z80ex_step(cpu);
    }
    return -1;
}

long ZxMachine::init()
{
    return call(address_, module1_, module2_);
}

long ZxMachine::play()
{
    return call(static_cast<uint16_t>(address_ + ZxPlayOffset));
}

long ZxMachine::mute()
{
    return call(static_cast<uint16_t>(address_ + ZxMuteOffset));
}

} // namespace zk
