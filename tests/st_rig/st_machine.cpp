/*
 * Runs routines of a loaded file in a Unicorn 68000 with 1 MB of RAM and a page for the YM ports.
 * A call fills the registers with known values, pushes a return address, emulates until that
 * address is reached and then checks what the routine left behind. Meanwhile the hooks feed port
 * writes into the register copy and record forbidden accesses as faults. Faults only accumulate
 * and leave the call successful, whereas an error makes it return false. Register contents carry
 * over from call to call, but the instruction count and the R13 flag start afresh each time.
 */
#include "tests/st_rig/st_machine.h"

#include <algorithm>
#include <cstdio>
#include <unicorn/unicorn.h>

namespace zk::st {

namespace {

constexpr uint32_t RamSize = 0x100000;
constexpr uint32_t StackTop = 0x8000; // the host's stack, below the file
constexpr uint32_t StackBottom = 0x4000;
constexpr uint32_t ReturnAddress = 0x1000; // reaching it ends a call
// Unicorn maps memory in 4 KB pages, so the page starts at an aligned address below the two ports.
constexpr uint32_t YmPage = 0xFF8000;
constexpr uint32_t YmSelect = 0xFF8800, YmData = 0xFF8802;
constexpr uint64_t InstructionBudget = 2'000'000;

std::string hex(uint64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

} // namespace

// The offsets become absolute addresses here because the hooks receive absolute addresses. Both
// end values are exclusive.
StMachine::StMachine(std::span<const uint8_t> file, size_t varsBegin, size_t varsEnd, uint32_t loadAddress)
    : load_(loadAddress)
    , varsBegin_(loadAddress + static_cast<uint32_t>(varsBegin))
    , varsEnd_(loadAddress + static_cast<uint32_t>(varsEnd))
    , fileEnd_(loadAddress + static_cast<uint32_t>(file.size()))
{
    // On any early return uc_ stays null; call() then refuses to run and error_ keeps the reason.
    if (loadAddress < DefaultLoadAddress || loadAddress % 2 || loadAddress + file.size() > RamSize) {
        error_ = "the file does not fit at that address";
        return;
    }
    uc_engine* uc = nullptr;
    if (uc_open(UC_ARCH_M68K, UC_MODE_BIG_ENDIAN, &uc) != UC_ERR_OK) {
        error_ = "cannot open the 68000 emulator";
        return;
    }
    uc_ = uc;
    // The 68000 model does not trap every later instruction; the player's
    // instruction set is held to the 68000 by the assembler (-m68000).
    uc_ctl_set_cpu_model(uc, UC_CPU_M68K_M68000);
    uc_mem_map(uc, 0, RamSize, UC_PROT_ALL);
    uc_mem_map(uc, YmPage, 0x1000, UC_PROT_READ | UC_PROT_WRITE);
    uc_mem_write(uc, loadAddress, file.data(), file.size());
    const uint8_t illegal[] = { 0x4A, 0xFC };
    uc_mem_write(uc, ReturnAddress, illegal, sizeof illegal);

    uc_hook h;
    // A range whose begin (1) is above its end (0) makes Unicorn apply the hook to all addresses.
    // The hooks hold this pointer, so the object must stay where it is, and copying is deleted.
    uc_hook_add(uc, &h, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&StMachine::writeHook), this, 1, 0);
    uc_hook_add(uc, &h, UC_HOOK_MEM_READ, reinterpret_cast<void*>(&StMachine::readHook), this, 1, 0);
    uc_hook_add(uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&StMachine::interruptHook), this, 1, 0);
}

