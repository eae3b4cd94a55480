/*
 * Loads modules for the commands without asking the user anything. The options collected by
 * FlagAnswers::take() serve as ready answers to the questions the loader may put through its
 * context, so the arguments must be parsed before loadOrThrow() runs. Failures leave as
 * exceptions, while notes about the import go to stderr and stay out of a command's normal output.
 */
#include "cli/loading.h"

#include <cstdio>
#include <stdexcept>

#include "formats/file_io.h"

namespace zk::cli {

// Returns false without consuming anything when the option is not one of these, so a command can
// try it elsewhere. On a match the value is consumed as well.
bool FlagAnswers::take(const std::string& option, Args& args)
{
    if (option == "--ts-import") {
        std::string v = args.next(option);
        if (v != "yes" && v != "no")
            throw UsageError("--ts-import takes yes or no (got \"" + v + "\")");
        tsImport = v == "yes";
    } else if (option == "--fxm-length") {
        fxmLength = static_cast<int>(args.number(option, 1, 2167500));
    } else if (option == "--fxm-loop") {
        // The upper bound is one below the greatest length. The check against the actual length
        // waits for askFxmParameters(), since the options may come in any order.
        fxmLoop = static_cast<int>(args.number(option, 0, 2167499));
    } else if (option == "--fxm-tempo") {
        fxmTempo = static_cast<int>(args.number(option, 1, 255));
    } else if (option == "--fxm-pattern-size") {
        fxmPatternSize = static_cast<int>(args.number(option, 1, 256));
    } else if (option == "--fxm-transpose") {
        fxmTranspose = static_cast<int>(args.number(option, -95, 95));
    } else if (option == "--fxm-noise-mask") {
        long long v = args.number(option, 0, 31);
        // The range check alone would let through values such as 5; only masks with all their set
        // bits at the low end are taken.
        if (v != 0 && v != 1 && v != 3 && v != 7 && v != 15 && v != 31)
            throw UsageError(
                "--fxm-noise-mask takes one of 0, 1, 3, 7, 15, 31 (got \"" + std::to_string(v) + "\")");
        fxmNoiseMask = static_cast<int>(v);
    } else {
        return false;
    }
    return true;
}

const char* FlagAnswers::help()
{
    return "  --ts-import yes|no    import a second module found in a PT3 3.6 file (default no)\n"
           "  --fxm-length N        FXM: ticks to convert, 1..2167500\n"
           "  --fxm-loop N          FXM: loop tick, 0..length-1\n"
           "  --fxm-tempo N         FXM: initial tempo, 1..255\n"
           "  --fxm-pattern-size N  FXM: lines per pattern, 1..256\n"
           "  --fxm-transpose N     FXM: global transposition, -95..95\n"
           "  --fxm-noise-mask N    FXM: noise mask, one of 0, 1, 3, 7, 15, 31\n";
}

bool FlagAnswers::askTurboSoundImport()
{
    std::fprintf(stderr, "This PT3 file may hold a second module for Turbo Sound: %s (--ts-import %s)\n",
        tsImport ? "importing it" : "not importing it", tsImport ? "yes" : "no");
    return tsImport;
}

// Overwrites only the parameters given as options and leaves the others as the loader filled them
// in.
bool FlagAnswers::askFxmParameters(FxmParameters& p)
{
    if (fxmLength)
        p.length = *fxmLength;
    if (fxmLoop)
        p.loop = *fxmLoop;
    if (fxmTempo)
        p.tempo = *fxmTempo;
    if (fxmPatternSize)
        p.patternSize = *fxmPatternSize;
    if (fxmTranspose)
        p.transpose = *fxmTranspose;
    if (fxmNoiseMask)
        p.noiseMask = *fxmNoiseMask;
    // Tested after merging, so a loop already in the parameters is also checked against a length
    // from the command line. With length 100, loop 99 passes and loop 100 is refused.
    if (p.loop && p.length && *p.loop >= *p.length)
        throw UsageError("--fxm-loop must be below the length (" + std::to_string(*p.length) + "), got "
            + std::to_string(*p.loop));
    return true;
}

LoadedModule loadOrThrow(const std::string& path, FlagAnswers& answers)
{
    LoadContext ctx;
    // The context holds a pointer to the caller's object, which must live until the load is done.
    ctx.questions = &answers;
    LoadResult r = LoadModuleFile(path, ctx);
    if (!r.ok())
        throw std::runtime_error(path + ": " + r.status().text());
    printImportReport(path, ctx.report);
    // Moves the module out of the local result, so ownership passes to the caller.
    return std::move(*r);
}

// Has to be called before the output is opened. The paths are compared through IsSameFile() and
// not as text.
void refuseOutputOverInputs(const std::string& out, const std::vector<std::string>& inputs)
{
    for (const auto& in : inputs)
        if (IsSameFile(out, in))
            throw std::runtime_error(
                "the output \"" + out + "\" is the input \"" + in + "\": refusing to overwrite it");
}

void printImportReport(const std::string& path, const ImportReport& report)
{
    for (const auto& line : report.lines())
        std::fprintf(stderr, "%s: %s\n", path.c_str(), line.c_str());
}

} // namespace zk::cli
