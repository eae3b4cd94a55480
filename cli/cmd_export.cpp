// zelvik-cli export: writes a module in a format for other players. The
// format comes from --format or from the output's extension; each format's
// handler reads the options that belong to it. With --out-dir, every file
// of a batch (cli/batch.h) in the one format --format names.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "cli/args.h"
#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/export_dumps.h"
#include "cli/export_formats.h"
#include "cli/export_sndh.h"
#include "cli/export_zx.h"
#include "cli/loading.h"

namespace zk::cli {

// One line per format.
static const ExportFormat kExportFormats[] = {
    { "hobeta", "$c", "Hobeta file: the Z80 player and the module", runExportHobeta, "--address", "",
        checkZxOptions, false },
    { "hobeta-module", "$m", "Hobeta file: the module alone", runExportHobetaModule, "--address", "",
        checkZxOptions, false },
    { "ay", "ay", ".AY file (ZXAY EMUL) with the Z80 player", runExportAy, "--address", "", checkZxOptions,
        false },
    { "scl", "scl", "SCL disk image: player and module as two files", runExportScl, "--address", "",
        checkZxOptions, false },
    { "tap", "tap", "TAP tape image: player and module as two code blocks", runExportTap, "--address",
        ZxExportOptionsHelp, checkZxOptions, false },
    { "sndh", "sndh snd", "Atari ST SNDH file with its own 68000 player", runExportSndh,
        "--year --clock --int-freq",
        "      --year TEXT       the YEAR tag (at most 64 characters)\n"
        "      --clock HZ        the chip clock the module was written for, 1000000..3546800\n"
        "                        (default the module's ChipFreq, else 1750000)\n"
        "      --int-freq MHZ    the player's call rate in thousandths of Hz (default 48828)\n",
        checkSndhOptions, false },
    { "psg", "psg", "register dump of the ZX emulators (one chip; a pair as OUT, OUT-2)", exportPsg,
        kDumpValueOptions, "", checkDumpOptions, true },
    { "ym", "ym", "YM6 register dump, uncompressed (one chip; a pair as OUT, OUT-2)", exportYm,
        kDumpValueOptions, "", checkDumpOptions, true },
    { "vgm", "vgm", "VGM 1.71 register log (both chips of a pair)", exportVgm, kDumpValueOptions,
        kDumpOptionsHelp, checkDumpOptions, false },
    { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false },
};

// The table's last row holds null pointers, so each walk over the table asks this before it reads
// any text of a row; making a string or stream from a null pointer would be undefined.
static bool isFormat(const ExportFormat& f)
{
    return f.name != nullptr;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 become where plain char is signed.
static std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The comparison is exact, so "psg" is found and "PSG" is not, unlike extensions, which are
// lower-cased first. An unknown name gives null, which the callers turn into a usage error.
static const ExportFormat* formatNamed(const std::string& name)
{
    for (const auto& f : kExportFormats)
        if (isFormat(f) && name == f.name)
            return &f;
    return nullptr;
}

static const ExportFormat* formatForPath(const std::string& path)
{
    // A dot counts only in the last part of the path: in "out.d/song" the dot stands before the
    // slash, so there is no extension and the result is null.
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    // The table's extensions are in lower case, so "SONG.SNDH" has to be folded to match. A path
    // ending in a dot leaves an empty string, which equals no word read from the table.
    std::string ext = lower(path.substr(dot + 1));
    for (const auto& f : kExportFormats) {
        if (!isFormat(f))
            continue;
        // A row lists its extensions separated by blanks: "sndh snd" is read as two words, so both
        // out.sndh and out.snd lead to the same row.
        std::istringstream words(f.extensions);
        for (std::string w; words >> w;)
            if (w == ext)
                return &f;
    }
    return nullptr;
}

// Whether some format's option `option` is followed by its value.
static bool takesValue(const std::string& option)
{
    for (const auto& f : kExportFormats) {
        if (!isFormat(f))
            continue;
        // The options of every format are searched, not just the chosen one's, because --format
        // may come later on the command line than the option being looked at.
        std::istringstream words(f.valueOptions);
        for (std::string w; words >> w;)
            if (w == option)
                return true;
    }
    return false;
}

static void printHelp()
{
    std::printf("usage: zelvik-cli export FILE OUT [--format NAME] [OPTIONS]\n"
                "       zelvik-cli export FILE [OUT] [--format NAME] --cost [OPTIONS]\n"
                "       zelvik-cli export --out-dir DIR --format NAME [OPTIONS] FILE...\n"
                "Writes FILE in a format for other players; the format comes from --format or\n"
                "from OUT's extension (with --out-dir, from --format; each file is named with\n"
                "the format's first extension).\n\n%s\nformats:\n",
        BatchOptions::help());
    bool any = false;
    for (const auto& f : kExportFormats) {
        if (!isFormat(f))
            continue;
        any = true;
        // Rebuilds the list with dots for display: "sndh snd" becomes ".sndh .snd".
        std::string dotted;
        std::istringstream words(f.extensions);
        for (std::string w; words >> w;)
            dotted += (dotted.empty() ? "." : " .") + w;
        std::printf("  %-14s (%s) %s\n", f.name, dotted.c_str(), f.summary);
        // A row with a name may have an empty help text but not a null one, since its first
        // character is read here.
        if (*f.optionsHelp)
            std::printf("%s", f.optionsHelp);
    }
    if (!any)
        std::printf("  (none yet)\n");
}

// export --out-dir: every FILE in one format, each with the format's
// options alone.
static int exportBatch(const BatchOptions& batch, const std::string& formatName, bool costOnly,
    const std::vector<std::string>& files, const std::vector<std::string>& formatArgs)
{
    // A batch has no output path whose extension could tell the format, so the name is required.
    if (formatName.empty())
        throw UsageError("give --format NAME with --out-dir (see --help)");
    if (costOnly)
        throw UsageError("--cost writes nothing: give it one FILE, without --out-dir");
    const ExportFormat* format = formatNamed(formatName);
    if (!format)
        throw UsageError("unknown format \"" + formatName + "\" (see --help)");
    // Parsed by each file's thread, never written.
    std::vector<char*> words;
    // The pointers lead into the strings of formatArgs, so that vector must stay unchanged until
    // runBatch has returned.
    for (const std::string& w : formatArgs)
        words.push_back(const_cast<char*>(w.c_str()));
    // Ends the list with a null pointer as argv does; count is taken from formatArgs and so leaves
    // it out.
    words.push_back(nullptr);
    const int count = static_cast<int>(formatArgs.size());
    // Checks the options once, before runBatch starts on the files, with the same words that each
    // file's run gets later.
    format->checkOptions(count, words.data());

    // Only the first extension names the outputs: "sndh snd" gives "sndh".
    std::istringstream extensions(format->extensions);
    std::string extension;
    extensions >> extension;
    // Drops the input's directory and swaps its last extension: with --out-dir out and the format
    // sndh, "a/tune.pt3" becomes "out/tune.sndh".
    auto outputOf = [&](const std::string& in) {
        std::filesystem::path name = std::filesystem::path(in).filename();
        name.replace_extension("." + extension);
        return (std::filesystem::path(batch.outDir) / name).string();
    };
    BatchCommand command;
    command.verb = "exported";
    // Tells runBatch which paths an input may produce. No module is loaded here, so a format that
    // splits pairs lists its second path for every input, pair or not.
    command.outputs = [&](const std::string& in) {
        std::vector<std::string> paths { outputOf(in) };
        if (format->pairInTwoFiles)
            paths.push_back(numberedPath(paths.front(), 2));
        return paths;
    };
    // The lambdas hold references to locals of this function, which is sound because runBatch is
    // called before they go out of scope.
    command.run = [&](const std::string& in) { return format->run(in, outputOf(in), count, words.data()); };
    return runBatch(batch, files, command);
}

int runExport(int argc, char** argv)
{
    // Only the files, --format and the batch's options are read here; every
    // other option is left for the format's handler, which gets them alone.
    std::vector<std::string> files;
    std::string formatName;
    BatchOptions batch;
    bool costOnly = false;
    bool optionsEnded = false;
    // The program name goes first so that the list has the shape of an argv, with the options from
    // index 1 on.
    std::vector<std::string> formatArgs { argv[0] };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Behind the end mark every word is a file, even one that begins with a dash.
        if (optionsEnded) {
            files.push_back(a);
            continue;
        }
        if (endsOptions(argv[i])) {
            optionsEnded = true;
            continue;
        }
        if (Args::asksHelp(a)) {
            printHelp();
            return 0;
        }
        // Only noted here: --cost also goes on into formatArgs below, like the other format
        // options.
        costOnly = costOnly || a == "--cost";
        if (a == "--out-dir" || a == "--jobs" || a == "--fail-fast") {
            // Args starts at the option itself, so next() steps over it before take reads a value.
            Args option(argc, argv, i);
            option.next();
            batch.take(a, option);
            // --fail-fast stands alone, while the other two use up the next word. With "--jobs 4"
            // at index 3, i becomes 4 here and the loop goes on at 5.
            i += a == "--fail-fast" ? 0 : 1;
        } else if (a == "--format") {
            if (i + 1 >= argc)
                throw UsageError("--format needs a value");
            formatName = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            formatArgs.push_back(a);
            // The value has to be taken along with its option, or in "--year 1990 song.pt3" the
            // 1990 would count as a file. An option at the very end is passed on without a value.
            if (takesValue(a) && i + 1 < argc)
                formatArgs.emplace_back(argv[++i]);
        } else {
            // A lone "-" also lands here, since an option needs more than one character.
            files.push_back(a);
        }
    }
    if (!batch.outDir.empty())
        return exportBatch(batch, formatName, costOnly, files, formatArgs);
    // --cost writes nothing, so it needs no output; the Z80 player is the
    // same in every container that holds it.
    if (costOnly && files.size() == 1 && formatName.empty())
        formatName = "hobeta";
    if (files.size() != 2 && !(costOnly && files.size() == 1))
        throw UsageError("give the module and the output file (see --help)");
    // An empty out occurs only with --cost and one file, and by then formatName is set, so
    // formatForPath is never asked about an empty path. With two files, --cost still goes by the
    // second one's extension.
    const std::string out = files.size() == 2 ? files[1] : std::string();
    const ExportFormat* format = formatName.empty() ? formatForPath(out) : formatNamed(formatName);
    if (!format)
        throw UsageError(formatName.empty() ? "cannot tell the format from \"" + out + "\"; give --format"
                                            : "unknown format \"" + formatName + "\" (see --help)");
    // Has to come before the handler runs, so that the output cannot replace the module being
    // read. With --cost nothing is written and out may be empty.
    if (!costOnly)
        refuseOutputOverInputs(out, { files[0] });
    // Unlike a batch, which passes formatArgs, this hands over the whole command line, with the
    // files and --format still in it.
    return format->run(files[0], out, argc, argv);
}

} // namespace zk::cli
