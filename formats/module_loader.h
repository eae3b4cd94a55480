// Opening and saving module files: format detection by extension and by a
// Turbo Sound trailer, the 64 KiB zero-filled image, running the format's
// reader (or the text reader), the second module of a pair and normalising.
// Saving writes a text module or a PT3 image (or a pair) atomically.
// Everything here is window-free: the tracker and zelvik-cli both call it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/module.h"
#include "core/status.h"
#include "formats/binary_reader.h"
#include "formats/format_table.h"
#include "formats/load_context.h"
#include "formats/text_module.h"

namespace zk {

// A module file's bytes as detection needs them: its start and its real size,
// so a trailer is always taken from the file's true end.
struct ModuleFileBytes {
    // Binary files are read up to this many bytes from the start: every
    // offset a binary format can reach lies within it. Text files are read whole.
    static constexpr size_t HeadLimit = size_t { 1 } << 20;
    static constexpr size_t TextLimit = size_t { 64 } << 20;

    std::vector<uint8_t> head; // the file from offset 0
    std::array<uint8_t, 16> tail {}; // the file's last 16 bytes (when it has 16)
    uint64_t size = 0; // the file's real size

    static ModuleFileBytes fromBytes(std::span<const uint8_t> bytes);
    // The bytes at [offset, offset + count) that the head holds (fewer at its end).
    std::span<const uint8_t> range(uint64_t offset, size_t count) const;
};

// Reads `path` (the whole file when `whole`, else up to HeadLimit bytes plus
// its tail). A failure carries the system's error text.
Result<ModuleFileBytes> ReadModuleFileBytes(const std::string& path, bool whole);

// Lower-case extension of a file name, with its dot (".pt3"); empty if none.
std::string FileExtension(std::string_view fileName);

struct DetectedFormat {
    FormatCode code = FormatText; // format of the first module
    FormatCode secondCode = FormatText; // from a Turbo Sound trailer; FormatText = none
    size_t secondSize = 0; // bytes of the second image; 0 = none
    size_t firstSize = 0; // offset of the second image in the file
};

// Chooses the format from the file name's extension (case-insensitive) and
// from a "02TS" trailer, and for binary codes loads `image` (cleared first):
// the file's start (up to 65536 bytes, or the first image of a pair), or for
// ".ay"/".fxm" the module data at its load address with the container's
// fields in `info`. Applies the format's address fix-up. Returns the format;
// FormatText also for files too short, unknown tags and foreign containers.
FormatCode DetectModuleFormat(ModuleImage& image, const ModuleFileBytes& file, std::string_view fileName,
    DetectedFormat& out, DetectInfo& info);

// Runs the binary reader of `code` on `image` into `module` (a NewModule).
// A reader may put a second module into `second`. A failure when the format
// has no binary reader or the reader found nothing usable, saying why.
Status LoadModuleImage(FormatCode code, const ModuleImage& image, TModule& module,
    std::unique_ptr<TModule>& second, LoadContext& ctx);

struct LoadedModule {
    std::unique_ptr<TModule> module; // first module, normalised, never null
    std::unique_ptr<TModule> second; // second module of a pair, or null
    FormatCode format = FormatText; // the first module's format
    FormatCode secondFormat = FormatText; // the second module's format
    bool saveAsText = true; // false for a PT3 first module
    bool secondSaveAsText = true; // false when the file name ends in ".pt3"
    std::optional<int32_t> chipFrequency; // "ChipFreq" of a text module, in Hz
    // A binary import that looks like garbage (garbageVerdict); the first
    // import note says why.
    bool looksLikeGarbage = false;
    // The reader of the first (second) module ran past the end of its bytes
    // (CutShortNote); one of the signs of a damaged file.
    bool cutShort = false, secondCutShort = false;
};

// A failure carries the text reader's text with its line, the reason a file
// is no module of its kind, or the system's I/O error (line 0 for both).
using LoadResult = Result<LoadedModule>;

// Opens a module file: detect, read, load the pair's second module, normalise.
// Import notes go to ctx.report; the Turbo Sound question to ctx.ask().
LoadResult LoadModuleFile(const std::string& path, LoadContext& ctx);
// The same on bytes in memory; `fileName` decides the format by its extension.
LoadResult LoadModuleBytes(std::span<const uint8_t> bytes, std::string_view fileName, LoadContext& ctx);

// "Cannot compile module due 65536 size limit for PT3-modules. You can save it in text yet."
extern const char* const PT3SizeLimitMessage;

enum class SaveFormat { Text, PT3 };

// ".pt3" (any case) saves as PT3, everything else as a text module.
SaveFormat SaveFormatForPath(std::string_view fileName);

// The file contents for `module` and its Turbo Sound `partner` (may be null):
// a text module (the partner appended), or the PT3 image(s) with the trailer.
// Fails with PT3SizeLimitMessage when an image exceeds 65536 bytes. `text`
// applies to text modules only.
Result<std::vector<uint8_t>> BuildModuleFile(
    const TModule& module, const TModule* partner, SaveFormat format, const TextWriteSettings& text = {});

// Builds the file and replaces `path` with it atomically: an existing file is
// untouched unless the whole new file was written. A failure carries
// PT3SizeLimitMessage or the system's I/O error text.
Status SaveModuleFile(const std::string& path, const TModule& module, const TModule* partner,
    SaveFormat format, const TextWriteSettings& text = {});

} // namespace zk
