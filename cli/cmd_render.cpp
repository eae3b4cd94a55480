// zelvik-cli render: the song through the chip emulator into a WAV file, or
// into one WAV file per chip channel plus the mix (--stems).
//
// The samples are streamed: one buffer is rendered at a time and appended to
// a temporary file beside the output by a writing thread while the next is
// rendered, and the header's sizes are patched in at the end, so memory
// stays the same whatever the length. A WAV file holds
// at most 4 GiB of samples; a longer render is refused before any work.
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/background_writer.h"
#include "cli/commands.h"
#include "cli/emulator_setup.h"
#include "cli/loading.h"
#include "cli/progress.h"
#include "cli/wav_writer.h"
#include "core/song_time.h"
#include "formats/file_io.h"
#include "sound/ay_emulator.h"
#include "sound/tick_driver.h"

namespace zk::cli {

namespace {

// Frames rendered and written at a time: large enough to keep the writes
// and the hand-overs to the writing thread few, small enough to stay in the
// cache.
constexpr size_t kChunkFrames = 32768;

struct RenderJob {
    TModule* first = nullptr;
    TModule* second = nullptr;
    int passes = 1;
    long long ticks = 0; // the most ticks rendered
    EmulatorOptions emu;
    std::optional<int> chipFrequency;
};

// An upper bound of the sample bytes of `ticks` ticks.
uint64_t dataBound(const AYEmulator& e, long long ticks)
{
    uint64_t perTick = e.Config().Derived().SamplesPerTick;
    if (e.Config().Settings().Optimization == OptimizationMode::ForQuality)
        perTick = (static_cast<uint64_t>(e.Config().Derived().ChipStepsPerTick) << 16)
                / e.Config().Derived().StepIncrement
            + 1;
    return static_cast<uint64_t>(ticks) * perTick * static_cast<uint64_t>(e.Config().Derived().FrameBytes);
}

// The command line's edge: a failed write ends the command with its message.
void throwIf(const Status& status)
{
    if (!status.ok())
        throw std::runtime_error(status.message());
}

// Renders the job into `path` with only the channels in `heard` sounding
// (bit 0 = A .. bit 2 = C, per chip); returns the seconds written.
double renderWav(
    const RenderJob& job, std::array<uint8_t, 2> heard, const std::string& path, Progress& progress)
{
    AYEmulator emulator;
    applyEmulatorOptions(emulator, job.emu, job.chipFrequency);
    const EmulatorSettings& s = emulator.Config().Settings();
    OfflineSong song(*job.first, job.second, job.passes);
    TickDriver& driver = song.Driver();
    driver.SetTickLimit(job.ticks);
    driver.SetHeardChannels(1, heard[0]);
    driver.SetHeardChannels(2, heard[1]);

    AtomicFileWriter file;
    throwIf(file.Open(path));
    const std::array<uint8_t, 44> blank {};
    throwIf(file.Write(std::string_view(reinterpret_cast<const char*>(blank.data()), blank.size())));

    const size_t frameBytes = static_cast<size_t>(emulator.Config().Derived().FrameBytes);
    uint64_t data = 0;
    {
        BackgroundWriter writer(file, kChunkFrames * frameBytes);
        for (;;) {
            std::vector<uint8_t>& buffer = writer.Buffer();
            OutputBuffer out { buffer.data(), kChunkFrames, 0 };
            const size_t n = RenderDriven(emulator, driver, out);
            if (n == 0)
                break;
            data += n * frameBytes;
            if (data > kMaxWavData)
                throw std::runtime_error("the samples grew past the 4 GiB a WAV file can hold");
            writer.Queue(n * frameBytes);
            progress.update(static_cast<double>(driver.Ticks()) / static_cast<double>(job.ticks));
        }
        writer.Finish();
    }
    if (data & 1)
        throwIf(file.Write(std::string_view("\0", 1))); // chunks are word-aligned
    const auto header = wavHeader(
        static_cast<uint32_t>(data), static_cast<uint32_t>(s.SampleRate), s.NumberOfChannels, s.SampleBit);
    throwIf(file.WriteAt(0, std::string_view(reinterpret_cast<const char*>(header.data()), header.size())));
    throwIf(file.Commit());
    progress.finish();
    return static_cast<double>(data) / static_cast<double>(frameBytes) / s.SampleRate;
}

// The stems' folder, made when missing.
void makeFolder(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec && !std::filesystem::is_directory(dir, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        throw std::runtime_error("Cannot create folder \"" + dir + "\": " + ec.message());
}

} // namespace

int runRender(int argc, char** argv)
{
    // A file size limit then fails the write with its reason instead of
    // ending the program with the temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    Args args(argc, argv, 1);
    FlagAnswers answers;
    RenderJob job;
    std::string file, out;
    int loops = 1;
    double seconds = -1;
    bool stems = false;
    while (!args.done()) {
        std::string a = args.next();
        if (a == "--help" || a == "-h") {
            std::printf("usage: zelvik-cli render [OPTIONS] FILE -o OUT.wav\n"
                        "       zelvik-cli render [OPTIONS] FILE --stems -o DIR\n"
                        "Renders the song once through (both chips for a Turbo Sound pair) into a WAV file.\n"
                        "A WAV file holds at most 4 GiB of samples (about 6.7 hours at 44100 Hz, 16-bit\n"
                        "stereo); a longer render is refused before it starts.\n\n"
                        "  -o, --output OUT.wav  the file to write (with --stems, the folder)\n"
                        "  --loops N             passes through the song (default 1)\n"
                        "  --seconds S           render S seconds, looping the song as needed\n"
                        "  --stems               one file per chip channel, NAME-A.wav .. NAME-C.wav\n"
                        "                        (NAME-1A.wav .. NAME-2C.wav for a pair), each with the\n"
                        "                        other channels silent, and the mix NAME-mix.wav\n%s%s",
                EmulatorOptions::help(), FlagAnswers::help());
            return 0;
        }
        if (a == "-o" || a == "--output")
            out = args.next(a);
        else if (a == "--loops")
            loops = static_cast<int>(args.number(a, 1, 1000));
        else if (a == "--seconds")
            seconds = args.decimal(a, 0, 36000);
        else if (a == "--stems")
            stems = true;
        else if (!job.emu.take(a, args) && !answers.take(a, args))
            fileArgument(a, file);
    }
    if (file.empty())
        throw UsageError("no file given (see --help)");
    if (out.empty())
        throw UsageError(
            stems ? "no output folder given: --stems -o DIR" : "no output file given: -o OUT.wav");
    refuseOutputOverInputs(out, { file });

    LoadedModule r = loadOrThrow(file, answers);
    job.first = r.module.get();
    job.second = r.second && r.second->Positions.Length > 0 ? r.second.get() : nullptr;
    job.chipFrequency = r.chipFrequency;

    AYEmulator probe;
    applyEmulatorOptions(probe, job.emu, job.chipFrequency);
    if (seconds >= 0) {
        job.passes = 1000000; // the time decides
        job.ticks = std::llround(seconds * probe.Config().Settings().Interrupt_Freq / 1000.0);
    } else {
        int longest = SongLength(*job.first);
        if (job.second)
            longest = std::max(longest, SongLength(*job.second));
        job.passes = loops;
        job.ticks = static_cast<long long>(longest) * loops + 1;
    }
    if (dataBound(probe, job.ticks) > kMaxWavData) {
        const double hours
            = static_cast<double>(job.ticks) * 1000.0 / probe.Config().Settings().Interrupt_Freq / 3600.0;
        throw UsageError("a render of " + std::to_string(static_cast<int>(hours * 10) / 10) + "."
            + std::to_string(static_cast<int>(hours * 10) % 10)
            + " hours needs more than the 4 GiB of samples a WAV file can hold; give fewer --seconds"
              " or --loops, or a lower --rate, --bits or --channels");
    }

    if (!stems) {
        Progress progress("rendering");
        const double secs = renderWav(job, { 7, 7 }, out, progress);
        std::printf("Wrote %s (%.1f s)\n", out.c_str(), secs);
        return 0;
    }

    makeFolder(out);
    const std::string base = (std::filesystem::path(out) / std::filesystem::path(file).stem()).string();
    const int chips = job.second ? 2 : 1;
    struct Stem {
        std::string name;
        std::array<uint8_t, 2> heard;
    };
    std::vector<Stem> list;
    for (int chip = 0; chip < chips; ++chip)
        for (int channel = 0; channel < 3; ++channel) {
            std::string name = chips == 2 ? std::to_string(chip + 1) : "";
            name += static_cast<char>('A' + channel);
            std::array<uint8_t, 2> heard {};
            heard[static_cast<size_t>(chip)] = static_cast<uint8_t>(1 << channel);
            list.push_back({ name, heard });
        }
    list.push_back({ "mix", { 7, 7 } });
    for (const Stem& stem : list) {
        const std::string path = base + "-" + stem.name + ".wav";
        Progress progress("rendering " + stem.name);
        const double secs = renderWav(job, stem.heard, path, progress);
        std::printf("Wrote %s (%.1f s)\n", path.c_str(), secs);
    }
    return 0;
}

} // namespace zk::cli
