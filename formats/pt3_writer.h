// The PT3 compiler: turns a module into a ProTracker 3 image (header,
// position list, pattern table, shared channel streams, the samples and
// ornaments the song uses) and joins two images into a Turbo Sound file.
#pragma once

#include <cstdint>
#include <vector>

#include "core/module.h"

namespace zk {

constexpr size_t PT3MaxImageSize = 65536;
// The largest image a Turbo Sound trailer can describe (its sizes are 16-bit).
constexpr size_t PT3MaxPairImageSize = 65535;

// Compiles `module` into `image` (resized to the image's size, at most
// 65536 bytes; one zero byte more when the data would end in "02TS", the
// mark of a Turbo Sound trailer). False when the image would not fit;
// `image` is then undefined.
// A module of 256 positions is compiled with its first 255 (the count is a byte).
bool CompilePT3Module(std::vector<uint8_t>& image, const TModule& module);

// Two images followed by the 16-byte trailer: "PT3!", size of the first,
// "PT3!", size of the second (little-endian words), "02TS". Each image must
// be at most PT3MaxPairImageSize bytes.
std::vector<uint8_t> JoinTurboSoundFile(
    const std::vector<uint8_t>& first, const std::vector<uint8_t>& second);

} // namespace zk
