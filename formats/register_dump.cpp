// PSG, YM6 and VGM register dumps; see register_dump.h.
#include "formats/register_dump.h"

#include "formats/cp1252.h"

#include <cstdio>

namespace zk {

namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFull;
constexpr size_t kVgmHeader = 0x100;
// Bytes gathered before they go to the sink, and YM6 ticks per block.
constexpr size_t kBufferBytes = size_t { 1 } << 20;
constexpr uint64_t kYmBlockTicks = 65536;

void put8(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
}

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

std::string le32(uint64_t v)
{
    std::string s;
    putLE(s, v, 4);
    return s;
}

uint32_t wholeHz(uint32_t intFreq)
{
    return (intFreq + 500) / 1000;
}

std::string hours(double seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", seconds / 3600.0);
    return buf;
}

std::string songHours(uint64_t ticks, uint32_t intFreq)
{
    return hours(static_cast<double>(ticks) * 1000.0 / intFreq);
}

// The header of a YM6 file up to its registers.
std::string ymHeader(const DumpHeader& h)
{
    std::string out = "YM6!LeOnArD!";
    putBE(out, h.ticks, 4);
    putBE(out, 1, 4); // interleaved registers
    putBE(out, 0, 2); // no digidrums
    putBE(out, h.clock, 4);
    putBE(out, wholeHz(h.intFreq), 2);
    // The field has no value for "no loop", so -1 is stored as 0, the same as a loop to the start.
    putBE(out, h.loopFrame > 0 ? static_cast<uint64_t>(h.loopFrame) : 0, 4);
    putBE(out, 0, 2); // no additional data
    // Each text ends at its zero byte, so zeros inside a text are left out; one of them would make
    // a reader start the next text, or the registers, too early.
    for (const std::string* text : { &h.title, &h.author, &h.comment }) {
        for (char c : *text)
            if (c != '\0')
                out += c;
        put8(out, 0);
    }
    return out;
}

} // namespace

// Rounds the time since the start of the song, not each tick's length, so the error does not build
// up. At 200000 (200 Hz) a tick is 220.5 samples: tick 1 gives 220, tick 2 gives 441, tick 3 gives
// 661.5 and so 662, and the waits run 220, 221, 221.
uint64_t VgmSampleOfTick(uint64_t tick, uint32_t intFreq)
{
    if (intFreq == 0)
        return 0;
    const uint64_t num = tick * 44100 * 1000;
    const uint64_t q = num / intFreq, rem = num % intFreq;
    const uint64_t twice = rem * 2;
    if (twice > intFreq || (twice == intFreq && (q & 1)))
        return q + 1;
    return q;
}

uint64_t MaxDumpTicks(DumpFormat format, const DumpHeader& header)
{
    switch (format) {
    case DumpFormat::Psg:
        return UINT64_MAX;
    case DumpFormat::Ym6:
        return kMax32;
    case DumpFormat::Vgm:
        break;
    }
    // At rate 0 VgmSampleOfTick returns 0 for every tick, so the upward loop below would not end.
    if (header.intFreq == 0)
        return kMax32;
    // The most ticks whose samples the 32-bit total can count.
    uint64_t n = kMax32 * header.intFreq / 44100000;
    // The division rounds down, yet one more tick may still round to a sample count that fits, so
    // n moves up until the next tick fails. At 50000 a tick is 882 samples and n stays at 4869577,
    // which is 4294966914 samples.
    while (VgmSampleOfTick(n + 1, header.intFreq) <= kMax32)
        ++n;
    while (n > 0 && VgmSampleOfTick(n, header.intFreq) > kMax32)
        --n;
    return n;
}

