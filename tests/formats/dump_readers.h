// Small readers of the register dump formats, written from the formats'
// layouts, so that tests can read a dump back into frames.
#pragma once

#include "core/register_frame.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zk::test {

// What the three readers below return. Check error first: frames read before a fault was found may
// still be in the vectors. Fields that a format does not carry keep their defaults, for example
// clock after readPsg.
struct ReadDump {
    std::string error; // empty when the file was read
    // chip2 is filled just for a dual-chip VGM, and then gets one frame for each frame of chip1.
    std::vector<RegisterFrame> chip1, chip2;
    // -1 means that no loop point was found.
    int loopFrame = -1;
    uint32_t clock = 0, rateHz = 0;
    int chipType = 0; // VGM: the AY8910 type byte
    bool dual = false;
    uint64_t totalSamples = 0, loopSamples = 0;
    std::string title, author, comment; // YM: as bytes; VGM: the GD3 texts as Latin-1
};

// Registers as one frame; R13 is the last shape written up to here.
inline RegisterFrame frameOf(const std::array<uint8_t, 14>& r, bool shapeWritten)
{
    // Period registers come in pairs, low byte first: r[0] = 0x34 and r[1] = 0x02 give ToneA
    // 0x234. No bits are masked off, so stray high bits in a dump show up in a comparison.
    RegisterFrame f;
    f.ToneA = static_cast<uint16_t>(r[0] | r[1] << 8);
    f.ToneB = static_cast<uint16_t>(r[2] | r[3] << 8);
    f.ToneC = static_cast<uint16_t>(r[4] | r[5] << 8);
    f.Noise = r[6];
    f.Mixer = r[7];
    f.AmplitudeA = r[8];
    f.AmplitudeB = r[9];
    f.AmplitudeC = r[10];
    f.EnvelopePeriod = static_cast<uint16_t>(r[11] | r[12] << 8);
    f.EnvelopeShape = r[13];
    f.EnvelopeShapeWritten = shapeWritten;
    return f;
}

// Bounded access to a file's bytes: reads past the end give 0 or an empty string, so loops must
// test size() themselves to stop. It keeps a reference, so the string must outlive it.
class Bytes {
public:
    explicit Bytes(const std::string& s)
        : s_(s)
    {
    }
    // Subtracting after the first test avoids the overflow that at + n could have with a huge
    // offset.
    bool has(size_t at, size_t n) const { return at <= s_.size() && n <= s_.size() - at; }
    uint8_t u8(size_t at) const { return has(at, 1) ? static_cast<uint8_t>(s_[at]) : 0; }
    // Goes from the highest byte down, so 34 12 reads as 0x1234. n may be at most 4, the width of
    // the result.
    uint32_t le(size_t at, int n) const
    {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | u8(at + static_cast<size_t>(i));
        return v;
    }
    uint32_t be(size_t at, int n) const
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | u8(at + static_cast<size_t>(i));
        return v;
    }
    std::string str(size_t at, size_t n) const { return has(at, n) ? s_.substr(at, n) : std::string(); }
    size_t size() const { return s_.size(); }

private:
    const std::string& s_;
};

// PSG: 16-byte header; 0xFF starts a tick, 0xFE n is n*4 ticks unchanged,
// 0xFD ends; else a register and its value.
inline ReadDump readPsg(const std::string& file)
{
    ReadDump d;
    Bytes b(file);
    if (b.str(0, 4) != "PSG\x1A") {
        d.error = "no PSG header";
        return d;
    }
    d.rateHz = b.u8(5);
    std::array<uint8_t, 14> regs {};
    bool written = false, started = false;
    // Closes the tick in progress and opens the next. The first call has nothing to close and just
    // sets started. Registers carry over to the next tick, but the written mark does not.
    auto flush = [&] {
        if (started)
            d.chip1.push_back(frameOf(regs, written));
        written = false;
        started = true;
    };
    for (size_t at = 16; at < b.size();) {
        const uint8_t c = b.u8(at++);
        if (c == 0xFF) {
            flush();
        } else if (c == 0xFE) {
            // With a tick open, 0xFE 2 makes 8 frames: the first closes that tick with its writes,
            // the other 7 repeat its registers, and a further tick stays open.
            const int n = b.u8(at++) * 4;
            for (int i = 0; i < n; ++i)
                flush();
        } else if (c == 0xFD) {
            break;
        } else if (c < 16) {
            if (!started) {
                d.error = "a write before the first tick";
                return d;
            }
            const uint8_t v = b.u8(at++);
            if (c < 14)
                regs[c] = v;
            // Writing R13 restarts the envelope even with the same value, so the write itself is
            // recorded. Registers 14 and 15 have their value byte consumed but not stored.
            written = written || c == 13;
        } else {
            d.error = "unknown byte " + std::to_string(c);
            return d;
        }
    }
    // No marker follows the last tick, so it is closed here. FF 08 0F FF FD thus gives two frames,
    // both with amplitude A 15.
    if (started)
        d.chip1.push_back(frameOf(regs, written));
    return d;
}

