// A Spectrum-like test bench for the Z80 players: 64 KiB of RAM on libz80ex,
// the AY register writes through ports 0xFFFD/0xBFFD captured per chip (the
// pair selected by writing 0xFF / 0xFE to 0xFFFD), and the tracker's own
// player engine driven the same way for comparison.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/module.h"
#include "formats/zx_export.h"

namespace zk::test {

// The registers of one chip as last written, and whether R13 was written
// during the last call.
struct ZxChipRegs {
    std::array<uint8_t, 16> regs {};
    bool shapeWritten = false;
};

class Z80Rig {
public:
    // Loads `player` relocated for `address`, its variables zeroed, and the
    // modules after them (the second right after the first).
    Z80Rig(const ZxPlayer& player, uint16_t address, std::span<const uint8_t> module1,
        std::span<const uint8_t> module2 = {}, bool noLoop = false);
    ~Z80Rig();
    Z80Rig(const Z80Rig&) = delete;
    Z80Rig& operator=(const Z80Rig&) = delete;

    // Calls `entry` with HL and DE set; T-states spent, or -1 when the code
    // did not return within a generous step budget.
    long call(uint16_t entry, uint16_t hl = 0, uint16_t de = 0);
    long init(); // START, DE = the second module's address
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

// One frame as compared: R0..R13 and the R13 write flag of each chip.
struct ZxFrame {
    std::array<ZxChipRegs, 2> chips {};
};

// Frames of the tracker's engine playing the module (pair) from position 0,
// as the song plays with looping on.
std::vector<ZxFrame> EngineFrames(const TModule& first, const TModule* second, int frames);

// Frames of the player in the rig: init, then one play call per frame.
// `tstates`, when given, receives the T-states of each play call.
std::vector<ZxFrame> PlayerFrames(Z80Rig& rig, int chips, int frames, std::vector<long>* tstates = nullptr);

// Frames that differ between the two (R0..R12 masked to their widths, and
// R13: written on the same frames with the same value).
int CountFrameDifferences(const std::vector<ZxFrame>& a, const std::vector<ZxFrame>& b, int chips,
    std::string* firstDifference = nullptr);

} // namespace zk::test