Status CheckDumpFits(DumpFormat format, const DumpHeader& h)
{
    if (h.intFreq == 0)
        return Status::Failure("a register dump needs a tick rate above 0");
    const uint64_t most = MaxDumpTicks(format, h);
    switch (format) {
    case DumpFormat::Psg:
        if (wholeHz(h.intFreq) > 255)
            return Status::Failure("a PSG file holds a tick rate of at most 255 Hz in its byte, not "
                + std::to_string(wholeHz(h.intFreq)) + " Hz");
        return {};
    case DumpFormat::Ym6:
        if (h.ticks > most)
            return Status::Failure("a YM6 file counts at most " + std::to_string(most)
                + " frames (32 bits), and this song has more");
        return {};
    case DumpFormat::Vgm:
        if (h.ticks > most)
            return Status::Failure("a VGM file counts at most " + std::to_string(kMax32)
                + " samples (32 bits, " + songHours(most, h.intFreq)
                + " hours at this tick rate), and this song plays longer");
        // One wait of 16 bits per tick.
        if (VgmSampleOfTick(1, h.intFreq) > 0xFFFF)
            return Status::Failure("a VGM wait holds at most 65535 samples: the tick rate is too low");
        return {};
    }
    return {};
}

DumpWriter::DumpWriter(DumpFormat format, DumpHeader header, DumpSink& sink)
    : format_(format)
    , header_(std::move(header))
    , sink_(sink)
{
}

// Moves the buffer to the sink and counts it in written_, so written_ + buffer_.size() is the file
// offset of the next byte before and after a flush. The VGM offsets rely on that.
Status DumpWriter::flush()
{
    if (buffer_.empty())
        return {};
    const Status s = sink_.Write(buffer_);
    written_ += buffer_.size();
    buffer_.clear();
    return s;
}

// Runs once, from the first Add or, for a song with no ticks, from Finish. It fills only buffer_,
// so a refusal here comes before the sink gets a byte.
Status DumpWriter::begin()
{
    begun_ = true;
    if (Status fits = CheckDumpFits(format_, header_); !fits.ok())
        return fits;
    switch (format_) {
    case DumpFormat::Psg:
        buffer_ = "PSG\x1A";
        put8(buffer_, 10); // version
        put8(buffer_, wholeHz(header_.intFreq));
        buffer_.resize(16, '\0');
        break;
    case DumpFormat::Ym6:
        buffer_ = ymHeader(header_);
        // The header's length depends on the texts, so flushYmBlock and Finish count their offsets
        // from here.
        ymData_ = buffer_.size();
        break;
    case DumpFormat::Vgm:
        // The sizes and offsets go in at the end.
        buffer_.assign(kVgmHeader, '\0');
        // Each replacement swaps four bytes for four, so the header keeps its 256 bytes and the
        // fields their offsets.
        buffer_.replace(0, 4, "Vgm ");
        buffer_.replace(0x08, 4, le32(0x171));
        buffer_.replace(0x34, 4, le32(kVgmHeader - 0x34));
        buffer_.replace(0x74, 4, le32(header_.clock | (header_.pair ? 1u << 30 : 0u)));
        buffer_[0x78] = static_cast<char>(header_.ChipType == 1 ? 0x00 : 0x10); // AY8910 or YM2149
        buffer_[0x79] = 0x01; // the usual output mixing
        break;
    }
    return {};
}

// The (register, value) writes of one tick of `chip`, into the buffer.
void DumpWriter::changes(int chip, const RegisterFrame& f)
{
    const Registers now = f.registers();
    Registers& before = last_[static_cast<size_t>(chip)];
    auto write = [&](unsigned r, uint8_t v) {
        if (format_ == DumpFormat::Vgm) {
            put8(buffer_, 0xA0);
            // Bit 7 of the register number selects the second chip: its R8 goes out as 0x88.
            put8(buffer_, r | (chip == 1 ? 0x80u : 0u));
        } else {
            put8(buffer_, r);
        }
        put8(buffer_, v);
    };
    // last_ starts as zeros, so without the tick 0 test a register whose first value is 0 would
    // not be written and would keep whatever the player had in it.
    for (unsigned r = 0; r < 13; ++r)
        if (tick_ == 0 || now[r] != before[r])
            write(r, now[r]);
    // R13 is not compared with its old value, because writing it restarts the envelope on the chip
    // even when the shape is the same.
    if (f.EnvelopeShapeWritten)
        write(13, now[13]);
    before = now;
}

