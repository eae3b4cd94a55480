// zelvik-cli render: the song through the chip emulator into a WAV file.
#include <cmath>
#include <cstdio>

#include "cli/commands.h"
#include "cli/emulator_setup.h"
#include "cli/loading.h"
#include "cli/progress.h"
#include "cli/song_frames.h"
#include "cli/wav_writer.h"
#include "core/song_time.h"
#include "formats/file_io.h"
#include "sound/ay_emulator.h"

namespace zk::cli {

int runRender(int argc, char** argv)
{
    Args args(argc, argv, 1);
    FlagAnswers answers;
    EmulatorOptions emu;
    std::string file, out;
    int loops = 1;
    double seconds = -1;
    while (!args.done()) {
        std::string a = args.next();
        if (a == "--help" || a == "-h") {
            std::printf(
                "usage: zelvik-cli render [OPTIONS] FILE -o OUT.wav\n"
                "Renders the song once through (both chips for a Turbo Sound pair) into a WAV file.\n\n"
                "  -o, --output OUT.wav  the file to write\n"
                "  --loops N             passes through the song (default 1)\n"
                "  --seconds S           render S seconds, looping the song as needed\n%s%s",
                EmulatorOptions::help(), FlagAnswers::help());
            return 0;
        }
        if (a == "-o" || a == "--output")
            out = args.next(a);
        else if (a == "--loops")
            loops = static_cast<int>(args.number(a, 1, 1000));
        else if (a == "--seconds")
            seconds = args.decimal(a, 0, 36000);
        else if (!emu.take(a, args) && !answers.take(a, args))
            fileArgument(a, file);
    }
    if (file.empty())
        throw UsageError("no file given (see --help)");
    if (out.empty())
        throw UsageError("no output file given: -o OUT.wav");

    LoadResult r = loadOrThrow(file, answers);

    AYEmulator emulator;
    applyEmulatorOptions(emulator, emu, r.chipFrequency);
    const EmulatorSettings& s = emulator.Settings();

    long long limit; // ticks to render
    if (seconds >= 0) {
        loops = 1000000; // the time decides
        limit = std::llround(seconds * s.Interrupt_Freq / 1000.0);
    } else {
        int longest = SongLength(*r.module);
        if (r.second)
            longest = std::max(longest, SongLength(*r.second));
        limit = static_cast<long long>(longest) * loops + 1;
    }

    SongFrames song(*r.module, r.second.get(), loops);
    FrameSource source = [&song](std::array<RegisterFrame, 2>& frames, std::array<uint32_t, 2>& positions) {
        if (!song.step())
            return 0;
        for (int chip = 1; chip <= song.chips(); ++chip) {
            frames[static_cast<size_t>(chip - 1)] = song.frame(chip);
            positions[static_cast<size_t>(chip - 1)] = PackPosition(song.state(chip));
        }
        return song.chips();
    };

    std::vector<uint8_t> pcm;
    Progress progress("rendering");
    constexpr int chunk = 500;
    for (long long done = 0; done < limit;) {
        int n = static_cast<int>(std::min<long long>(chunk, limit - done));
        std::vector<uint8_t> part = renderTicks(emulator, source, n);
        pcm.insert(pcm.end(), part.begin(), part.end());
        done += n;
        progress.update(static_cast<double>(done) / static_cast<double>(limit));
        if (part.size() < static_cast<size_t>(n) * emulator.SamplesPerTick() * emulator.FrameBytes() / 2)
            break; // the song ended (a short chunk)
    }
    progress.finish();

    auto wav = encodeWav(pcm, static_cast<uint32_t>(s.SampleRate), s.NumberOfChannels, s.SampleBit);
    std::string error
        = WriteFileAtomically(out, std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()));
    if (!error.empty())
        throw std::runtime_error(error);
    double secs = static_cast<double>(pcm.size()) / emulator.FrameBytes() / s.SampleRate;
    std::printf("Wrote %s (%.1f s)\n", out.c_str(), secs);
    return 0;
}

} // namespace zk::cli
