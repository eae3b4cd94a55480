// Applies command-line emulator options over the program's defaults.
#pragma once

#include <optional>

#include "cli/args.h"
#include "sound/ay_emulator.h"

namespace zk::cli {

// Defaults are those of a fresh installation (filter order 64, volume 56);
// `moduleChipFreq` is a chip clock stored in a text module, used unless
// --clock is given.
void applyEmulatorOptions(AYEmulator& emulator, const EmulatorOptions& o, std::optional<int> moduleChipFreq);

} // namespace zk::cli
