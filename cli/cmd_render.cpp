// zelvik-cli render: the song through the chip emulator into an audio file
// (WAV, FLAC, Ogg Vorbis, Opus or MP3 by the extension), or into one file
// per chip channel plus the mix (--stems); with --out-dir, every file of a
// batch (cli/batch.h), each as one file. The render itself, streamed with
// flat memory through the atomic write, is render/render_file.h's. A WAV
// file holds at most 4 GiB of samples; a longer render is refused before
// any work.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/emulator_setup.h"
#include "cli/loading.h"
#include "cli/progress.h"
#include "formats/cp1252.h"
#include "render/render_file.h"
#include "render/wav_writer.h"
#include "sound/ay_emulator.h"

namespace zk::cli {

namespace {

struct RenderSettings {
    RenderJob job;
    EmulatorOptions emu;
    std::optional<int> chipFrequency;
    AudioFormat format = AudioFormat::Wav;
    EncodeSettings encode;
    int loops = 1;
    double seconds = -1; // set: render this long, looping as needed
};

// Renders into `path` with only the channels in `heard` sounding and leaves
// the complete file in `rendered`, not yet in place; returns the seconds
// written.
double renderOne(const RenderSettings& r, std::array<uint8_t, 2> heard, const std::string& path,
    RenderedFile& rendered, Progress& progress)
{
    AYEmulator emulator;
    applyEmulatorOptions(emulator, r.emu, r.chipFrequency);
    RenderJob job = r.job;
    job.heard = heard;
    const RenderOutcome outcome = RenderToPendingFile(
        emulator, job, path, r.format, r.encode,
        [&](double done) {
            progress.update(done);
            return true;
        },
        rendered);
    throwIfFailed(path, outcome.status);
    progress.finish();
    return outcome.seconds;
}

// The stems' folder, made when missing; the folders it made go again when
// the render fails, as long as they are empty.
class MadeFolder {
public:
    explicit MadeFolder(const std::string& dir)
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        auto missing = [](const fs::path& p) {
            std::error_code unused;
            return fs::symlink_status(p, unused).type() == fs::file_type::not_found;
        };
        for (fs::path p = fs::absolute(dir, ec); !ec && p.has_relative_path() && missing(p);
             p = p.parent_path())
            made_.push_back(p); // the deepest first
        fs::create_directories(dir, ec);
        if (!ec && !fs::is_directory(dir, ec))
            ec = std::make_error_code(std::errc::not_a_directory);
        if (ec) {
            removeMade();
            throw FileError(dir, "Cannot create folder \"" + dir + "\": " + ec.message());
        }
    }
    ~MadeFolder()
    {
        if (!kept_)
            removeMade();
    }
    MadeFolder(const MadeFolder&) = delete;
    MadeFolder& operator=(const MadeFolder&) = delete;
    void keep() { kept_ = true; }

private:
    void removeMade()
    {
        std::error_code ec;
        for (const auto& p : made_)
            if (!std::filesystem::remove(p, ec)) // not empty, or gone: the rest stays too
                break;
    }
    std::vector<std::filesystem::path> made_;
    bool kept_ = false;
};

// The files of a render of `chips` chips: OUT, or the stems and the mix in
// the folder OUT.
std::vector<StemFile> plannedFiles(
    AudioFormat format, int chips, const std::string& file, const std::string& out, bool stems)
{
    if (!stems)
        return { { out, "", { 7, 7 } } };
    return PlanStems(
        format, chips, (std::filesystem::path(out) / std::filesystem::path(file).stem()).string());
}

// Renders one file: OUT, or its stems and mix into the folder OUT. Throws
// its failure.
int renderFile(
    RenderSettings r, const std::string& file, const std::string& out, bool stems, FlagAnswers& answers)
{
    LoadedModule loaded = loadOrThrow(file, answers);
    RenderJob& job = r.job;
    job.first = loaded.module.get();
    job.second = loaded.second && loaded.second->Positions.Length > 0 ? loaded.second.get() : nullptr;
    r.chipFrequency = loaded.chipFrequency;
    r.encode.title = Cp1252ToUtf8(job.first->Title);
    r.encode.author = Cp1252ToUtf8(job.first->Author);

    AYEmulator probe;
    applyEmulatorOptions(probe, r.emu, r.chipFrequency);
    if (r.seconds >= 0) {
        job.passes = 1000000; // the time decides
        job.ticks = std::llround(r.seconds * probe.Config().Settings().Interrupt_Freq / 1000.0);
    } else {
        job.passes = r.loops;
        job.ticks = RenderTicksForPasses(*job.first, job.second, r.loops);
    }
    if (r.format == AudioFormat::Wav && RenderDataBound(probe, job.ticks) > kMaxWavData) {
        const double hours
            = static_cast<double>(job.ticks) * 1000.0 / probe.Config().Settings().Interrupt_Freq / 3600.0;
        throw UsageError("a render of " + std::to_string(static_cast<int>(hours * 10) / 10) + "."
            + std::to_string(static_cast<int>(hours * 10) % 10)
            + " hours needs more than the 4 GiB of samples a WAV file can hold; give fewer --seconds"
              " or --loops, or a lower --rate, --bits or --channels");
    }

    // Every file is checked before the first is rendered, and none replaces
    // its old one before all are complete: all or none.
    const std::vector<StemFile> list = plannedFiles(r.format, job.second ? 2 : 1, file, out, stems);
    std::vector<std::string> paths;
    for (const StemFile& stem : list)
        paths.push_back(stem.path);
    refuseOutputsOverInputs(paths, { file });
    std::optional<MadeFolder> folder;
    if (stems)
        folder.emplace(out);
    for (const auto& path : paths)
        throwIfFailed(path, CheckOutputFile(path));
    std::vector<RenderedFile> rendered(list.size());
    std::vector<double> lengths(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        Progress progress(list[i].name.empty() ? "rendering" : "rendering " + list[i].name);
        lengths[i] = renderOne(r, list[i].heard, list[i].path, rendered[i], progress);
    }
    throwIfFailed(paths.front(), CommitRenderedFiles(rendered));
    if (folder)
        folder->keep();
    for (size_t i = 0; i < list.size(); ++i)
        printOut("Wrote %s (%.1f s)\n", list[i].path.c_str(), lengths[i]);
    return 0;
}

} // namespace

