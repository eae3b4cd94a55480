// A step-by-step renderer written straight from the chip rules, with a
// direct-form FIR filter: the yardstick the emulator's batched renderer must
// match sample for sample.
#pragma once

#include "sound/ay_emulator.h"

#include <cstdint>
#include <vector>

namespace zk::test {

class ReferenceRenderer {
public:
    // Takes the emulator's current settings, tables and coefficients; both
    // chips start reset.
    explicit ReferenceRenderer(const AYEmulator& emulator);

    // Renders whole ticks of one chip (frames2 empty) or two into one
    // unbounded buffer.
    std::vector<uint8_t> render(
        const std::vector<RegisterFrame>& frames1, const std::vector<RegisterFrame>& frames2 = {});

private:
    void emit(std::vector<uint8_t>& out, int32_t left, int32_t right);

    EmulatorSettings settings_;
    LevelTables tables_;
    std::vector<int64_t> k_;
    std::vector<int64_t> historyLeft_, historyRight_;
    size_t historyIndex_ = 0;
    uint32_t increment_, stepsPerTick_, samplesPerTick_;
    ChipState chips_[2];
    uint32_t pacing_;
    uint32_t steps_ = 0;
    int64_t sumLeft_ = 0, sumRight_ = 0;
};

} // namespace zk::test
