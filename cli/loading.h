// Loading modules for the commands: the flags that answer the loader's
// questions (Turbo Sound import, FXM parameters) and a clear failure message.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "formats/file_io.h"
#include "formats/load_context.h"
#include "formats/module_loader.h"

namespace zk::cli {

// Answers the loader's questions from command-line flags and says so on stderr.
class FlagAnswers final : public LoadQuestions {
public:
    std::string path; // the file being loaded, for the messages
    bool tsImport = false;
    std::optional<int> fxmLength, fxmLoop, fxmTempo, fxmPatternSize, fxmTranspose, fxmNoiseMask;

    // Takes a loader option at the cursor (--ts-import, --fxm-*).
    bool take(const std::string& option, Args& args);
    static const char* help();

    bool askTurboSoundImport() override;
    bool askFxmParameters(FxmParameters& params) override;
};

// Loads `path` with the flags' answers and prints its import notes; on
// failure throws a message naming the file and the reason.
LoadedModule loadOrThrow(const std::string& path, FlagAnswers& answers);

// "dir/song.pt3" -> "dir/song-2.pt3": the files of a pair.
std::string numberedPath(const std::string& path, int n);

// Throws a message naming both files when `out` is one of `inputs` (the same
// file once links are followed): a command never writes over what it reads.
void refuseOutputOverInputs(const std::string& out, const std::vector<std::string>& inputs);
// The same for every file a command will write, checked together before the
// first is written; two outputs that are one file are refused too, so that
// none of them replaces another.
void refuseOutputsOverInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);
// Only the second part: two outputs that are one file.
void refuseOutputsThatAreOneFile(const std::vector<std::string>& outputs);

// Opens every output of a command before the first byte is written, so that
// an output the save path refuses (a folder, a pipe, a folder the user may
// not write) stops the command with nothing written. Each failure names
// its file.
std::vector<std::unique_ptr<AtomicFileWriter>> openOutputs(const std::vector<std::string>& outputs);
// Commits them all or none (AtomicFileWriter::CommitAll).
void commitOutputs(const std::vector<std::unique_ptr<AtomicFileWriter>>& files);

// A failed step of a file ends the command with its message.
void throwIfFailed(const std::string& path, const Status& status);

// The import notes of a load as shown: the first kMaxReportLines, then one
// line that counts the rest, so a damaged file does not flood the screen.
constexpr size_t kMaxReportLines = 10;
std::vector<std::string> reportLines(const ImportReport& report);

// Prints the import notes of a load, one message each.
void printImportReport(const std::string& path, const ImportReport& report);

} // namespace zk::cli