int runRender(int argc, char** argv)
{
    Args args(argc, argv, 1);
    FlagAnswers answers;
    RenderSettings r;
    BatchOptions batch;
    std::vector<std::string> files;
    std::string out, format;
    bool stems = false;
    std::string a;
    while (args.nextOption(a, files)) {
        if (Args::asksHelp(a)) {
            std::printf("usage: zelvik-cli render [OPTIONS] FILE -o OUT.wav|.flac|.ogg|.opus|.mp3\n"
                        "       zelvik-cli render [OPTIONS] FILE --stems -o DIR [--format EXT]\n"
                        "       zelvik-cli render [OPTIONS] --out-dir DIR [--stems] [--format EXT] FILE...\n"
                        "Renders the song once through (both chips for a Turbo Sound pair) into an audio\n"
                        "file of the format its extension names: WAV, FLAC, Ogg Vorbis, Opus or MP3 (those\n"
                        "the installed libsndfile can write). The module's title and author become the\n"
                        "encoded file's tags. Opus renders at 48000 Hz unless --rate gives another rate it\n"
                        "takes. A WAV file holds at most 4 GiB of samples (about 6.7 hours at 44100 Hz,\n"
                        "16-bit stereo); a longer render is refused before it starts.\n\n"
                        "  -o, --output OUT      the file to write (with --stems, the folder)\n"
                        "  --quality Q           Ogg Vorbis, Opus and MP3: 0 (smallest) .. 10 (best);\n"
                        "                        default: the encoder's own\n"
                        "  --loops N             passes through the song (default 1)\n"
                        "  --seconds S           render S seconds, looping the song as needed\n"
                        "  --stems               one file per chip channel, NAME-A.wav .. NAME-C.wav\n"
                        "                        (NAME-1A.wav .. NAME-2C.wav for a pair), each with the\n"
                        "                        other channels silent, and the mix NAME-mix.wav\n"
                        "  --format EXT          the format of the stems and of --out-dir: wav (default),\n"
                        "                        flac, ogg, opus, mp3\n%s%s%s",
                BatchOptions::help(), EmulatorOptions::help(), FlagAnswers::help());
            return 0;
        }
        if (a == "-o" || a == "--output")
            out = args.next(a);
        else if (a == "--loops")
            r.loops = static_cast<int>(args.number(a, 1, 1000));
        else if (a == "--seconds")
            r.seconds = args.decimal(a, 0, 36000);
        else if (a == "--stems")
            stems = true;
        else if (a == "--format")
            format = args.next(a);
        else if (a == "--quality")
            r.encode.quality = args.decimal(a, -1e9, 1e9); // its range is the format's to check
        else if (!batch.take(a, args) && !r.emu.take(a, args) && !answers.take(a, args))
            args.files(a, files);
    }
    const bool many = !batch.outDir.empty();
    if (files.empty())
        throw UsageError(many ? "no files given (see --help)" : "no file given (see --help)");
    if (many && !out.empty())
        throw UsageError("give -o OUT for one file or --out-dir DIR for many, not both");
    if (!many && files.size() > 1)
        throw UsageError("one file at a time; --out-dir DIR renders many");
    const std::string file = files.front();
    if (!many && out.empty())
        throw UsageError(
            stems ? "no output folder given: --stems -o DIR" : "no output file given: -o OUT.wav");
    if (!many && !stems)
        refuseOutputOverInputs(out, { file });
    if (!format.empty() && !stems && !many)
        throw UsageError("--format is for --stems and --out-dir; a file's format follows its extension");
    const Result<AudioFormat> chosen
        = stems || many ? AudioFormatForExtension(format.empty() ? "wav" : format) : AudioFormatForPath(out);
    if (!chosen.ok())
        throw UsageError(chosen.message());
    r.format = chosen.value();
    if (!r.emu.rate)
        r.emu.rate = static_cast<uint32_t>(EncodeSampleRate(r.format, 44100));
    if (Status s = CheckEncodeSettings(r.format, r.encode, static_cast<int>(*r.emu.rate)); !s.ok())
        throw UsageError(s.message());

    if (!many)
        return renderFile(r, file, out, stems, answers);

    // The files a FILE may give: its render, or its stems of one chip or
    // of a pair (only the load tells which) and the mix.
    auto outputOf = [&](const std::string& in) {
        if (stems)
            return batch.outDir;
        std::filesystem::path name = std::filesystem::path(in).filename();
        name.replace_extension(std::string(".") + AudioFormatOf(r.format).extension);
        return (std::filesystem::path(batch.outDir) / name).string();
    };
    BatchCommand command;
    command.verb = "rendered";
    command.outputs = [&](const std::string& in) {
        std::vector<std::string> paths;
        for (int chips = 1; chips <= (stems ? 2 : 1); ++chips)
            for (const StemFile& stem : plannedFiles(r.format, chips, in, outputOf(in), stems))
                if (std::find(paths.begin(), paths.end(), stem.path) == paths.end())
                    paths.push_back(stem.path);
        return paths;
    };
    command.run = [&](const std::string& in) {
        FlagAnswers mine = answers; // each file's own: it names the file it loads
        return renderFile(r, in, outputOf(in), stems, mine);
    };
    return runBatch(batch, files, command);
}

} // namespace zk::cli
