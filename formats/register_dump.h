// Register dumps for other players: the chip registers of every tick, as
// the player engine writes them, in the PSG, YM6 and VGM file formats.
//
// - PSG: the frame dump of the ZX Spectrum emulators: a 16-byte header, then
//   per tick 0xFF and the (register, value) pairs that changed; one chip,
//   no loop, no texts. The tick rate is a byte of whole Hz.
// - YM6: uncompressed, interleaved (all ticks of R0, then of R1, ...), with
//   the title, author, comment and loop frame; one chip. R13 is 0xFF in a
//   tick that wrote no shape. The tick rate is a whole number of Hz.
// - VGM 1.71: AY8910 writes (0xA0) with one wait per tick at 44100 Hz, the
//   clock and chip type fields, both chips of a pair (the dual-chip bit),
//   the loop, and a GD3 tag with the title and author.
//
// A dump is written a tick at a time (DumpWriter), so memory stays the same
// whatever the length; what a format's fields cannot hold is refused before
// the first byte (CheckDumpFits), never wrapped.
#pragma once

#include "core/register_frame.h"
#include "core/status.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

enum class DumpFormat { Psg, Ym6, Vgm };

// What the header of a dump says.
struct DumpHeader {
    uint64_t ticks = 0; // the frames that will be added
    int64_t loopFrame = -1; // tick the song loops back to, -1 = no loop
    bool pair = false; // VGM: a second chip's frames come with each tick
    int ChipType = 2; // 1 = AY, 2 = YM
    uint32_t clock = 1750000; // chip clock, Hz
    uint32_t intFreq = 48828; // tick rate, thousandths of Hz
    std::string title, author, comment; // Windows-1252 bytes
};

// Refuses a dump whose length or tick rate a field of the format cannot
// hold (VGM's 32-bit sample counts, YM6's 32-bit frame count, PSG's byte of
// Hz), naming the limit; the message is a sentence without the file name.
Status CheckDumpFits(DumpFormat format, const DumpHeader& header);

// The most ticks a dump of `header` may have in `format` (the sample counts
// of VGM, the frame count of YM6; PSG counts nothing).
uint64_t MaxDumpTicks(DumpFormat format, const DumpHeader& header);

// Where a dump's bytes go: appended in order, or at an offset (over bytes
// written before, or past the end, the gap to be filled later).
class DumpSink {
public:
    virtual ~DumpSink() = default;
    virtual Status Write(std::string_view bytes) = 0;
    virtual Status WriteAt(uint64_t offset, std::string_view bytes) = 0;
};

// Writes one dump a tick at a time through a buffer of bounded size.
// Registers are masked to their widths; the first tick writes every
// register (R13 only when that tick wrote a shape), later ticks only what
// changed, and R13 whenever the tick wrote a shape. Every call returns the
// sink's failure, or refuses what the format cannot hold.
class DumpWriter {
public:
    DumpWriter(DumpFormat format, DumpHeader header, DumpSink& sink);
    DumpWriter(const DumpWriter&) = delete;
    DumpWriter& operator=(const DumpWriter&) = delete;

    // `chip2` for a pair in VGM, else null.
    Status Add(const RegisterFrame& chip1, const RegisterFrame* chip2 = nullptr);
    // After header.ticks frames: the end mark, the tag and the sizes.
    Status Finish();

private:
    using Registers = std::array<uint8_t, 14>;
    Status begin();
    Status flush();
    void changes(int chip, const RegisterFrame& f);
    Status flushYmBlock();

    DumpFormat format_;
    DumpHeader header_;
    DumpSink& sink_;
    bool begun_ = false;
    uint64_t tick_ = 0; // frames added
    uint64_t written_ = 0; // bytes handed to the sink by Write
    std::string buffer_; // bytes not yet handed to the sink
    std::array<Registers, 2> last_ {};
    uint64_t loopOffset_ = 0, loopSample_ = 0; // VGM
    uint64_t ymData_ = 0, ymBlockStart_ = 0; // YM6: where the registers start, the block's first tick
    std::array<std::string, 16> ymBlock_; // YM6: each register's bytes of the block
};

// A whole dump in memory: one frame per tick; chip2 empty for one chip,
// else as long as chip1.
struct RegisterDump {
    std::vector<RegisterFrame> chip1, chip2;
    int loopFrame = -1;
    int ChipType = 2;
    uint32_t clock = 1750000;
    uint32_t intFreq = 48828;
    std::string title, author, comment;
};

// The files' bytes, through DumpWriter (empty when a limit refuses them).
std::string WritePsg(const RegisterDump& dump);
std::string WriteYm6(const RegisterDump& dump);
std::string WriteVgm(const RegisterDump& dump);

// Output samples (44100 Hz) before tick `tick` at `intFreq`, rounded to
// nearest with ties to even; the VGM waits are the differences.
uint64_t VgmSampleOfTick(uint64_t tick, uint32_t intFreq);

} // namespace zk
