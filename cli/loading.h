// Loading modules for the commands: the flags that answer the loader's
// questions (Turbo Sound import, FXM parameters) and a clear failure message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "formats/load_context.h"
#include "formats/module_loader.h"

namespace zk::cli {

// Answers the loader's questions from command-line flags and says so on stderr.
class FlagAnswers final : public LoadQuestions {
public:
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

// Throws a message naming both files when `out` is one of `inputs` (the same
// file once links are followed): a command never writes over what it reads.
void refuseOutputOverInputs(const std::string& out, const std::vector<std::string>& inputs);

// Prints the import notes of a load, one per line, behind the file name.
void printImportReport(const std::string& path, const ImportReport& report);

} // namespace zk::cli
