/*
 * Turns raw bytes of a module image into song data: text, ticks, ornaments, position lists and
 * repeat shapes. Values that do not fit are replaced by usable ones and noted in the report, so a
 * reader carries on after a bad length, loop or pointer. An importer clears the song first, then
 * adds positions one by one and calls finish once after the last. Repeats pass through an
 * Unrolled, which maps each stored step to a file step before the store functions read any bytes.
 */
#include "formats/import_common.h"

namespace zk {

std::string titleText(std::string s)
{
    size_t zero = s.find('\0');
    if (zero != std::string::npos)
        s.resize(zero);
    // Runs before the trimming below, so a line break at the end becomes a blank and is removed
    // with the others. Leading blanks stay.
    for (char& ch : s) // line breaks and other control bytes are no title text
        if (static_cast<unsigned char>(ch) < 32)
            ch = ' ';
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string importTitle(const ModuleImage& image, int pos, size_t count)
{
    return titleText(image.text(pos, count));
}

TSampleTick soundTrackerTick(const ModuleImage& image, int pos)
{
    uint8_t b0 = image.u8(pos);
    uint8_t b1 = image.u8(pos + 1);
    uint8_t b2 = image.u8(pos + 2);
    TSampleTick t;
    t.EnvelopeOn = true;
    t.NoiseOn = !(b1 & 0x80);
    if (t.NoiseOn)
        t.ExtraOffset = signed5(b1);
    t.ToneOn = !(b1 & 0x40);
    t.Amplitude = b0 & 0x0F;
    // Twelve bits of size, 0..4095, with the sign held apart in bit 5 of byte 1. Bytes 0x1A 0x25
    // 0x04 give volume 10, noise offset 5 and tone 1 * 256 + 4 = 260, positive because bit 5 is
    // set.
    int tone = (b0 >> 4) * 256 + b2;
    t.ToneOffset = static_cast<int16_t>(b1 & 0x20 ? tone : -tone);
    return t;
}

void clearSongData(TModule& m)
{
    for (auto& s : m.Samples)
        s.reset();
    for (auto& o : m.Ornaments)
        o.reset();
    for (int p = 0; p <= MaxPattern; ++p)
        m.patternSlot(p).reset();
    m.Positions = TPositionList {};
}

void checkPointer(const ModuleImage& image, int pointer, const std::string& what, ImportReport& report)
{
    // Only notes the pointer; the caller goes on reading from it.
    if (ModuleImage::wrap(pointer) >= image.size())
        report.note(what + " points outside the file");
}

uint8_t importSpeed(uint8_t byte, ImportReport& report)
{
    if (byte == 0) {
        report.note("speed 0 read as 1");
        return 1;
    }
    return byte;
}

// `unit` is the singular ("tick", "step").
static int fitLength(const std::string& what, int length, int& loop, int zeroLength, int maxLength,
    const std::string& unit, ImportReport& report)
{
    auto count = [&](int n) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); };
    if (length <= 0) {
        report.note(what + " has length 0; read as " + count(zeroLength));
        length = zeroLength;
    }
    if (length > maxLength) {
        report.note(what + " cut from " + std::to_string(length) + " to " + count(maxLength));
        length = maxLength;
    }
    // Checked last, against the length already fitted: a sample of length 100 with loop 70 is cut
    // to 64 and then loops at 63.
    if (loop >= length || loop < 0) {
        report.note(what + " loop out of range; set to its last " + unit);
        loop = length - 1;
    }
    return length;
}

int fitSampleLength(int sampleNumber, int length, int& loop, int zeroLength, ImportReport& report)
{
    return fitLength(
        "sample " + std::to_string(sampleNumber), length, loop, zeroLength, MaxSampleLength, "tick", report);
}

int fitOrnamentLength(int ornamentNumber, int length, int& loop, int zeroLength, ImportReport& report)
{
    return fitLength("ornament " + std::to_string(ornamentNumber), length, loop, zeroLength,
        MaxOrnamentLength, "step", report);
}

void readLoopFirstOrnament(const ModuleImage& image, int at, int n, TModule& m, ImportReport& report)
{
    checkPointer(image, at, "ornament " + std::to_string(n), report);
    ImageCursor c(image, at);
    // The loop byte comes first in the file, so it is read in its own statement before the length
    // byte; fitting may then change it.
    int loop = c.u8();
    int length = fitOrnamentLength(n, c.u8(), loop, 1, report);
    auto& o = m.ensureOrnament(n);
    o.Length = length;
    o.Loop = loop;
    for (int i = 0; i < length; ++i)
        o.Steps[static_cast<size_t>(i)] = c.s8();
}