bool StMachine::reload(std::span<const uint8_t> file, size_t varsBegin, size_t varsEnd)
{
    if (!uc_ || load_ + file.size() > RamSize) {
        error_ = "the file does not fit at that address";
        return false;
    }
    // 0x4000 zero bytes, enough for the whole stack and for the 0x1000 bytes of the YM page below.
    static const std::vector<uint8_t> zeros(StackTop - StackBottom);
    uc_mem_write(uc_, StackBottom, zeros.data(), zeros.size());
    uc_mem_write(uc_, YmPage, zeros.data(), 0x1000);
    // The old file (with the variables the last run changed) against the new
    // one, zeros past its end; a block is written only when it differs.
    const size_t span = std::max<size_t>(fileEnd_ - load_, file.size());
    std::vector<uint8_t> now(span), want(span, 0);
    uc_mem_read(uc_, load_, now.data(), span);
    std::copy(file.begin(), file.end(), want.begin());
    constexpr size_t Block = 256;
    for (size_t at = 0; at < span; at += Block) {
        const size_t n = std::min(Block, span - at);
        const auto from = static_cast<ptrdiff_t>(at), to = static_cast<ptrdiff_t>(at + n);
        if (!std::equal(want.begin() + from, want.begin() + to, now.begin() + from))
            uc_mem_write(uc_, load_ + at, want.data() + at, n);
    }
    // Writing memory does not drop the code translated from it: when the
    // code before the variables changed (other tags move the player), the
    // old translation must go. Costly, so only then.
    const size_t code = std::max<size_t>(varsBegin, varsBegin_ - load_);
    const auto codeEnd = static_cast<ptrdiff_t>(std::min(code, span));
    // now was read before the blocks were written, so it still shows the old code even though
    // memory already holds the new.
    if (!std::equal(want.begin(), want.begin() + codeEnd, now.begin()))
        uc_ctl_remove_cache(uc_, load_, load_ + static_cast<uint64_t>(codeEnd));
    varsBegin_ = load_ + static_cast<uint32_t>(varsBegin);
    varsEnd_ = load_ + static_cast<uint32_t>(varsEnd);
    fileEnd_ = load_ + static_cast<uint32_t>(file.size());
    selected_ = 0;
    ym_ = {};
    instructions_ = 0;
    faults_.clear();
    error_.clear();
    trapped_ = false;
    return true;
}

StMachine::~StMachine()
{
    if (uc_)
        uc_close(uc_);
}

void StMachine::countInstructions(bool on)
{
    // Without the test for an unchanged state, switching on twice would add a second hook and
    // count every instruction double.
    if (!uc_ || on == counting_)
        return;
    counting_ = on;
    if (on) {
        uc_hook h;
        uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&StMachine::codeHook), this, 1, 0);
        codeHook_ = h;
    } else {
        uc_hook_del(uc_, codeHook_);
    }
}

bool StMachine::call(uint32_t entry, uint32_t d0)
{
    if (!uc_)
        return false;
    ym_.shapeWritten = false;
    instructions_ = 0;
    trapped_ = false;

    // Registers the routine must give back as it found them.
    std::array<uint32_t, 15> before {};
    for (int i = 0; i < 15; ++i) {
        // Gives each register its own value, so a lost or swapped one shows up: d1 gets 0x11110055
        // and a6, with i = 14, gets 0xEEEE0055. d0 carries the argument and must come back
        // unchanged too.
        const uint32_t v = i == 0 ? d0 : 0x1111'0000u * static_cast<uint32_t>(i) + 0x55u;
        before[static_cast<size_t>(i)] = v;
        int reg = i < 8 ? UC_M68K_REG_D0 + i : UC_M68K_REG_A0 + (i - 8);
        uc_reg_write(uc_, reg, &v);
    }
    // The return address takes the top four bytes, at 0x7FFC. A balanced routine's final RTS pops
    // them and leaves A7 at StackTop, which is checked after the run.
    uint32_t sp = StackTop - 4;
    const uint8_t ret[]
        = { static_cast<uint8_t>(ReturnAddress >> 24), static_cast<uint8_t>(ReturnAddress >> 16),
              static_cast<uint8_t>(ReturnAddress >> 8), static_cast<uint8_t>(ReturnAddress) };
    uc_mem_write(uc_, sp, ret, sizeof ret);
    uc_reg_write(uc_, UC_M68K_REG_A7, &sp);

    // The 0 means no time limit; only the instruction budget ends a routine that never returns.
    const uc_err err = uc_emu_start(uc_, load_ + entry, ReturnAddress, 0, InstructionBudget);
    uint32_t pc = 0;
    uc_reg_read(uc_, UC_M68K_REG_PC, &pc);
    if (err != UC_ERR_OK) {
        error_ = std::string("emulation stopped: ") + uc_strerror(err) + " at " + hex(pc);
        return false;
    }
    // An exception and a spent budget both stop the emulator without an error code, so the flag
    // and the program counter have to be tested separately.
    if (trapped_) {
        error_ = "exception at " + hex(pc);
        return false;
    }
    if (pc != ReturnAddress) {
        error_ = "no return within the instruction budget (at " + hex(pc) + ")";
        return false;
    }
    uint32_t after = 0;
    uc_reg_read(uc_, UC_M68K_REG_A7, &after);
    if (after != StackTop)
        fault("stack pointer not restored");
    for (int i = 0; i < 15; ++i) {
        int reg = i < 8 ? UC_M68K_REG_D0 + i : UC_M68K_REG_A0 + (i - 8);
        uint32_t v = 0;
        uc_reg_read(uc_, reg, &v);
        if (v != before[static_cast<size_t>(i)])
            fault(std::string(i < 8 ? "d" : "a") + std::to_string(i < 8 ? i : i - 8) + " not restored");
    }
    return true;
}

