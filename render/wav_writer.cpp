/*
 * Builds a WAV header field by field in a 44-byte array, writing integers low byte first whatever
 * the byte order of the machine.
 */
#include "render/wav_writer.h"

#include <cstring>

namespace zk {

std::array<uint8_t, 44> wavHeader(uint32_t dataSize, uint32_t sampleRate, int channels, int bits)
{
    std::array<uint8_t, 44> h {};
    size_t at = 0;
    auto tag = [&](const char* t) {
        std::memcpy(h.data() + at, t, 4);
        at += 4;
    };
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
    tag("RIFF");
    // Counts what follows this field: 36 header bytes, the samples and the pad byte, so 5 sample
    // bytes give 42.
    put(36 + dataSize + (dataSize & 1), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(static_cast<uint32_t>(channels), 2);
    put(sampleRate, 4);
    put(sampleRate * blockAlign, 4);
    put(blockAlign, 2);
    put(static_cast<uint32_t>(bits), 2);
    tag("data");
    put(dataSize, 4);
    return h;
}

} // namespace zk
