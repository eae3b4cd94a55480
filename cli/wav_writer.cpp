/*
 * Builds the file in memory as a RIFF header, a format chunk and a data chunk, with put16 and
 * put32 writing numbers low byte first on any host.
 */
#include "cli/wav_writer.h"

namespace zk::cli {

static void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

static void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

std::vector<uint8_t> encodeWav(const std::vector<uint8_t>& pcm, uint32_t sampleRate, int channels, int bits)
{
    std::vector<uint8_t> out;
    // Header, samples and a possible pad byte, so the vector never has to grow.
    out.reserve(44 + pcm.size() + 1);
    const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
    const uint32_t dataSize = static_cast<uint32_t>(pcm.size());
    out.insert(out.end(), { 'R', 'I', 'F', 'F' });
    // Leaves out the 8 bytes up to and including this field: 5 sample bytes give 36 + 5 + 1 = 42
    // in a file of 50.
    put32(out, 36 + dataSize + (dataSize & 1));
    out.insert(out.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, static_cast<uint16_t>(channels));
    put32(out, sampleRate);
    put32(out, sampleRate * blockAlign);
    put16(out, static_cast<uint16_t>(blockAlign));
    put16(out, static_cast<uint16_t>(bits));
    out.insert(out.end(), { 'd', 'a', 't', 'a' });
    // The pad byte is not counted here, only in the RIFF size.
    put32(out, dataSize);
    out.insert(out.end(), pcm.begin(), pcm.end());
    if (dataSize & 1)
        out.push_back(0); // chunks are word-aligned
    return out;
}

} // namespace zk::cli
