// zelvik-cli convert: any readable module to .zk2 or .pt3, one file or many.
#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "cli/loading.h"
#include "cli/progress.h"

namespace zk::cli {

namespace fs = std::filesystem;

static SaveFormat formatOfOutput(const std::string& path)
{
    std::string ext = FileExtension(path);
    if (ext == ".pt3")
        return SaveFormat::PT3;
    if (ext == ".zk2")
        return SaveFormat::Text;
    throw UsageError("the output file must end in .zk2 or .pt3: " + path);
}

// "dir/song.pt3" -> "dir/song-2.pt3"
static std::string numbered(const std::string& path, int n)
{
    fs::path p(path);
    fs::path name = p.stem();
    name += "-" + std::to_string(n);
    name += p.extension();
    return (p.parent_path() / name).string();
}

// Converts one file; returns an empty string or why it failed.
static std::string convertOne(const std::string& in, const std::string& out, SaveFormat format, bool split,
    FlagAnswers& answers, bool quiet)
{
    LoadContext ctx;
    ctx.questions = &answers;
    LoadResult r = LoadModuleFile(in, ctx);
    if (!r.ok)
        return r.message();
    if (!quiet)
        printImportReport(in, ctx.report);
    if (r.second && split) {
        SaveResult a = SaveModuleFile(numbered(out, 1), *r.module, nullptr, format);
        if (!a.ok)
            return a.error;
        SaveResult b = SaveModuleFile(numbered(out, 2), *r.second, nullptr, format);
        return b.ok ? std::string() : b.error;
    }
    SaveResult s = SaveModuleFile(out, *r.module, r.second.get(), format);
    return s.ok ? std::string() : s.error;
}

int runConvert(int argc, char** argv)
{
    Args args(argc, argv, 1);
    FlagAnswers answers;
    std::vector<std::string> files;
    std::string outDir;
    std::string to = "pt3";
    bool split = false;
    while (!args.done()) {
        std::string a = args.next();
        if (a == "--help" || a == "-h") {
            std::printf("usage: zelvik-cli convert [OPTIONS] IN OUT\n"
                        "       zelvik-cli convert [OPTIONS] --out-dir DIR FILE...\n"
                        "Converts modules of any readable format to a text module (.zk2) or a\n"
                        "ProTracker 3 file (.pt3), chosen by OUT's extension. A Turbo Sound pair is\n"
                        "written as a pair. An existing OUT is replaced only by a complete new file.\n\n"
                        "  --split               write the two modules of a pair as OUT-1 and OUT-2\n"
                        "  --out-dir DIR         convert every FILE into DIR, keeping its name\n"
                        "  --to pt3|zk2          the format for --out-dir (default pt3)\n%s",
                FlagAnswers::help());
            return 0;
        }
        if (a == "--split")
            split = true;
        else if (a == "--out-dir")
            outDir = args.next(a);
        else if (a == "--to") {
            to = args.next(a);
            if (to != "pt3" && to != "zk2")
                throw UsageError("--to takes pt3 or zk2 (got \"" + to + "\")");
        } else if (!answers.take(a, args))
            fileArguments(a, files);
    }
    if (outDir.empty()) {
        if (files.size() != 2)
            throw UsageError("give one input and one output file, or --out-dir DIR (see --help)");
        std::string error = convertOne(files[0], files[1], formatOfOutput(files[1]), split, answers, false);
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", files[0].c_str(), error.c_str());
            return 1;
        }
        return 0;
    }

    if (files.empty())
        throw UsageError("no files given (see --help)");
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec)
        throw std::runtime_error("cannot create folder " + outDir + ": " + ec.message());
    SaveFormat format = to == "zk2" ? SaveFormat::Text : SaveFormat::PT3;
    std::vector<std::pair<std::string, std::string>> failed;
    Progress progress("converting");
    for (size_t i = 0; i < files.size(); ++i) {
        progress.update(static_cast<double>(i) / static_cast<double>(files.size()));
        fs::path name = fs::path(files[i]).filename();
        name.replace_extension("." + to);
        std::string error
            = convertOne(files[i], (fs::path(outDir) / name).string(), format, split, answers, true);
        if (!error.empty())
            failed.emplace_back(files[i], error);
    }
    progress.finish();
    std::printf("%zu of %zu converted\n", files.size() - failed.size(), files.size());
    for (const auto& [file, why] : failed)
        std::printf("failed: %s: %s\n", file.c_str(), why.c_str());
    return failed.empty() ? 0 : 1;
}

} // namespace zk::cli
