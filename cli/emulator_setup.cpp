/*
 * Turns the optional command-line settings into calls on the emulator's configuration, putting a
 * default in place of each option not given. Both chips are reset and the filter cleared last,
 * after the settings are in place.
 */
#include "cli/emulator_setup.h"

namespace zk::cli {

constexpr int kDefaultFilterOrder = 64;
constexpr int kDefaultVolume = 56;

void applyEmulatorOptions(AYEmulator& e, const EmulatorOptions& o, std::optional<int> moduleChipFreq)
{
    e.Config().InitEmulator(
        static_cast<int>(o.rate.value_or(44100)), o.channels.value_or(2), o.bits.value_or(16));
    e.Config().SetChipType(o.chipType.value_or(2));
    if (o.clock)
        e.Config().SetChipFreq(static_cast<int>(*o.clock));
    else if (moduleChipFreq)
        e.Config().SetChipFreq(*moduleChipFreq); // out of range: ignored, the default stays
    if (o.intFreq)
        e.Config().SetIntFreq(static_cast<int>(*o.intFreq));
    e.Config().SetOptimization(
        o.quality.value_or(true) ? OptimizationMode::ForQuality : OptimizationMode::ForPerformance);
    int order = o.filterOrder.value_or(kDefaultFilterOrder);
    // Order 0 means filter off. The call still gets the default order then, so 0 is never passed
    // as a filter length.
    e.Config().SetFilter(order != 0, order != 0 ? order : kDefaultFilterOrder);
    e.Config().SetChannelAllocation(o.allocation.value_or(1));
    e.Config().RebuildLevelTables(o.volume.value_or(kDefaultVolume));
    for (int chip = 0; chip < 2; ++chip)
        e.ResetChip(chip);
    e.ClearFilter();
}

} // namespace zk::cli