void StMachine::fault(std::string text)
{
    // Keeps the first 20 faults, since a routine that misbehaves on every tick would otherwise
    // grow the list through the whole run.
    if (faults_.size() < 20)
        faults_.push_back(std::move(text));
}

void StMachine::onWrite(uint64_t address, int size, int64_t value)
{
    if (size > 1 && (address & 1))
        fault("odd word write at " + hex(address));
    const uint64_t end = address + static_cast<uint64_t>(size);
    // Only byte writes count as port accesses. A word write to a port falls through to the range
    // check below and is recorded as a fault.
    if (address == YmSelect && size == 1) {
        selected_ = static_cast<uint8_t>(value);
        return;
    }
    if (address == YmData && size == 1) {
        // R14 and R15 drive the ST's drive select and printer port: never ours.
        if (selected_ >= 14)
            fault("write to YM register " + std::to_string(selected_));
        // regs has 16 entries, so a selected number of 16 or more is not stored. Registers 14 and
        // 15 are stored although they were just recorded as faults.
        if (selected_ < 16) {
            ym_.regs[selected_] = static_cast<uint8_t>(value);
            if (selected_ == 13)
                ym_.shapeWritten = true;
        }
        return;
    }
    // The whole access must fit in one range: a long write starting two bytes before varsEnd_ ends
    // two bytes past it and is a fault.
    const bool vars = address >= varsBegin_ && end <= varsEnd_;
    const bool stack = address >= StackBottom && end <= StackTop;
    if (!vars && !stack)
        fault("write of " + std::to_string(size) + " bytes at " + hex(address));
}

void StMachine::onRead(uint64_t address, int size)
{
    if (size > 1 && (address & 1))
        fault("odd word read at " + hex(address));
    if (address >= YmPage && address < YmPage + 0x1000)
        return;
    // Unlike writes, reads may touch the whole file, because the player fetches its tables and the
    // song data from there.
    const bool file = address >= load_ && address + static_cast<uint64_t>(size) <= fileEnd_;
    const bool stack = address >= StackBottom && address + static_cast<uint64_t>(size) <= StackTop;
    if (!file && !stack)
        fault("read of " + std::to_string(size) + " bytes at " + hex(address));
}

void StMachine::writeHook(uc_struct*, int, uint64_t address, int size, int64_t value, void* self)
{
    static_cast<StMachine*>(self)->onWrite(address, size, value);
}

void StMachine::readHook(uc_struct*, int, uint64_t address, int size, int64_t, void* self)
{
    static_cast<StMachine*>(self)->onRead(address, size);
}

void StMachine::codeHook(uc_struct*, uint64_t, uint32_t, void* self)
{
    ++static_cast<StMachine*>(self)->instructions_;
}

void StMachine::interruptHook(uc_struct* uc, uint32_t, void* self)
{
    static_cast<StMachine*>(self)->trapped_ = true;
    // Stops at the exception itself; call() sees trapped_ and reports it.
    uc_emu_stop(uc);
}

} // namespace zk::st
