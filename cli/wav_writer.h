// RIFF/WAVE encoding of interleaved PCM (8-bit unsigned or 16-bit signed).
#pragma once

#include <cstdint>
#include <vector>

namespace zk::cli {

// A complete WAV file: header followed by the sample bytes as given.
std::vector<uint8_t> encodeWav(const std::vector<uint8_t>& pcm, uint32_t sampleRate, int channels, int bits);

} // namespace zk::cli
