#include "render/render_file.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/song_time.h"
#include "formats/file_io.h"
#include "render/background_writer.h"
#include "render/wav_writer.h"
#include "sound/tick_driver.h"

namespace zk {

namespace {

// Frames rendered and written at a time: large enough to keep the writes
// and the hand-overs to the writing thread few (on one core each is a switch
// between the threads: a quarter of this makes the whole render 3-12 %
// slower), small enough that the three buffers stay in the cache.
constexpr size_t kChunkFrames = 131072;

const char* const kCancelled = "The render was cancelled; nothing was written.";

struct Failed {
    Status status;
};

void check(const Status& s)
{
    if (!s.ok())
        throw Failed { s };
}

struct Cancelled { };

// The ticks the render is expected to take: the first pass through each
// song, then its loop again for each further pass (a loop after the first
// position is shorter than the song), the longer of a pair's, at most the
// job's limit. The fraction done is reckoned against it.
long long expectedTicks(const RenderJob& job)
{
    auto ofSong = [&](const TModule& m) {
        const long long length = SongLength(m);
        return length + (std::max(job.passes, 1) - 1LL) * (length - LoopStartTick(m));
    };
    long long ticks = ofSong(*job.first);
    if (job.second)
        ticks = std::max(ticks, ofSong(*job.second));
    return job.ticks > 0 ? std::min(ticks, job.ticks) : ticks;
}

class FractionDone {
public:
    FractionDone(const RenderProgress& hear, const RenderJob& job)
        : hear_(hear)
        , expected_(hear ? expectedTicks(job) : 0)
    {
    }
    void report(const TickDriver& driver) const
    {
        if (!hear_)
            return;
        const double done
            = expected_ > 0 ? static_cast<double>(driver.Ticks()) / static_cast<double>(expected_) : 1;
        if (!hear_(std::min(done, 1.0)))
            throw Cancelled {};
    }

private:
    const RenderProgress& hear_;
    long long expected_;
};

// Renders the song to its end in buffers of kChunkFrames frames, each
// written to `to` (a file or a sink, see BackgroundWriter) by a writing
// thread while the next is rendered; `rendered(n)` hears the frames of each
// buffer before it is written. A failure of the writing is the render's.
template <class To, class Rendered>
void renderInto(
    To&& to, AYEmulator& emulator, TickDriver& driver, const FractionDone& progress, Rendered rendered)
{
    const size_t frameBytes = static_cast<size_t>(emulator.Config().Derived().FrameBytes);
    try {
        BackgroundWriter writer(std::forward<To>(to), kChunkFrames * frameBytes);
        for (;;) {
            std::vector<uint8_t>& buffer = writer.Buffer();
            OutputBuffer out { buffer.data(), kChunkFrames, 0 };
            const size_t n = RenderDriven(emulator, driver, out);
            if (n == 0)
                break;
            rendered(n);
            writer.Queue(n * frameBytes);
            progress.report(driver);
        }
        writer.Finish();
    } catch (const std::runtime_error& e) {
        throw Failed { Status::Failure(e.what()) };
    }
}

// The samples stream into the WAV file's data chunk from a writing thread
// while the next buffer is rendered; the header's sizes go in at the end.
uint64_t renderWav(AYEmulator& emulator, TickDriver& driver, const RenderJob& job, const std::string& path,
    const FractionDone& progress, RenderedFile& rendered)
{
    const EmulatorSettings& s = emulator.Config().Settings();
    rendered.wav = std::make_unique<AtomicFileWriter>();
    AtomicFileWriter& file = *rendered.wav;
    check(file.Open(path));
    const std::array<uint8_t, 44> blank {};
    check(file.Write(std::string_view(reinterpret_cast<const char*>(blank.data()), blank.size())));
    // The samples and a pad byte at most; the reservation is trimmed to what is written.
    file.Reserve(blank.size() + std::min(RenderDataBound(emulator, job.ticks), kMaxWavData) + 1);

    const size_t frameBytes = static_cast<size_t>(emulator.Config().Derived().FrameBytes);
    uint64_t data = 0;
    renderInto(file, emulator, driver, progress, [&](size_t n) {
        data += n * frameBytes;
        if (data > kMaxWavData)
            throw Failed { Status::Failure(
                "Cannot write file \"" + path + "\": the samples grew past the 4 GiB a WAV file can hold") };
    });
    if (data & 1)
        check(file.Write(std::string_view("\0", 1))); // chunks are word-aligned
    const auto header = wavHeader(
        static_cast<uint32_t>(data), static_cast<uint32_t>(s.SampleRate), s.NumberOfChannels, s.SampleBit);
    check(file.WriteAt(0, std::string_view(reinterpret_cast<const char*>(header.data()), header.size())));
    return data / frameBytes;
}

uint64_t renderEncoded(AYEmulator& emulator, TickDriver& driver, const std::string& path, AudioFormat format,
    const EncodeSettings& encode, const FractionDone& progress, RenderedFile& rendered)
{
    const EmulatorSettings& s = emulator.Config().Settings();
    rendered.encoded = std::make_unique<EncodedFileWriter>();
    EncodedFileWriter& file = *rendered.encoded;
    check(file.Open(path, format, s.SampleRate, s.NumberOfChannels, s.SampleBit, encode));
    const size_t frameBytes = static_cast<size_t>(emulator.Config().Derived().FrameBytes);
    uint64_t frames = 0;
    renderInto([&](const uint8_t* data, size_t bytes) { return file.Write(data, bytes / frameBytes); },
        emulator, driver, progress, [&](size_t n) { frames += n; });
    check(file.Finish());
    return frames;
}

} // namespace

std::vector<StemFile> PlanStems(AudioFormat format, int chips, const std::string& base)
{
    const std::string extension = std::string(".") + AudioFormatOf(format).extension;
    std::vector<StemFile> list;
    for (int chip = 0; chip < chips; ++chip)
        for (int channel = 0; channel < 3; ++channel) {
            std::string name = chips == 2 ? std::to_string(chip + 1) : "";
            name += static_cast<char>('A' + channel);
            std::array<uint8_t, 2> heard {};
            heard[static_cast<size_t>(chip)] = static_cast<uint8_t>(1 << channel);
            list.push_back({ base + "-" + name + extension, name, heard });
        }
    list.push_back({ base + "-mix" + extension, "mix", { 7, 7 } });
    return list;
}

long long RenderTicksForPasses(const TModule& first, const TModule* second, int passes)
{
    int longest = SongLength(first);
    if (second)
        longest = std::max(longest, SongLength(*second));
    return static_cast<long long>(longest) * passes + 1;
}

uint64_t RenderDataBound(const AYEmulator& e, long long ticks)
{
    uint64_t perTick = e.Config().Derived().SamplesPerTick;
    if (e.Config().Settings().Optimization == OptimizationMode::ForQuality)
        perTick = (static_cast<uint64_t>(e.Config().Derived().ChipStepsPerTick) << 16)
                / e.Config().Derived().StepIncrement
            + 1;
    return static_cast<uint64_t>(ticks) * perTick * static_cast<uint64_t>(e.Config().Derived().FrameBytes);
}

void SetUpRenderEmulator(
    AYEmulator& emulator, const EmulatorSettings& s, const ChannelWeights& weights, int sampleRate)
{
    EmulatorConfig& c = emulator.Config();
    c.InitEmulator(sampleRate, s.NumberOfChannels, s.SampleBit);
    c.SetChipType(s.ChipType);
    c.SetChipFreq(s.AY_Freq);
    c.SetIntFreq(s.Interrupt_Freq);
    c.SetOptimization(s.Optimization);
    c.SetFilter(s.Filtering, s.FilterQ);
    for (int channel = 0; channel < 3; ++channel)
        c.SetChannelWeights(
            channel, weights.Left[static_cast<size_t>(channel)], weights.Right[static_cast<size_t>(channel)]);
    c.SetChannelAllocation(s.StdChannelsAllocation); // a custom one keeps the weights just set
    c.RebuildLevelTables(s.Volume);
    for (int chip = 0; chip < 2; ++chip)
        emulator.ResetChip(chip);
    emulator.ClearFilter();
}

Status CommitRenderedFiles(std::vector<RenderedFile>& files)
{
    std::vector<AtomicFileWriter*> pending;
    for (RenderedFile& f : files)
        pending.push_back(&f.File());
    return AtomicFileWriter::CommitAll(pending);
}

RenderOutcome RenderToFile(AYEmulator& emulator, const RenderJob& job, const std::string& path,
    AudioFormat format, const EncodeSettings& encode, const RenderProgress& progress)
{
    RenderedFile rendered;
    RenderOutcome outcome = RenderToPendingFile(emulator, job, path, format, encode, progress, rendered);
    if (outcome.status.ok())
        outcome.status = rendered.File().Commit();
    return outcome;
}

RenderOutcome RenderToPendingFile(AYEmulator& emulator, const RenderJob& job, const std::string& path,
    AudioFormat format, const EncodeSettings& encode, const RenderProgress& progress, RenderedFile& rendered)
{
    RenderOutcome outcome;
    OfflineSong song(*job.first, job.second, job.passes);
    TickDriver& driver = song.Driver();
    driver.SetTickLimit(job.ticks);
    driver.SetHeardChannels(1, job.heard[0]);
    driver.SetHeardChannels(2, job.heard[1]);
    try {
        const FractionDone reckoned(progress, job);
        const uint64_t frames = format == AudioFormat::Wav
            ? renderWav(emulator, driver, job, path, reckoned, rendered)
            : renderEncoded(emulator, driver, path, format, encode, reckoned, rendered);
        outcome.seconds = static_cast<double>(frames) / emulator.Config().Settings().SampleRate;
    } catch (const Failed& f) {
        outcome.status = f.status;
    } catch (const Cancelled&) {
        outcome.status = Status::Failure(kCancelled);
        outcome.cancelled = true;
    }
    if (!outcome.status.ok())
        rendered = {}; // its temporary file goes
    return outcome;
}

} // namespace zk
