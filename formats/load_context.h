// What a reader is given besides the image: options, a way to ask the user,
// and a report of what the import could not carry over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/module.h"

namespace zk {

// Lines describing what an import lost or approximated ("sample 3 cut to
// 64 ticks"). Only what really happened; a lossless import reports nothing.
class ImportReport {
public:
    void note(const std::string& line); // repeated lines are kept once
    void warn(const std::string& line); // a note that goes before all others
    const std::vector<std::string>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

// The six values the FXM importer proposes and the user may change, in the
// order of the parameter dialog's boxes. An empty value is a box left empty
// or one that does not parse; the importer then uses its own proposal.
struct FxmParameters {
    static constexpr int MaxLength = 2167500;
    std::optional<int> length; // ticks to convert, 1..MaxLength
    std::optional<int> loop; // "Loop interrupt": tick the song loops to, 0..length-1
    std::optional<int> tempo; // "Initial tempo": ticks per line, 1..255
    std::optional<int> patternSize; // lines per pattern, 1..256
    std::optional<int> transpose; // "Global transpose": semitones, -95..95
    std::optional<int> noiseMask; // "amad_andsix": 0, 1, 3, 7, 15 or 31
};

// Questions the core cannot answer itself. The tracker shows a message box or
// a dialog; the command-line tool answers from its flags. Never blocks the core.
class LoadQuestions {
public:
    virtual ~LoadQuestions() = default;
    // A PT3 3.6 file seems to hold a second module: import it as Turbo Sound?
    virtual bool askTurboSoundImport() = 0;
    // Lets the user change the proposed FXM values; false = cancel the import.
    virtual bool askFxmParameters(FxmParameters& params) = 0;
};

// Answers without asking: Turbo Sound no, FXM values as proposed.
class DefaultAnswers : public LoadQuestions {
public:
    bool askTurboSoundImport() override { return false; }
    bool askFxmParameters(FxmParameters&) override { return true; }
};

struct LoadOptions {
    ModuleDefaults defaults; // features level and header flag of new modules
    bool detectFeaturesLevel = true; // setting "DetectFeaturesLevel"
    bool detectModuleHeader = true; // setting "DetectModuleHeader"
    uint32_t chipFrequency = 1750000; // text modules may carry "ChipFreq"
    // Ticks an FXM import plays while it looks for the song's repeat
    // (30 minutes at 50 Hz); fuzzing asks for fewer to keep its rate up.
    int fxmSearchTicks = 90000;
};

// Values detection found beside the format code (".ay"/".fxm" containers).
struct DetectInfo {
    std::string title, author; // at most 32 characters each
    uint16_t loadAddress = 0;
    int count = 0; // default length for the FXM importer
    uint8_t parameter = 31; // noise mask ("amad_andsix")
};

// Signs that an imported module is garbage rather than music: a binary
// reader takes any bytes, so random data (or another format under this
// extension) still gives a module. Notes are counted over the patterns the
// song plays, samples over all samples.
// The note of a load whose reader ran past the end of the file's bytes.
inline constexpr const char* CutShortNote = "the file ends before its data: it may be cut short";

struct GarbageSigns {
    int positions = 0;
    int ticks = 0; // of one pass over the song (SongLength)
    int speed = 0; // ticks per line at the start
    bool controlText = false; // the title or author holds control characters
    int pointerNotes = 0; // import notes of something pointing outside the file
    int importNotes = 0; // import notes in all
    bool cutShort = false; // the reader ran past the file's end (set by the loader)
    int notes = 0; // notes the song plays
    int extremeNotes = 0; // of them in the lowest or the highest octave (where clamping puts them)
    int sampleSteps = 0; // tick-to-tick amplitude steps inside samples
    int sampleJumps = 0; // of them by 8 or more
};

GarbageSigns garbageSigns(const TModule& m, const ImportReport& report);

// What makes `signs` look like garbage ("hardly a note to play; the title
// holds control characters"), or empty when they do not. Each sign shows up
// in damaged or odd real modules now and then, so it takes two of them (or a
// song of no position, every note clamped or a song of hours, which count
// double).
std::string garbageVerdict(const GarbageSigns& signs);

struct LoadContext {
    LoadOptions options;
    LoadQuestions* questions = nullptr; // null: DefaultAnswers
    ImportReport report;
    DetectInfo detect;

    LoadQuestions& ask();
};

} // namespace zk
