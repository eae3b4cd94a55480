// A song rendered through the chip emulator into an audio file, streamed a
// buffer at a time so that memory stays the same whatever the length. The
// command line's render and the tracker's "render to file" both run it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/status.h"
#include "formats/file_io.h"
#include "render/audio_formats.h"
#include "sound/ay_emulator.h"

namespace zk {

struct RenderJob {
    TModule* first = nullptr;
    TModule* second = nullptr; // chip 2 of a Turbo Sound pair, or null
    int passes = 1; // times through each song
    long long ticks = 0; // the most ticks rendered
    // Channels heard per chip, bit 0 = A .. bit 2 = C; the others are silent.
    std::array<uint8_t, 2> heard { 7, 7 };
};

// One file of a render split by chip channel.
struct StemFile {
    std::string path;
    std::string name; // "A" .. "C", "1A" .. "2C" for a pair, or "mix"
    std::array<uint8_t, 2> heard; // as RenderJob::heard
};

// The stems of a render of `chips` chips, named after `base` (a path
// without its extension): BASE-A.EXT .. BASE-C.EXT (BASE-1A .. BASE-2C for
// a pair), each with the other channels silent, then the mix BASE-mix.EXT.
std::vector<StemFile> PlanStems(AudioFormat format, int chips, const std::string& base);

// The ticks of `passes` times through the longer song of the job, plus the
// tick that ends it.
long long RenderTicksForPasses(const TModule& first, const TModule* second, int passes);

// An upper bound of the sample bytes of `ticks` ticks at the emulator's
// settings (a WAV file holds at most kMaxWavData).
uint64_t RenderDataBound(const AYEmulator& emulator, long long ticks);

// Sets `emulator` up as `settings` and `weights` (another emulator's, the
// tracker's) describe, at `sampleRate`, with both chips reset.
void SetUpRenderEmulator(
    AYEmulator& emulator, const EmulatorSettings& settings, const ChannelWeights& weights, int sampleRate);

// Hears the fraction done (0..1) after each buffer; false cancels.
using RenderProgress = std::function<bool(double fraction)>;

struct RenderOutcome {
    Status status; // a failure's message names the file
    bool cancelled = false; // the progress asked to stop (status is then a failure too)
    double seconds = 0; // of audio written
};

// A render's file, complete on disk but not yet in place.
struct RenderedFile {
    std::unique_ptr<AtomicFileWriter> wav;
    std::unique_ptr<EncodedFileWriter> encoded;
    AtomicFileWriter& File() { return wav ? *wav : encoded->File(); }
};

// As RenderToFile, but the complete file is left in `rendered` instead of
// being renamed into place, so that the files of one command (the stems of
// a render) go into place together through AtomicFileWriter::CommitAll.
// On failure `rendered` holds nothing.
RenderOutcome RenderToPendingFile(AYEmulator& emulator, const RenderJob& job, const std::string& path,
    AudioFormat format, const EncodeSettings& encode, const RenderProgress& progress, RenderedFile& rendered);

// Puts the pending files of one render (its stems) into place together:
// all of them, or none when one cannot be.
Status CommitRenderedFiles(std::vector<RenderedFile>& files);

// Renders the job with `emulator`, whose settings give the sample format
// (set up and reset by the caller), into `path` in `format`. The file
// appears complete or not at all: a failure, a cancel or a signal that ends
// the program leaves the target as it was and no temporary file.
RenderOutcome RenderToFile(AYEmulator& emulator, const RenderJob& job, const std::string& path,
    AudioFormat format, const EncodeSettings& encode, const RenderProgress& progress);

} // namespace zk
