/*
 * Turns loader flags into answers, loads a module with them, and guards the files a command
 * writes. FlagAnswers collects the flags first; loadOrThrow then hands it to the loader as the
 * object to ask, and prints the import notes. For writing, the refuse functions compare paths
 * before anything is opened, openOutputs opens every file, and commitOutputs finishes them
 * together. Failures leave as exceptions: UsageError for a bad flag value, FileError for a file.
 */
#include "cli/loading.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <sys/stat.h>

#include "formats/file_io.h"

namespace zk::cli {

// Returns false without touching `args` when the option is not one of these, so the caller can
// still try it elsewhere. A repeated flag replaces the earlier value.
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
        // The upper bound is one below the largest length. Whether the loop fits the actual length
        // is checked in askFxmParameters, since the flags may come in either order.
        fxmLoop = static_cast<int>(args.number(option, 0, 2167499));
    } else if (option == "--fxm-tempo") {
        fxmTempo = static_cast<int>(args.number(option, 1, 255));
    } else if (option == "--fxm-pattern-size") {
        fxmPatternSize = static_cast<int>(args.number(option, 1, 256));
    } else if (option == "--fxm-transpose") {
        fxmTranspose = static_cast<int>(args.number(option, -95, 95));
    } else if (option == "--fxm-noise-mask") {
        long long v = args.number(option, 0, 31);
        // The range alone is not enough: only values whose set bits are the lowest ones without a
        // gap pass, so 7 is taken and 5 is refused.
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
    printMessage(path,
        std::string("This PT3 file may hold a second module for Turbo Sound: ")
            + (tsImport ? "importing it (--ts-import yes)" : "not importing it (--ts-import no)"));
    return tsImport;
}

// Overwrites only the parameters whose flag was given; the others keep the values `p` came with.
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
    // Checked after the merge, so a loop flag given alone is still compared with the length
    // already in `p`. With length 100 the last loop allowed is 99. If either value is absent there
    // is nothing to compare.
    if (p.loop && p.length && *p.loop >= *p.length)
        throw UsageError("--fxm-loop must be below the length (" + std::to_string(*p.length) + "), got "
            + std::to_string(*p.loop));
    return true;
}

LoadedModule loadOrThrow(const std::string& path, FlagAnswers& answers)
{
    LoadContext ctx;
    ctx.questions = &answers;
    // Set before the load, because askTurboSoundImport prints its message under this path.
    answers.path = path;
    LoadResult r = LoadModuleFile(path, ctx);
    if (!r.ok())
        throw FileError(path, r.status().text());
    printImportReport(path, ctx.report);
    return std::move(*r);
}

std::string numberedPath(const std::string& path, int n)
{
    // Only the last extension is split off, so "song.v2.pt3" with 2 becomes "song.v2-2.pt3". A
    // path with no folder stays without one.
    std::filesystem::path p(path);
    std::filesystem::path name = p.stem();
    name += "-" + std::to_string(n);
    name += p.extension();
    return (p.parent_path() / name).string();
}

void refuseOutputOverInputs(const std::string& out, const std::vector<std::string>& inputs)
{
    for (const auto& in : inputs)
        if (IsSameFile(out, in))
            throw FileError(
                out, "the output \"" + out + "\" is the input \"" + in + "\": refusing to overwrite it");
}

void refuseOutputsOverInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs)
{
    // The inputs by device and inode, in one pass (a batch may plan
    // thousands of each): an output can only replace an input that exists,
    // and then it exists itself, links followed.
    std::map<std::pair<dev_t, ino_t>, size_t> byId;
    for (size_t i = 0; i < inputs.size(); ++i) {
        struct stat st { };
        // Inputs that cannot be examined are left out. When two input paths lead to one file,
        // emplace keeps the first, and that is the one the message names.
        if (::stat(inputs[i].c_str(), &st) == 0)
            byId.emplace(std::make_pair(st.st_dev, st.st_ino), i);
    }
    for (const auto& out : outputs) {
        struct stat st { };
        if (::stat(out.c_str(), &st) != 0)
            continue;
        // The map only finds the candidate; refuseOutputOverInputs compares the pair again and
        // builds the message.
        if (auto at = byId.find(std::make_pair(st.st_dev, st.st_ino)); at != byId.end())
            refuseOutputOverInputs(out, { inputs[at->second] });
    }
    // Runs last, so an output that hits an input is reported as that and not as a clash between
    // outputs.
    refuseOutputsThatAreOneFile(outputs);
}

void refuseOutputsThatAreOneFile(const std::vector<std::string>& outputs)
{
    auto refuse = [&](size_t earlier, size_t later) {
        throw FileError(outputs[later],
            "the outputs \"" + outputs[earlier] + "\" and \"" + outputs[later]
                + "\" are one file: refusing to write either");
    };
    // Files that exist by device and inode, in one pass (a batch may plan
    // thousands); a link to a file not made yet is compared with each.
    std::map<std::pair<dev_t, ino_t>, size_t> existing;
    std::vector<size_t> dangling;
    for (size_t i = 0; i < outputs.size(); ++i) {
        struct stat st { };
        if (::stat(outputs[i].c_str(), &st) == 0) {
            // emplace does not replace an entry, so on a clash `at` still holds the earlier
            // output.
            auto [at, fresh] = existing.emplace(std::make_pair(st.st_dev, st.st_ino), i);
            if (!fresh)
                refuse(at->second, i);
        } else if (::lstat(outputs[i].c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // stat follows the link and fails, while lstat sees the link itself: its target does
            // not exist yet and has no inode to look up.
            dangling.push_back(i);
        }
    }
    // Two links may point at the same file to be made, so each is compared with every output but
    // itself. min and max keep the message in the order of the list.
    for (size_t d : dangling)
        for (size_t i = 0; i < outputs.size(); ++i)
            if (i != d && IsSameFile(outputs[d], outputs[i]))
                refuse(std::min(d, i), std::max(d, i));
}

// When one file cannot be opened, the exception destroys the vector and with it the writers opened
// before.
std::vector<std::unique_ptr<AtomicFileWriter>> openOutputs(const std::vector<std::string>& outputs)
{
    std::vector<std::unique_ptr<AtomicFileWriter>> files;
    for (const auto& out : outputs) {
        files.push_back(std::make_unique<AtomicFileWriter>());
        throwIfFailed(out, files.back()->Open(out));
    }
    return files;
}

// The writers stay owned by `files`; CommitAll gets plain pointers in the same order. A failure is
// thrown under the first file's path, whichever file caused it.
void commitOutputs(const std::vector<std::unique_ptr<AtomicFileWriter>>& files)
{
    std::vector<AtomicFileWriter*> all;
    for (const auto& f : files)
        all.push_back(f.get());
    const Status committed = AtomicFileWriter::CommitAll(all);
    throwIfFailed(files.empty() ? std::string() : files.front()->Path(), committed);
}

void throwIfFailed(const std::string& path, const Status& status)
{
    if (!status.ok())
        throw FileError(path, status.message());
}

// With 13 notes the result is 11 lines: the first 10, then "3 more import notes not shown".
// Exactly 10 notes are shown without a closing line.
std::vector<std::string> reportLines(const ImportReport& report)
{
    std::vector<std::string> lines = report.lines();
    if (lines.size() > kMaxReportLines) {
        const size_t more = lines.size() - kMaxReportLines;
        lines.resize(kMaxReportLines);
        lines.push_back(std::to_string(more) + " more import note" + (more == 1 ? "" : "s") + " not shown");
    }
    return lines;
}

void printImportReport(const std::string& path, const ImportReport& report)
{
    for (const auto& line : reportLines(report))
        printMessage(path, line);
}

} // namespace zk::cli
