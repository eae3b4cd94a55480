/*
 * Turns a module, or a Turbo Sound pair, into the hobeta, ay, scl and tap exports, with one shared
 * path behind the five handlers at the end. That path parses the options, loads the song, compiles
 * each module to a PT3 image, picks the player for the images and works out the addresses from
 * their sizes. The player is then measured, and only after that is the file written and its
 * addresses reported. Each step fills in the job that the later ones read, so their order matters.
 * With --cost it stops after the measurement.
 */
#include "cli/export_zx.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "cli/args.h"
#include "cli/loading.h"
#include "core/song_time.h"
#include "formats/pt3_writer.h"
#include "formats/zx_cost.h"
#include "formats/zx_export.h"

namespace zk::cli {

const char* const ZxExportOptionsHelp
    = "                 options of hobeta, hobeta-module, ay, scl and tap:\n"
      "                 --address N   load address 0..65535, decimal or 0x/#/$ hex (default 0xC000),\n"
      "                               lowered when the export would pass the end of memory\n"
      "                 --no-loop     the player plays the song once\n"
      "                 --cost        print only what the player costs (its bytes and the\n"
      "                               T-states of each frame over one pass of the song,\n"
      "                               measured on an emulated Z80) and write nothing;\n"
      "                               OUT may then be left out\n";

namespace {

// `address` is only what was asked for; the address in use comes from ComputeZxHints and may be
// lower.
struct ZxOptions {
    uint32_t address = 0xC000;
    bool noLoop = false;
    bool costOnly = false;
    FlagAnswers answers;
};

// A prefix of 0x, # or $ selects base 16, otherwise the text is decimal: "#C000" gives 49152,
// while "C000" is refused at its first letter. Signs and spaces are refused as well, since only
// digits pass.
uint32_t parseAddress(const std::string& text)
{
    std::string digits = text;
    int base = 10;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
        digits = digits.substr(2);
        base = 16;
    } else if (!digits.empty() && (digits[0] == '#' || digits[0] == '$')) {
        digits = digits.substr(1);
        base = 16;
    }
    const std::string range = "--address takes an address from 0 to 65535 (0xFFFF), got \"" + text + "\"";
    // Catches an empty text and a prefix with nothing after it, such as "0x" or "#", which would
    // otherwise give address 0.
    if (digits.empty())
        throw UsageError(range);
    unsigned long long v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            throw UsageError(range);
        // The memory of the machine ends at 65535: a larger address is
        // refused, never taken modulo 65536.
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Testing after each digit also keeps `v` from overflowing on a long text: it is at most
        // 65535 before a step, so at most 1048575 after it. "65536" gets to 6553 and fails on its
        // last digit.
        if (v > 0xFFFF)
            throw UsageError(range);
    }
    return static_cast<uint32_t>(v);
}

// Words without a leading dash are skipped as file names, which the caller passes separately; only
// an unknown word with a dash is refused.
ZxOptions parseOptions(int argc, char** argv)
{
    ZxOptions o;
    Args args(argc, argv, 1);
    while (!args.done()) {
        std::string a = args.next();
        if (args.literal())
            continue; // the two files
        if (a == "--address")
            o.address = parseAddress(args.next(a));
        else if (a == "--no-loop")
            o.noLoop = true;
        else if (a == "--cost")
            o.costOnly = true;
        else if (a == "--format")
            args.next(a);
        else if (o.answers.take(a, args))
            continue;
        else if (a.size() > 1 && a[0] == '-')
            throw UsageError("unknown option for this format: " + a);
    }
    return o;
}

// Gives the complete image or throws, so runZx can use the sizes of its images without checking
// them.
std::vector<uint8_t> compileOrThrow(const TModule& m)
{
    std::vector<uint8_t> image;
    if (!CompilePT3Module(image, m))
        throw UsageError(
            "Cannot compile module due 65536 size limit for PT3-modules. You can save it in text yet.");
    return image;
}

// A refusal under its caption ("Cannot export: ..."), else the reason alone.
// A refusal of the export, about `file`.
void reportFailure(const std::string& file, const Status& s)
{
    const char* caption = IsZxExportRefusal(s) ? ZxRefusalCaption : "";
    printMessage(file, std::string(caption) + (*caption ? ": " : "") + s.message());
}

