// PSG, YM6 and VGM register dumps; see register_dump.h.
#include "formats/register_dump.h"

#include "formats/cp1252.h"

#include <array>

namespace zk {

namespace {

using Registers = std::array<uint8_t, 14>;

void put8(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
}

// Writes the lowest `bytes` bytes of `v`, least significant first; higher bits are dropped.
void putLE(std::string& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        put8(out, static_cast<unsigned>(v >> (8 * i)));
}

void putBE(std::string& out, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        put8(out, static_cast<unsigned>(v >> (8 * i)));
}

// Overwrites four bytes that must already exist in `out`, so header fields can be filled in once
// their values are known.
void patchLE(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Calls write(register, value) for what tick `t` of `frames` writes.
template <class F> void changes(const std::vector<RegisterFrame>& frames, size_t t, F write)
{
    const Registers now = frames[t].registers();
    const Registers before = t > 0 ? frames[t - 1].registers() : Registers {};
    // R13 stays out of this comparison because writing the shape restarts the envelope on the chip
    // even when the value is the same; only EnvelopeShapeWritten decides about it.
    for (int r = 0; r < 13; ++r)
        if (t == 0 || now[static_cast<size_t>(r)] != before[static_cast<size_t>(r)])
            write(r, now[static_cast<size_t>(r)]);
    if (frames[t].EnvelopeShapeWritten)
        write(13, now[13]);
}

} // namespace

std::string WritePsg(const RegisterDump& dump)
{
    std::string out = "PSG\x1A";
    put8(out, 10); // version
    // The tick rate in whole Hz (a byte; 50 is what most readers assume).
    const uint32_t hz = (dump.intFreq + 500) / 1000;
    // 48828 gives (48828 + 500) / 1000 = 49; a rate above 255 does not fit the byte and is stored
    // as 0.
    put8(out, hz > 255 ? 0 : hz);
    // Fills bytes 6 to 15 with zeros, so that the tick data starts at offset 16.
    out.resize(16, '\0');
    for (size_t t = 0; t < dump.chip1.size(); ++t) {
        // Written even when nothing changed, so a silent tick still takes its time. Register
        // numbers end at 13 and cannot be mistaken for this mark or the 0xFD at the end.
        put8(out, 0xFF);
        changes(dump.chip1, t, [&](int r, uint8_t v) {
            put8(out, static_cast<unsigned>(r));
            put8(out, v);
        });
    }
    put8(out, 0xFD);
    return out;
}

std::string WriteYm6(const RegisterDump& dump)
{
    const size_t n = dump.chip1.size();
    std::string out = "YM6!LeOnArD!";
    putBE(out, n, 4);
    putBE(out, 1, 4); // interleaved registers
    putBE(out, 0, 2); // no digidrums
    putBE(out, dump.clock, 4);
    putBE(out, (dump.intFreq + 500) / 1000, 2);
    // The field has no value for "no loop": -1 is stored as 0, the same as a loop to the first
    // tick.
    putBE(out, dump.loopFrame > 0 ? static_cast<uint32_t>(dump.loopFrame) : 0, 4);
    putBE(out, 0, 2); // no additional data
    for (const std::string* text : { &dump.title, &dump.author, &dump.comment }) {
        // A zero byte inside a text would end it early and shift all that follows.
        for (char c : *text)
            if (c != '\0')
                out += c;
        put8(out, 0);
    }
    // Value-initialised, so the two bytes after R13 stay 0 in every tick.
    std::vector<std::array<uint8_t, 16>> ticks(n);
    for (size_t t = 0; t < n; ++t) {
        const Registers r = dump.chip1[t].registers();
        std::copy(r.begin(), r.end(), ticks[t].begin());
        if (!dump.chip1[t].EnvelopeShapeWritten)
            ticks[t][13] = 0xFF;
    }
    // Registers outside, ticks inside: with n = 3, R1 of tick 2 is byte 1 * 3 + 2 = 5 of the data.
    for (size_t r = 0; r < 16; ++r)
        for (size_t t = 0; t < n; ++t)
            put8(out, ticks[t][r]);
    out += "End!";
    return out;
}

uint64_t VgmSampleOfTick(uint64_t tick, uint32_t intFreq)
{
    if (intFreq == 0)
        return 0;
    // The factor 1000 matches the thousandths in intFreq. At 48828, ticks 1, 2 and 3 give 903,
    // 1806 and 2710, so the waits are 903, 903 and 904.
    const uint64_t num = tick * 44100 * 1000;
    const uint64_t q = num / intFreq, rem = num % intFreq;
    const uint64_t twice = rem * 2;
    if (twice > intFreq || (twice == intFreq && (q & 1)))
        return q + 1;
    return q;
}

std::string WriteVgm(const RegisterDump& dump)
{
    constexpr size_t headerSize = 0x100;
    // Both chips are indexed by the same tick, so a chip2 of another length is left out.
    const bool pair = !dump.chip2.empty() && dump.chip2.size() == dump.chip1.size();
    const size_t n = dump.chip1.size();
    std::string out(headerSize, '\0');
    out.replace(0, 4, "Vgm ");
    patchLE(out, 0x08, 0x171);
    // VGM offsets count from their own field: 0x34 + 0xCC = 0x100, the first command.
    patchLE(out, 0x34, headerSize - 0x34);
    patchLE(out, 0x74, dump.clock | (pair ? 1u << 30 : 0u));
    out[0x78] = static_cast<char>(dump.ChipType == 1 ? 0x00 : 0x10); // AY8910 or YM2149
    out[0x79] = 0x01; // the usual output mixing

    uint32_t loopOffset = 0;
    uint64_t loopSample = 0;
    for (size_t t = 0; t < n; ++t) {
        // Taken before the tick's writes, so that a loop repeats them. The header comes first,
        // which makes an offset of 0 free to mean that no loop tick was met.
        if (dump.loopFrame >= 0 && t == static_cast<size_t>(dump.loopFrame)) {
            loopOffset = static_cast<uint32_t>(out.size());
            loopSample = VgmSampleOfTick(t, dump.intFreq);
        }
        for (int chip = 0; chip < (pair ? 2 : 1); ++chip)
            changes(chip == 0 ? dump.chip1 : dump.chip2, t, [&](int r, uint8_t v) {
                put8(out, 0xA0);
                put8(out, static_cast<unsigned>(r) | (chip == 1 ? 0x80u : 0u));
                put8(out, v);
            });
        // One wait per tick, so that a reader can count the ticks.
        const uint64_t wait = VgmSampleOfTick(t + 1, dump.intFreq) - VgmSampleOfTick(t, dump.intFreq);
        // Short waits take one byte: 1 is 0x70 and 16 is 0x7F. A wait of 0 goes the long way.
        if (wait >= 1 && wait <= 16) {
            put8(out, 0x70 + static_cast<unsigned>(wait - 1));
        } else {
            put8(out, 0x61);
            putLE(out, wait, 2);
        }
    }
    put8(out, 0x66);
    const uint64_t total = VgmSampleOfTick(n, dump.intFreq);
    patchLE(out, 0x18, static_cast<uint32_t>(total));
    if (loopOffset != 0) {
        patchLE(out, 0x1C, loopOffset - 0x1C);
        patchLE(out, 0x20, static_cast<uint32_t>(total - loopSample));
    }

    // GD3 tag: eleven UTF-16 texts.
    std::string gd3;
    auto text = [&](const std::string& bytes) {
        for (unsigned char c : bytes)
            if (c != 0)
                putLE(gd3, Cp1252ToUnicode(c), 2);
        putLE(gd3, 0, 2);
    };
    const std::string empty;
    // Texts are known by their place alone, so each empty one still writes its terminator; that
    // keeps the author seventh and the comment eleventh.
    for (const std::string* s : { &dump.title, &empty, &empty, &empty, &empty, &empty, &dump.author, &empty,
             &empty, &empty, &dump.comment })
        text(*s);
    // Must come before the tag is appended, while out.size() is still the tag's start.
    patchLE(out, 0x14, static_cast<uint32_t>(out.size() - 0x14));
    out += "Gd3 ";
    putLE(out, 0x100, 4);
    putLE(out, gd3.size(), 4);
    out += gd3;
    patchLE(out, 0x04, static_cast<uint32_t>(out.size() - 4));
    return out;
}

} // namespace zk