// Register r of tick t belongs at ymData_ + r * ticks + t, so a block goes out as one write per
// register. With 100000 ticks, R1 of the second block starts at ymData_ + 100000 + 65536. The tick
// count must therefore be right before the first frame.
Status DumpWriter::flushYmBlock()
{
    const uint64_t n = header_.ticks;
    for (size_t r = 0; r < ymBlock_.size(); ++r) {
        if (ymBlock_[r].empty())
            continue;
        if (Status s = sink_.WriteAt(ymData_ + r * n + ymBlockStart_, ymBlock_[r]); !s.ok())
            return s;
        ymBlock_[r].clear();
    }
    ymBlockStart_ = tick_;
    return {};
}

Status DumpWriter::Add(const RegisterFrame& chip1, const RegisterFrame* chip2)
{
    if (!begun_)
        if (Status s = begin(); !s.ok())
            return s;
    // In a YM6 file an extra tick would land on the first byte of the next register's run.
    if (tick_ >= header_.ticks)
        return Status::Failure(
            "the song gave more ticks than the " + std::to_string(header_.ticks) + " counted");
    if (format_ == DumpFormat::Ym6) {
        // The header has to reach the sink before the first WriteAt; StringSink, for one, would
        // otherwise append it behind the register data.
        if (tick_ == 0)
            if (Status s = flush(); !s.ok()) // the header
                return s;
        Registers r = chip1.registers();
        for (size_t i = 0; i < 14; ++i)
            ymBlock_[i] += static_cast<char>(r[i]);
        // 0xFF cannot be a shape, so it tells the reader to leave R13 alone and not restart the
        // envelope.
        ymBlock_[13].back() = static_cast<char>(chip1.EnvelopeShapeWritten ? r[13] : 0xFF);
        ymBlock_[14] += '\0';
        ymBlock_[15] += '\0';
        ++tick_;
        return tick_ - ymBlockStart_ >= kYmBlockTicks ? flushYmBlock() : Status {};
    }
    if (format_ == DumpFormat::Psg) {
        put8(buffer_, 0xFF);
        changes(0, chip1);
    } else {
        // Taken before the tick's writes, so that a jump back replays them; the sample number is
        // the time at which the tick starts.
        if (header_.loopFrame >= 0 && tick_ == static_cast<uint64_t>(header_.loopFrame)) {
            loopOffset_ = written_ + buffer_.size();
            loopSample_ = VgmSampleOfTick(tick_, header_.intFreq);
        }
        changes(0, chip1);
        if (header_.pair && chip2)
            changes(1, *chip2);
        // One wait per tick, so that a reader can count the ticks.
        const uint64_t wait
            = VgmSampleOfTick(tick_ + 1, header_.intFreq) - VgmSampleOfTick(tick_, header_.intFreq);
        // Waits of 1 to 16 have one-byte commands, 0x70 to 0x7F; others take three bytes, so 882
        // is 61 72 03. A wait of 0, possible above 44100 Hz, is still written.
        if (wait >= 1 && wait <= 16) {
            put8(buffer_, 0x70 + static_cast<unsigned>(wait - 1));
        } else {
            put8(buffer_, 0x61);
            putLE(buffer_, wait, 2);
        }
        // The end offset is 32 bits: a file that would pass it is refused
        // before it does.
        if (written_ + buffer_.size() > kMax32)
            return Status::Failure("a VGM file holds at most 4 GiB (its offsets are 32 bits); this song's "
                                   "register writes need more");
    }
    ++tick_;
    return buffer_.size() >= kBufferBytes ? flush() : Status {};
}

