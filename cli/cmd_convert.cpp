// zelvik-cli convert: any readable module to .zk2 or .pt3, one file or many.
#include <cstdio>
#include <filesystem>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/loading.h"
#include "formats/file_io.h"

namespace zk::cli {

namespace fs = std::filesystem;

// Settles the format from the output name alone. runConvert calls it before the input is loaded,
// so a wrong extension ends the run early.
static SaveFormat formatOfOutput(const std::string& path)
{
    std::string ext = FileExtension(path);
    if (ext == ".pt3")
        return SaveFormat::PT3;
    if (ext == ".zk2")
        return SaveFormat::Text;
    throw UsageError("the output file must end in .zk2 or .pt3: " + path);
}

// The files converting `out` may write: with --split a pair goes to OUT-1
// and OUT-2 and a single module to OUT, which only the load can tell.
static std::vector<std::string> possibleOutputs(const std::string& out, bool split)
{
    if (!split)
        return { out };
    return { out, numberedPath(out, 1), numberedPath(out, 2) };
}

// Converts one file; a failure throws a FileError naming the file it is
// about (the input that cannot be read, or the output that cannot be written).
static void convertOne(const std::string& in, const std::string& out, SaveFormat format, bool split,
    FlagAnswers& answers, bool quiet)
{
    LoadContext ctx;
    ctx.questions = &answers;
    answers.path = in;
    LoadResult r = LoadModuleFile(in, ctx);
    if (!r.ok())
        throw FileError(in, r.status().text());
    if (!quiet)
        printImportReport(in, ctx.report);
    if (r->second && split) {
        // Both modules are built and written together: both files or neither.
        const std::vector<std::string> outs = { numberedPath(out, 1), numberedPath(out, 2) };
        std::vector<std::vector<uint8_t>> bytes;
        for (const TModule* m : { r->module.get(), r->second.get() }) {
            Result<std::vector<uint8_t>> built = BuildModuleFile(*m, nullptr, format);
            if (!built.ok())
                throw FileError(in, built.status().text());
            bytes.push_back(std::move(*built));
        }
        const auto files = openOutputs(outs);
        for (size_t i = 0; i < outs.size(); ++i)
            throwIfFailed(outs[i],
                files[i]->Write(
                    std::string_view(reinterpret_cast<const char*>(bytes[i].data()), bytes[i].size())));
        commitOutputs(files);
        return;
    }
    throwIfFailed(out, SaveModuleFile(out, *r->module, r->second.get(), format));
}

int runConvert(int argc, char** argv)
{
    Args args(argc, argv, 1);
    FlagAnswers answers;
    std::vector<std::string> files;
    BatchOptions batch;
    std::string to = "pt3";
    bool split = false;
    std::string a;
    while (args.nextOption(a, files)) {
        if (Args::asksHelp(a)) {
            std::printf("usage: zelvik-cli convert [OPTIONS] IN OUT\n"
                        "       zelvik-cli convert [OPTIONS] --out-dir DIR FILE...\n"
                        "Converts modules of any readable format to a text module (.zk2) or a\n"
                        "ProTracker 3 file (.pt3), chosen by OUT's extension. A Turbo Sound pair is\n"
                        "written as a pair. An existing OUT is replaced only by a complete new file.\n\n"
                        "  --split               write the two modules of a pair as OUT-1 and OUT-2 (both\n"
                        "                        files or neither)\n"
                        "  --to pt3|zk2          the format for --out-dir (default pt3)\n%s%s",
                BatchOptions::help(), FlagAnswers::help());
            return 0;
        }
        if (a == "--split")
            split = true;
        else if (a == "--to") {
            to = args.next(a);
            if (to != "pt3" && to != "zk2")
                throw UsageError("--to takes pt3 or zk2 (got \"" + to + "\")");
        } else if (!batch.take(a, args) && !answers.take(a, args))
            args.files(a, files);
    }
    if (batch.outDir.empty()) {
        if (files.size() != 2)
            throw UsageError("give one input and one output file, or --out-dir DIR (see --help)");
        SaveFormat format = formatOfOutput(files[1]);
        refuseOutputOverInputs(files[1], { files[0] });
        if (split) // the files of a pair, written together
            refuseOutputsOverInputs({ numberedPath(files[1], 1), numberedPath(files[1], 2) }, { files[0] });
        convertOne(files[0], files[1], format, split, answers, false);
        return 0;
    }

    const SaveFormat format = to == "zk2" ? SaveFormat::Text : SaveFormat::PT3;
    auto outputOf = [&](const std::string& in) {
        fs::path name = fs::path(in).filename();
        name.replace_extension("." + to);
        return (fs::path(batch.outDir) / name).string();
    };
    BatchCommand command;
    command.verb = "converted";
    command.outputs = [&](const std::string& in) { return possibleOutputs(outputOf(in), split); };
    command.run = [&](const std::string& in) {
        FlagAnswers mine = answers; // each file's own: it names the file it loads
        convertOne(in, outputOf(in), format, split, mine, true);
        return 0;
    };
    return runBatch(batch, files, command);
}

} // namespace zk::cli