// YM6, uncompressed and interleaved, without digidrums.
inline ReadDump readYm6(const std::string& file)
{
    ReadDump d;
    Bytes b(file);
    if (b.str(0, 12) != "YM6!LeOnArD!") {
        d.error = "no YM6 header";
        return d;
    }
    const uint32_t frames = b.be(12, 4);
    if (b.be(16, 4) != 1 || b.be(20, 2) != 0) {
        d.error = "not interleaved, or digidrums";
        return d;
    }
    d.clock = b.be(22, 4);
    d.rateHz = b.be(26, 2);
    d.loopFrame = static_cast<int>(b.be(28, 4));
    // The 34-byte header may be followed by extra data, whose size stands at offset 32.
    size_t at = 34 + b.be(32, 2);
    for (std::string* text : { &d.title, &d.author, &d.comment }) {
        while (at < b.size() && b.u8(at) != 0)
            *text += static_cast<char>(b.u8(at++));
        ++at;
    }
    // Each frame takes 16 bytes, and the 4-byte end mark must follow directly.
    if (!b.has(at, static_cast<size_t>(frames) * 16 + 4) || b.str(at + frames * 16, 4) != "End!") {
        d.error = "wrong size or no end mark";
        return d;
    }
    std::array<uint8_t, 14> regs {};
    for (uint32_t t = 0; t < frames; ++t) {
        // Interleaved data holds all ticks of one register before the next register: with 100
        // frames, register 7 at tick 5 is byte 705.
        for (int r = 0; r < 13; ++r)
            regs[static_cast<size_t>(r)] = b.u8(at + static_cast<size_t>(r) * frames + t);
        const uint8_t shape = b.u8(at + 13 * static_cast<size_t>(frames) + t);
        // 0xFF means the shape was not written in this tick, so the earlier one is kept.
        if (shape != 0xFF)
            regs[13] = shape;
        d.chip1.push_back(frameOf(regs, shape != 0xFF));
    }
    return d;
}

// VGM with AY8910 writes only: every wait ends one tick.
inline ReadDump readVgm(const std::string& file)
{
    ReadDump d;
    Bytes b(file);
    if (b.str(0, 4) != "Vgm " || b.le(8, 4) != 0x171 || b.le(4, 4) + 4 != b.size()) {
        d.error = "no VGM 1.71 header, or the end offset is wrong";
        return d;
    }
    d.totalSamples = b.le(0x18, 4);
    d.loopSamples = b.le(0x20, 4);
    const uint32_t ay = b.le(0x74, 4);
    // The top two bits are flags, not clock; bit 30 says that there are two chips.
    d.clock = ay & 0x3FFFFFFF;
    d.dual = (ay >> 30) & 1;
    d.chipType = b.u8(0x78);
    // VGM offsets count from their own field, hence the added 0x1C; a stored 0 means no loop.
    const size_t loopAt = b.le(0x1C, 4) ? 0x1C + b.le(0x1C, 4) : 0;
    std::array<std::array<uint8_t, 14>, 2> regs {};
    std::array<bool, 2> written {};
    uint64_t samples = 0;
    for (size_t at = 0x34 + b.le(0x34, 4); at < b.size();) {
        // Tested at the start of each command. The frames finished so far give the loop frame's
        // index.
        if (at == loopAt)
            d.loopFrame = static_cast<int>(d.chip1.size());
        const uint8_t c = b.u8(at++);
        uint32_t wait = 0;
        if (c == 0xA0) {
            const uint8_t r = b.u8(at), v = b.u8(at + 1);
            at += 2;
            // Bit 7 of the register number selects the second chip.
            const size_t chip = r >> 7;
            if ((r & 0x7F) < 14)
                regs[chip][r & 0x7F] = v;
            written[chip] = written[chip] || (r & 0x7F) == 13;
            continue;
        }
        if (c == 0x61) {
            wait = b.le(at, 2);
            at += 2;
        } else if (c >= 0x70 && c <= 0x7F) {
            wait = c - 0x70 + 1u;
        } else if (c == 0x62 || c == 0x63) {
            // At 44100 samples a second these are 1/60 and 1/50 of a second.
            wait = c == 0x62 ? 735 : 882;
        } else if (c == 0x66) {
            break;
        } else {
            d.error = "unknown command " + std::to_string(c);
            return d;
        }
        samples += wait;
        d.chip1.push_back(frameOf(regs[0], written[0]));
        if (d.dual)
            d.chip2.push_back(frameOf(regs[1], written[1]));
        // Shape writes count for one tick; the registers themselves carry on.
        written = {};
    }
    if (samples != d.totalSamples)
        d.error = "the waits add up to " + std::to_string(samples) + " samples, the header says "
            + std::to_string(d.totalSamples);
    const size_t gd3 = b.le(0x14, 4) ? 0x14 + b.le(0x14, 4) : 0;
    if (gd3 != 0 && b.str(gd3, 4) == "Gd3 ") {
        std::vector<std::string> texts(1);
        const size_t end = gd3 + 12 + b.le(gd3 + 8, 4);
        for (size_t at = gd3 + 12; at + 1 < end && at + 1 < b.size(); at += 2) {
            const uint32_t ch = b.le(at, 2);
            if (ch == 0)
                texts.emplace_back();
            else
                texts.back() += static_cast<char>(ch < 0x100 ? ch : '?');
        }
        // Makes sure that indexes 0, 6 and 10 exist even when the tag holds fewer texts.
        texts.resize(11);
        d.title = texts[0];
        d.author = texts[6];
        d.comment = texts[10];
    }
    return d;
}

} // namespace zk::test
