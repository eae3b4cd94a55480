// A bare 68000 with an ST's YM ports, on libunicorn, to run an SNDH file the
// way an SNDH host does: init with the tune in d0, play once per tick, exit.
// It captures the YM registers each call leaves, and watches every memory
// access: writes may reach only the player's variables, the stack and the
// YM ports (registers 0..13 only); word and long accesses must be even (a
// 68000 faults on odd ones).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct uc_struct;

namespace zk::st {

struct YmState {
    std::array<uint8_t, 16> regs {};
    bool shapeWritten = false; // R13 was written during the last call
};

class StMachine {
public:
    static constexpr uint32_t DefaultLoadAddress = 0x10000;

    // `file` is an SNDH file whose player keeps its variables at file offsets
    // [varsBegin, varsEnd); it is loaded at `loadAddress` (even, 0x10000 up).
    StMachine(std::span<const uint8_t> file, size_t varsBegin, size_t varsEnd,
        uint32_t loadAddress = DefaultLoadAddress);
    ~StMachine();
    StMachine(const StMachine&) = delete;
    StMachine& operator=(const StMachine&) = delete;

    // Puts another file in place of the one loaded, at the same address, and
    // starts over as a new machine would (stack and YM page cleared, no
    // faults), but keeps the emulator and the code it has translated: only
    // bytes that differ are written, so a player that stays in place (files
    // with the same tags) is not translated again. For runs over many files
    // (the fuzz target). False when the file does not fit.
    bool reload(std::span<const uint8_t> file, size_t varsBegin, size_t varsEnd);

    // Call the routine whose branch is at file offset 0 (init), 4 (exit) or
    // 8 (play). False when it did not return within the instruction budget
    // or raised an exception; `error()` then says why.
    bool init(int tune) { return call(0, static_cast<uint32_t>(tune)); }
    bool exit() { return call(4, 0); }
    bool play() { return call(8, 0); }

    const YmState& ym() const { return ym_; }
    // Instructions the last call ran; counted only with countInstructions on.
    uint64_t instructions() const { return instructions_; }
    void countInstructions(bool on);

    // Faults seen so far: writes outside the allowed ranges, odd word accesses,
    // register changes the caller did not expect. Empty = none.
    const std::vector<std::string>& faults() const { return faults_; }
    const std::string& error() const { return error_; }

private:
    bool call(uint32_t entry, uint32_t d0);
    void onWrite(uint64_t address, int size, int64_t value);
    void onRead(uint64_t address, int size);
    void fault(std::string text);

    static void writeHook(uc_struct*, int, uint64_t, int, int64_t, void*);
    static void readHook(uc_struct*, int, uint64_t, int, int64_t, void*);
    static void codeHook(uc_struct*, uint64_t, uint32_t, void*);
    static void interruptHook(uc_struct*, uint32_t, void*);

    uc_struct* uc_ = nullptr;
    uint32_t load_ = DefaultLoadAddress;
    size_t codeHook_ = 0;
    uint32_t varsBegin_ = 0, varsEnd_ = 0;
    uint32_t fileEnd_ = 0;
    uint8_t selected_ = 0;
    YmState ym_;
    uint64_t instructions_ = 0;
    bool counting_ = false;
    std::vector<std::string> faults_;
    std::string error_;
    bool trapped_ = false;
};

} // namespace zk::st
