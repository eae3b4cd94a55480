#include "cli/emulator_setup.h"

namespace zk::cli {

constexpr int kDefaultFilterOrder = 64;
constexpr int kDefaultVolume = 56;

void applyEmulatorOptions(AYEmulator& e, const EmulatorOptions& o, std::optional<int> moduleChipFreq)
{
    e.InitEmulator(static_cast<int>(o.rate.value_or(44100)), o.channels.value_or(2), o.bits.value_or(16));
    e.SetChipType(o.chipType.value_or(2));
    if (o.clock)
        e.SetChipFreq(static_cast<int>(*o.clock));
    else if (moduleChipFreq)
        e.SetChipFreq(*moduleChipFreq); // out of range: ignored, the default stays
    if (o.intFreq)
        e.SetIntFreq(static_cast<int>(*o.intFreq));
    e.SetOptimization(
        o.quality.value_or(true) ? OptimizationMode::ForQuality : OptimizationMode::ForPerformance);
    int order = o.filterOrder.value_or(kDefaultFilterOrder);
    e.SetFilter(order != 0, order != 0 ? order : kDefaultFilterOrder);
    e.SetChannelAllocation(o.allocation.value_or(1));
    e.RebuildLevelTables(o.volume.value_or(kDefaultVolume));
    for (int chip = 0; chip < 2; ++chip)
        e.ResetChip(chip);
    e.ClearFilter();
    e.ResetMarks();
}

} // namespace zk::cli
