// The tracker's own module file (".zk2"): a line-oriented text of header
// keys and ornament, sample and pattern sections, one module or a Turbo Sound
// pair (two "[Module]" sections). Bytes are Windows-1252 and are kept as they
// stand in the module's strings.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/module.h"
#include "core/status.h"
#include "formats/text_notation.h"

namespace zk {

// Reader error codes; TextModuleErrorText gives their texts.
enum TextModuleError : int {
    TextModuleOk = 0,
    TextModuleNotFound = 1, // "Module not found"
    TextModuleSyntaxError = 2, // "Syntax error"
    TextModuleOutOfRange = 3, // "Parameter out of range"
    TextModuleUnexpectedEnd = 4, // "Unexpected end of file"
    TextModuleBadSample = 5, // "Bad sample structure"
    TextModuleBadPattern = 6, // "Bad pattern structure"
};

// "success" for 0, the texts above for 1..6, "Unknown error" otherwise.
const char* TextModuleErrorText(int code);

// Values a module section carries that are not part of TModule.
struct TextModuleValues {
    // The last "ChipFreq" of the section that the emulator takes, in Hz:
    // values outside 1000000..3546800 are ignored as the emulator ignores
    // them, so an earlier value stands.
    std::optional<int32_t> ChipFreq;
    bool DecimalNoise = false; // "Noise=DEC": the section's noise numbers were decimal
};

// More than a Result: the reader's code and what it stored before an error
// are kept for the loader and the tests; status() is the failure as every
// other reader gives it.
struct TextModuleResult {
    TextModuleError Error = TextModuleOk;
    int Line = 0; // line (from 1, blank lines counted) of the error
    // The first module. On an error it holds what was stored before the
    // error (null for "Module not found"); callers normally discard it.
    std::unique_ptr<TModule> Module;
    TextModuleValues Values;
    // The second module of a Turbo Sound pair, null when the file has one
    // module or the second one failed.
    std::unique_ptr<TModule> Second;
    TextModuleValues SecondValues;

    bool ok() const { return Error == TextModuleOk; }
    // The chip frequency the emulator ends up with when every "ChipFreq" is
    // handed to it in file order: the second module's value over the first's.
    std::optional<int32_t> chipFreq() const;
    // The error's text with its line (text() gives "Syntax error (line: 12)");
    // success when ok().
    Status status() const;
};

// Reads a whole file's bytes. New modules start from NewModule(defaults).
// Never fails on malformed input other than by an error code.
TextModuleResult ReadTextModule(std::string_view bytes, const ModuleDefaults& defaults = {});

// What the writer takes from the program beside the module.
struct TextWriteSettings {
    NotationSettings notation; // DecBaseNoise, DisableSeparators, EnvelopeAsNote are used
    int32_t chipFrequency = 1750000; // written as "ChipFreq", in Hz
};

// Appends one module section to `out`, every line ending with CR LF.
// Appending a second module to the first's text makes a Turbo Sound pair.
void WriteTextModule(std::string& out, const TModule& module, const TextWriteSettings& settings);
// The whole file text of one module, or of a pair when `second` is given.
std::string TextModuleFileText(
    const TModule& module, const TModule* second, const TextWriteSettings& settings);

// Section bodies, shared with the sample, ornament and pattern text files of
// the editors. Each takes the body lines (blank lines already dropped, each
// trimmed) and uses at most the section's maximum number of lines.
// Sample: 1..64 lines; null when there are none.
std::unique_ptr<TSample> ParseSampleLines(const std::vector<std::string_view>& lines, bool decimalNoise);
// Pattern: 1..256 lines that all parse; null otherwise (`badLine` gets the
// index of the failing line, or -1 when there were no lines).
std::unique_ptr<TPattern> ParsePatternLines(
    const std::vector<std::string_view>& lines, bool decimalNoise, int noteTable, int* badLine = nullptr);

// ---- Editor text files ------------------------------------------------------
// One sample, ornament or pattern in a small text file of its own, in the
// notation of the module files. Texts end every line with CR LF. Readers
// give the element (never null), or the failure to show.

// "[Sample]" and the sample's lines ("... +000_ +00_ 0_ L" for no sample).
// A sample file has no mark of its noise base: it is written and read in the
// decimal-noise setting in force.
std::string SampleFileText(const TSample* sample, bool decimalNoise);
// Fails with "Sample data not found" or "Bad sample structure".
using SampleFileResult = Result<std::unique_ptr<TSample>>;
SampleFileResult ReadSampleFile(std::string_view bytes, bool decimalNoise);

// "[Ornament]" and the ornament line ("L0" for no ornament).
std::string OrnamentFileText(const TOrnament* ornament);
// Fails with "Ornament data not found" or "Bad file structure".
using OrnamentFileResult = Result<std::unique_ptr<TOrnament>>;
OrnamentFileResult ReadOrnamentFile(std::string_view bytes);

// "[Pattern]", "DecNoise" or "HexNoise", then the lines 0..Length-1 in
// channel order A, B, C (64 empty lines for no pattern). Envelope notes use
// `noteTable`, the module's table.
std::string PatternFileText(const TPattern* pattern, int noteTable, const NotationSettings& settings);
// Fails with "Pattern data not found", or "Bad file structure" with the
// file's line (from 1) where it went wrong.
using PatternFileResult = Result<std::unique_ptr<TPattern>>;
PatternFileResult ReadPatternFile(std::string_view bytes, int noteTable);

} // namespace zk
