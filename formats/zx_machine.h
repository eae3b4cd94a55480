// A Spectrum-like machine for the Z80 players on libz80ex: 64 KiB of RAM
// holding the relocated player, its variables and the modules as the export
// lays them out, and the AY register writes through ports 0xFFFD/0xBFFD
// captured per chip (the pair selected by writing 0xFF / 0xFE to 0xFFFD).
// The export measures the player's cost on it; the tests compare its frames
// with the tracker's engine.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/zx_export.h"

namespace zk {

// The registers of one chip as last written, and whether R13 was written
// during the last call.
struct ZxChipRegs {
    std::array<uint8_t, 16> regs {};
    bool shapeWritten = false;
};

class ZxMachine {
public:
    // Loads `player` relocated for `address` by RelocateZxPlayer (the code
    // the export writes), its variables zeroed, and the modules after them
    // (the second right after the first). Everything must fit below 65536.
    ZxMachine(const ZxPlayer& player, uint16_t address, std::span<const uint8_t> module1,
        std::span<const uint8_t> module2 = {}, bool noLoop = false);
    ~ZxMachine();
    ZxMachine(const ZxMachine&) = delete;
    ZxMachine& operator=(const ZxMachine&) = delete;

    // Calls `entry` with HL and DE set; T-states spent, or -1 when the code
    // did not return within a generous step budget.
    long call(uint16_t entry, uint16_t hl = 0, uint16_t de = 0);
    long init(); // START, HL = the first module's address, DE = the second's
    long play(); // START+5
    long mute(); // START+8

    const ZxChipRegs& chip(int index) const { return chips_[index == 1 ? 1 : 0]; }
    uint8_t peek(uint16_t addr) const { return mem_[addr]; }
    void poke(uint16_t addr, uint8_t v) { mem_[addr] = v; }
    uint16_t address() const { return address_; }
    uint16_t module1Address() const { return module1_; }
    uint16_t module2Address() const { return module2_; }
    // Memory writes outside the player's own bytes (setup byte, position
    // word, variables) and the stack since construction.
    int strayWrites() const { return strayWrites_; }

private:
    static uint8_t readMem(void*, uint16_t addr, int, void* self);
    static void writeMem(void*, uint16_t addr, uint8_t value, void* self);
    static uint8_t readPort(void*, uint16_t, void*);
    static void writePort(void*, uint16_t port, uint8_t value, void* self);
    static uint8_t readInt(void*, void*);
    bool writable(uint16_t addr) const;

    std::array<uint8_t, 65536> mem_ {};
    void* cpu_ = nullptr;
    uint16_t address_ = 0, codeLength_ = 0, varsLength_ = 0, module1_ = 0, module2_ = 0;
    uint16_t sentinel_ = 0, stackTop_ = 0;
    std::array<ZxChipRegs, 2> chips_ {};
    int chip_ = 0;
    int selected_ = 0;
    int strayWrites_ = 0;
};

} // namespace zk
