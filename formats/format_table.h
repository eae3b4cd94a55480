// The table of module formats: extension, Turbo Sound trailer tag, name,
// reader and optional address fix-up. Loading, the command-line tool and the
// Turbo Sound trailer follow the table; a new format also needs its
// FormatCode here, its reader (formats/import_xyz.cpp, declared in
// importers.h), its MIME glob and manual page entry, a fuzz target and an import test: see
// "Adding an importer" in README.md.
#pragma once

#include <memory>
#include <string_view>

#include "core/module.h"
#include "core/status.h"
#include "formats/binary_reader.h"
#include "formats/load_context.h"

namespace zk {

enum FormatCode : int {
    FormatText = 0,
    FormatSTC = 1,
    FormatASC = 2,
    FormatSTP = 4,
    FormatPSC = 5,
    FormatFLS = 6,
    FormatFTC = 7,
    FormatPT1 = 8,
    FormatPT2 = 9,
    FormatPT3 = 10,
    FormatSQT = 11,
    FormatGTR = 12,
    FormatFXM = 13,
    FormatPSM = 14,
};

// Reads a binary image into `module` (already a NewModule). A reader that
// finds a second module (Turbo Sound) puts it into `second`; what it could
// not carry over goes to ctx.report. A failure says why the image gave no
// module; a reader must never crash or hang on any input.
using BinaryReaderFn = Status (*)(
    const ModuleImage& image, TModule& module, std::unique_ptr<TModule>& second, LoadContext& ctx);
// Converts absolute addresses in the image to image offsets; false = not found.
using AddressFixupFn = bool (*)(ModuleImage& image);

struct FormatEntry {
    FormatCode code;
    std::string_view extensions; // lower case, space separated (".fxm .ay")
    std::string_view tag; // Turbo Sound trailer tag, empty for none
    std::string_view name; // as the open dialog names it, before "(PT3)"
    BinaryReaderFn read; // null for the text format
    AddressFixupFn fixup; // null for most formats
};

// All formats with a reader, in table order.
const FormatEntry* formatTable(size_t& count);
const FormatEntry* formatByCode(FormatCode code);
const FormatEntry* formatByExtension(std::string_view lowerExtension);
const FormatEntry* formatByTag(std::string_view tag);

} // namespace zk