// Wrong options, load failures and modules too large to compile leave as exceptions; a failed
// measurement or write is reported here and returns 1.
int runZx(ZxExportType type, const std::string& in, const std::string& out, int argc, char** argv)
{
    ZxOptions o = parseOptions(argc, argv);
    const bool withPlayer = type != ZxExportType::HobetaWithoutPlayer;
    if (o.costOnly && !withPlayer)
        throw UsageError("--cost: hobeta-module has no player to measure");
    LoadedModule loaded = loadOrThrow(in, o.answers);
    const TModule& m1 = *loaded.module;
    const TModule* m2 = loaded.second.get();

    ZxExportJob job;
    job.type = type;
    job.noLoop = o.noLoop;
    job.module1 = compileOrThrow(m1);
    // Without a second module, module2 stays empty and its size of 0 goes into the address
    // calculation below.
    if (m2)
        job.module2 = compileOrThrow(*m2);
    // The job keeps only a pointer to this local, so it has to live until WriteZxExport returns.
    const ZxPlayer player = ZxPlayerForSong(job.module1, job.module2);
    job.player = &player;
    const uint32_t m1Size = static_cast<uint32_t>(job.module1.size());
    const uint32_t m2Size = static_cast<uint32_t>(job.module2.size());
    // Needs the sizes of the player and of both images, so it cannot run before they are compiled
    // and the player is chosen.
    const ZxHints hints
        = ComputeZxHints(type, o.address, player.codeLength, player.varsLength, m1Size, m2Size);
    job.address = hints.address;
    job.title = m1.Title;
    job.author = m1.Author;
    // The longer song of a pair decides: 3000 and 4500 frames give 4500.
    job.songFrames = static_cast<uint32_t>(std::max(SongLength(m1), m2 ? SongLength(*m2) : 0));
    // Just the last part of the path: "dir/song.tap" gives "song.tap". With --cost, `out` may be
    // empty and so is this name.
    job.fileName = std::filesystem::path(out).filename().string();

    // The player is measured before anything is written: a module it does
    // not fit with is refused here, with the sizes.
    std::optional<ZxPlayerCost> cost;
    if (withPlayer) {
        Result<ZxPlayerCost> measured = MeasureZxPlayerCost(job, m1, m2);
        if (!measured.ok()) {
            // With --cost there may be no output name, and the message then names the input.
            reportFailure(out.empty() ? in : out, measured.status());
            return 1;
        }
        cost = *measured;
    }
    auto printCost = [&] {
        // Prints one line per chip, and nothing for hobeta-module, where `cost` was never set.
        for (int chip = 0; cost && chip < cost->chips; ++chip)
            printOut("%s\n", ZxCostLine(*cost, chip).c_str());
    };
    if (o.costOnly) {
        printCost();
        return 0;
    }
    const Status r = WriteZxExport(job, out);
    if (!r.ok()) {
        reportFailure(out, r);
        return 1;
    }
    // Printed only when the address differs from the requested one, so that a lowered load address
    // does not go unnoticed.
    if (hints.address != o.address)
        printOut("address %04X: the export must fit below 65536 (highest address %s)\n", hints.address,
            hints.maxAddress.c_str());
    if (withPlayer)
        printOut("%s: player %s (%s bytes, %s player), INIT %s, PLAY %s, MUTE %s, setup byte %s\n",
            out.c_str(), hints.init.c_str(), hints.playerLength.c_str(), m2 ? "two-chip" : "one-chip",
            hints.init.c_str(), hints.play.c_str(), hints.mute.c_str(), hints.setup.c_str());
    printOut(
        "%s: module %s (%s bytes)", out.c_str(), hints.moduleAddress.c_str(), hints.moduleLength.c_str());
    if (m2)
        printOut(", module 2 %s (%s bytes)", hints.module2Address.c_str(), hints.module2Length.c_str());
    printOut("\n");
    printCost();
    return 0;
}

} // namespace

// Runs the parser for its UsageError alone and drops the result. The refusal of --cost for
// hobeta-module is not part of this check; it comes in runZx.
void checkZxOptions(int argc, char** argv)
{
    parseOptions(argc, argv);
}

int runExportHobeta(const std::string& in, const std::string& out, int argc, char** argv)
{
    return runZx(ZxExportType::HobetaWithPlayer, in, out, argc, argv);
}

int runExportHobetaModule(const std::string& in, const std::string& out, int argc, char** argv)
{
    return runZx(ZxExportType::HobetaWithoutPlayer, in, out, argc, argv);
}

int runExportAy(const std::string& in, const std::string& out, int argc, char** argv)
{
    return runZx(ZxExportType::Ay, in, out, argc, argv);
}

int runExportScl(const std::string& in, const std::string& out, int argc, char** argv)
{
    return runZx(ZxExportType::Scl, in, out, argc, argv);
}

int runExportTap(const std::string& in, const std::string& out, int argc, char** argv)
{
    return runZx(ZxExportType::Tap, in, out, argc, argv);
}

} // namespace zk::cli