void PositionListBuilder::add(int pattern, const std::string& why, ImportReport& report)
{
    if (source_ >= MaxPositions)
        return;
    // Recorded before the pattern is judged, so a dropped position holds the index of the next one
    // kept. Patterns 3, 90, 5 record 0, 1, 1, and a loop to the dropped 90 lands on 5.
    keptBefore_[static_cast<size_t>(source_)] = length_;
    ++source_;
    if (pattern < 0 || pattern > MaxPattern) {
        report.note(why);
        return;
    }
    pattern_[static_cast<size_t>(length_++)] = pattern;
}

void PositionListBuilder::finish(TModule& m, int sourceLoop, ImportReport& report)
{
    m.Positions.Length = length_;
    for (int i = 0; i < length_; ++i)
        m.Positions.Pattern[static_cast<size_t>(i)] = pattern_[static_cast<size_t>(i)];
    int loop = 0;
    if (sourceLoop >= source_ && source_ > 0) {
        report.note(
            "loop position " + std::to_string(sourceLoop) + " out of range; set to the last position");
        loop = length_ - 1;
    } else if (sourceLoop >= 0 && sourceLoop < source_) {
        // A dropped loop position continues with the next position kept.
        loop = keptBefore_[static_cast<size_t>(sourceLoop)];
        // True when the loop position and all after it were dropped.
        if (loop >= length_)
            loop = length_ - 1;
    }
    // With no position kept, length_ - 1 is -1; the loop is then stored as 0.
    m.Positions.Loop = loop < 0 ? 0 : loop;
}

std::array<ImageCursor, 3> channelStreams(
    const ModuleImage& image, int table, int patternNumber, ImportReport& report)
{
    std::array<ImageCursor, 3> streams { ImageCursor(image, image.u16(table)),
        ImageCursor(image, image.u16(table + 2)), ImageCursor(image, image.u16(table + 4)) };
    for (int ch = 0; ch < 3; ++ch)
        checkPointer(image, streams[static_cast<size_t>(ch)].pos(),
            "pattern " + std::to_string(patternNumber) + " channel " + "ABC"[ch], report);
    return streams;
}

void noteUnendedLine(int patternNumber, ImportReport& report)
{
    report.note("pattern " + std::to_string(patternNumber) + ": a line without an end was cut");
}

void setPatternLength(TPattern& p, int patternNumber, int lines, ImportReport& report)
{
    if (lines <= 0) {
        report.note("pattern " + std::to_string(patternNumber) + " has no lines; given one empty line");
        lines = 1;
    }
    p.Length = lines;
}

Unrolled unrollRepeat(int loop, int length)
{
    Unrolled u {};
    for (int i = 0; i < MaxSampleLength; ++i)
        u.source[static_cast<size_t>(i)] = i < 32 ? i : 0;
    u.length = length;
    u.loop = loop;
    // Loop 8 with length 16 copies steps 8..15 to 32..39, giving length 40 and loop 32. The
    // longest case, loop 0 with length 31, gives 63 and still fits in MaxSampleLength.
    if (length < 32) {
        for (int k = 0; k < length - loop; ++k)
            u.source[static_cast<size_t>(32 + k)] = loop + k;
        u.length = length + 32 - loop;
        u.loop = 32;
    }
    return u;
}

// Takes length before loop, the reverse of unrollRepeat. Length 33 with loop 32 plays the 32
// steps, then stays on one silent step.
Unrolled playOnce(int length, int loop)
{
    Unrolled u {};
    for (int i = 0; i < MaxSampleLength; ++i)
        u.source[static_cast<size_t>(i)] = i < 32 ? i : -1;
    u.length = length;
    u.loop = loop;
    return u;
}

void storeUnrolledSample(const ModuleImage& image, int ticks, const Unrolled& u, TSample& s)
{
    s.Length = static_cast<uint8_t>(u.length);
    s.Loop = static_cast<uint8_t>(u.loop);
    for (int i = 0; i < u.length; ++i) {
        int from = u.source[static_cast<size_t>(i)];
        s.Ticks[static_cast<size_t>(i)]
            = from < 0 ? TSampleTick {} : soundTrackerTick(image, ticks + SoundTrackerTickSize * from);
    }
}

void storeUnrolledOrnament(const ModuleImage& image, int steps, const Unrolled& u, TOrnament& o)
{
    o.Length = u.length;
    o.Loop = u.loop;
    // There is no silent case here as there is for samples, so the shape must hold no -1; those of
    // unrollRepeat hold none.
    for (int i = 0; i < u.length; ++i)
        o.Steps[static_cast<size_t>(i)] = image.s8(steps + u.source[static_cast<size_t>(i)]);
}

} // namespace zk