Status DumpWriter::Finish()
{
    if (!begun_)
        if (Status s = begin(); !s.ok())
            return s;
    // Too few ticks would leave gaps in the YM6 runs and make the VGM total, worked out from
    // header_.ticks, too long.
    if (tick_ != header_.ticks)
        return Status::Failure("the song gave " + std::to_string(tick_) + " ticks, not the "
            + std::to_string(header_.ticks) + " counted");
    switch (format_) {
    case DumpFormat::Psg:
        put8(buffer_, 0xFD);
        return flush();
    case DumpFormat::Ym6:
        if (Status s = flush(); !s.ok()) // the header of an empty song
            return s;
        if (Status s = flushYmBlock(); !s.ok())
            return s;
        return sink_.WriteAt(ymData_ + 16 * header_.ticks, "End!");
    case DumpFormat::Vgm:
        break;
    }
    put8(buffer_, 0x66);
    const uint64_t gd3At = written_ + buffer_.size();
    // GD3 tag: eleven UTF-16 texts.
    std::string gd3;
    auto text = [&](const std::string& bytes) {
        for (unsigned char c : bytes)
            if (c != 0)
                putLE(gd3, Cp1252ToUnicode(c), 2);
        putLE(gd3, 0, 2);
    };
    const std::string empty;
    const DumpHeader& h = header_;
    // Readers tell the texts apart by position alone, so the empty ones must hold their places.
    // With no texts at all the tag body is 11 * 2 = 22 bytes of terminators.
    for (const std::string* s :
        { &h.title, &empty, &empty, &empty, &empty, &empty, &h.author, &empty, &empty, &empty, &h.comment })
        text(*s);
    buffer_ += "Gd3 ";
    putLE(buffer_, 0x100, 4);
    putLE(buffer_, gd3.size(), 4);
    buffer_ += gd3;
    const uint64_t end = written_ + buffer_.size();
    if (end - 4 > kMax32)
        return Status::Failure("a VGM file holds at most 4 GiB (its offsets are 32 bits); this song's "
                               "register writes need more");
    // The zeroed header must be at the sink before its fields are overwritten. Each offset below
    // counts from its own field, hence the - 4, - 0x14 and - 0x1C.
    if (Status s = flush(); !s.ok())
        return s;
    const uint64_t total = VgmSampleOfTick(header_.ticks, header_.intFreq);
    Status s = sink_.WriteAt(0x04, le32(end - 4));
    if (s.ok())
        s = sink_.WriteAt(0x14, le32(gd3At - 0x14));
    if (s.ok())
        s = sink_.WriteAt(0x18, le32(total));
    // The 256-byte header comes first, so a recorded loop offset is never 0, and 0 means that no
    // loop tick was met.
    if (s.ok() && loopOffset_ != 0) {
        s = sink_.WriteAt(0x1C, le32(loopOffset_ - 0x1C));
        if (s.ok())
            s = sink_.WriteAt(0x20, le32(total - loopSample_));
    }
    return s;
}

namespace {

class StringSink final : public DumpSink {
public:
    Status Write(std::string_view bytes) override
    {
        bytes_ += bytes;
        return {};
    }
    // Fills a gap with zeros: the first YM6 block already writes the later registers' runs at
    // their final places, and the blocks after it fill in what lies between.
    Status WriteAt(uint64_t offset, std::string_view bytes) override
    {
        if (offset + bytes.size() > bytes_.size())
            bytes_.resize(offset + bytes.size(), '\0');
        bytes_.replace(offset, bytes.size(), bytes);
        return {};
    }
    std::string bytes_;
};

std::string inMemory(DumpFormat format, const RegisterDump& dump)
{
    DumpHeader h;
    h.ticks = dump.chip1.size();
    h.loopFrame = dump.loopFrame;
    // A second chip whose length differs from the first's is left out, so the loop below cannot
    // read past its end.
    h.pair = format == DumpFormat::Vgm && !dump.chip2.empty() && dump.chip2.size() == dump.chip1.size();
    h.ChipType = dump.ChipType;
    h.clock = dump.clock;
    h.intFreq = dump.intFreq;
    h.title = dump.title;
    h.author = dump.author;
    h.comment = dump.comment;
    StringSink sink;
    DumpWriter writer(format, h, sink);
    for (size_t t = 0; t < dump.chip1.size(); ++t)
        if (!writer.Add(dump.chip1[t], h.pair ? &dump.chip2[t] : nullptr).ok())
            return {};
    return writer.Finish().ok() ? sink.bytes_ : std::string();
}

} // namespace

std::string WritePsg(const RegisterDump& dump)
{
    return inMemory(DumpFormat::Psg, dump);
}

std::string WriteYm6(const RegisterDump& dump)
{
    return inMemory(DumpFormat::Ym6, dump);
}

std::string WriteVgm(const RegisterDump& dump)
{
    return inMemory(DumpFormat::Vgm, dump);
}

} // namespace zk
