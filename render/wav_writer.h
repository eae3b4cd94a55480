// RIFF/WAVE headers for interleaved PCM (8-bit unsigned or 16-bit signed).
#pragma once

#include <array>
#include <cstdint>

namespace zk {

// The most sample bytes a WAV file can describe: the RIFF size field is 32
// bits and counts the rest of the header and a pad byte too.
constexpr uint64_t kMaxWavData = 0xFFFFFFFFull - 36 - 1;

// The 44-byte header of a WAV file holding `dataSize` (at most kMaxWavData)
// sample bytes; an odd size is followed by one pad byte in the file.
std::array<uint8_t, 44> wavHeader(uint32_t dataSize, uint32_t sampleRate, int channels, int bits);

} // namespace zk
