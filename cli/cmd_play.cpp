// zelvik-cli play: the song (or one pattern) through the sound card, with the
// position, pattern, line and time of what is being heard on one updating
// terminal line. Ctrl+C stops cleanly.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/emulator_setup.h"
#include "cli/loading.h"
#include "core/player.h"
#include "core/song_time.h"
#include "sound/audio_engine.h"
#include "sound/ay_emulator.h"
#include "sound/playback.h"

namespace zk::cli {

namespace {

// Plays a song or a single pattern and keeps one terminal line up to date until the sound ends or
// a signal arrives. runPlay checks the options and the starting place against the loaded module,
// joins player, emulator, audio engine and windows in a Playback and starts it. After that it only
// polls: the signal handler sets this flag, the Notices listener stores positions and the end
// mark, and the loop reads both, draws the line and winds playback down. An interrupted run
// finishes through Stop, one that has ended through OnFinalize.
volatile std::sig_atomic_t interrupted = 0;

// A signal handler may do little more than set such a flag; stopping the playback and printing are
// left to the main loop.
extern "C" void onInterrupt(int)
{
    interrupted = 1;
}

// The command line's stand-in for an editor window.
class PlayWindow final : public PlaybackWindow {
public:
    explicit PlayWindow(TModule& m)
        : module_(m)
    {
    }
    TModule& Module() override { return module_; }
    int PositionNumber() const override { return position; }
    int PatternNumber() const override { return pattern; }
    // There is no scrolling view here, so the centre line and the cursor line are the same field.
    int CentreLine() const override { return line; }
    int CursorLine() const override { return line; }
    PlaybackWindow* TSPartner() override { return partner; }

    // The starting place, filled in by runPlay before it starts the playback.
    int position = 0, pattern = 0, line = 0;
    // Not owned. For a pair runPlay links the two windows to each other; for a single module it
    // stays null.
    PlaybackWindow* partner = nullptr;

private:
    TModule& module_;
};

class OneWindowHost final : public PlaybackHost {
public:
    int EditorWindowCount() const override { return 1; }
};

// Keeps the latest notices for the main loop.
class Notices final : public AudioListener {
public:
    // The positions are stored before heard is set, so a reader that sees heard as true also finds
    // both positions filled in.
    void umredrawtracks(uint32_t chip1, uint32_t chip2) override
    {
        positions[0].store(chip1);
        positions[1].store(chip2);
        heard.store(true);
    }
    void umplayingoff() override { }
    void umfinalizewo() override { ended.store(true); }
    void deviceFailed(const std::string& text) override
    {
        // A string cannot be stored atomically like the other notices, so this lock guards it, and
        // runPlay takes the same one to copy the text out.
        std::lock_guard lk(m);
        failure = text;
    }

    std::atomic<uint32_t> positions[2] = { 0, 0 };
    std::atomic<bool> heard { false };
    std::atomic<bool> ended { false };
    std::mutex m;
    std::string failure;
};

// "POS" or "POS:LINE".
void parsePlace(const std::string& text, const std::string& option, long long hi, int& first, int& line)
{
    const size_t colon = text.find(':');
    first = static_cast<int>(parseNumber(text.substr(0, colon), option, 0, hi));
    line = colon == std::string::npos ? 0
                                      : static_cast<int>(parseNumber(text.substr(colon + 1), option, 0, 255));
}

std::string chipText(const TModule& m, uint32_t packed)
{
    // The unpacked line is one higher than the line shown: 1 shows as 0 and 9 as 8, and 0 is kept
    // from going negative.
    const UnpackedPosition u = UnpackPosition(packed);
    const int line = u.line > 0 ? u.line - 1 : 0;
    char buf[64];
    // 511 marks a place without a position in the song, so dashes are printed and the song length
    // is left out.
    if (u.position == 511)
        std::snprintf(buf, sizeof buf, "pos --  pat %2d  line %3d", u.pattern, line);
    else
        std::snprintf(buf, sizeof buf, "pos %3d/%d  pat %2d  line %3d", u.position, m.Positions.Length,
            u.pattern, line);
    return buf;
}

// Song time of the line being heard, from the module alone.
int songTicks(const TModule& m, uint32_t packed)
{
    const UnpackedPosition u = UnpackPosition(packed);
    // A position past the end of the song, such as the 511 that chipText shows as dashes, has no
    // song time and must not be looked up.
    if (u.position >= m.Positions.Length)
        return 0;
    // Adds the ticks of all earlier positions to those of the lines already passed in this one.
    // The speed reached by the earlier positions is handed on, since it decides how long these
    // lines last.
    const TicksAndSpeed before = TicksBeforePosition(m, u.position);
    return before.ticks + TicksInPosition(m, u.position, before.speed, u.line > 0 ? u.line - 1 : 0).ticks;
}

const char* playHelp()
{
    return "usage: zelvik-cli play [OPTIONS] FILE\n"
           "Plays the song through the sound card (both chips for a Turbo Sound pair) until it ends;\n"
           "Ctrl+C stops.\n\n"
           "  --loop                loop the song (or the pattern) until stopped\n"
           "  --from POS[:LINE]     start at position POS, line LINE, as the tracker's \"Play\" does\n"
           "  --pattern N[:LINE]    play pattern N once (from line LINE)\n"
           "  --device N            output device by index (default: the system's default device)\n"
           "  --list-devices        list the output devices and exit\n"
           "  --buffer-ms MS        length of one sound buffer, 5..2000 (default 100)\n"
           "  --buffers N           number of sound buffers, 2..10 (default 3)\n";
}

} // namespace

int runPlay(int argc, char** argv)
{
    Args args(argc, argv, 1);
    FlagAnswers answers;
    EmulatorOptions emu;
    std::string file;
    bool loop = false, listDevices = false;
    bool fromGiven = false, patternGiven = false;
    int fromPosition = 0, fromLine = 0, pattern = 0, patternLine = 0;
    // -1 stands for not given: the buffer settings then stay as the emulator has them, and the
    // device number is passed on as it is.
    int device = -1, bufferMs = -1, buffers = -1;
    std::string a;
    while (args.nextOption(a, file)) {
        if (Args::asksHelp(a)) {
            std::printf("%s%s%s", playHelp(), EmulatorOptions::help(), FlagAnswers::help());
            return 0;
        }
        if (a == "--loop") {
            loop = true;
        } else if (a == "--from") {
            parsePlace(args.next(a), a, 255, fromPosition, fromLine);
            fromGiven = true;
        } else if (a == "--pattern") {
            parsePlace(args.next(a), a, MaxPattern, pattern, patternLine);
            patternGiven = true;
        } else if (a == "--device") {
            device = static_cast<int>(args.number(a, -1, 1000));
        } else if (a == "--list-devices") {
            listDevices = true;
        } else if (a == "--buffer-ms") {
            bufferMs = static_cast<int>(args.number(a, 5, 2000));
        } else if (a == "--buffers") {
            buffers = static_cast<int>(args.number(a, 2, 10));
        } else if (!emu.take(a, args) && !answers.take(a, args))
            args.file(a, file);
    }
    // Comes before the check for a file, so the devices can be listed without naming a module.
    if (listDevices) {
        const auto names = AudioDeviceNames();
        if (names.empty())
            std::printf("no output devices listed (the default device may still work)\n");
        for (size_t i = 0; i < names.size(); ++i)
            std::printf("%zu  %s\n", i, names[i].c_str());
        return 0;
    }
    if (file.empty())
        throw UsageError("no file given (see --help)");
    if (fromGiven && patternGiven)
        throw UsageError("--from and --pattern exclude each other");

    // r owns the modules, while module, the windows and the playback only refer to them, so it has
    // to live until the function ends.
    LoadedModule r = loadOrThrow(file, answers);
    TModule& module = *r.module;

    if (patternGiven) {
        const TPattern* p = module.pattern(pattern);
        if (!p)
            throw UsageError(file + ": pattern " + std::to_string(pattern) + " does not exist");
        // Lines count from 0, so a pattern of 64 lines accepts 0 to 63.
        if (patternLine >= p->Length)
            throw UsageError(
                "pattern " + std::to_string(pattern) + " has " + std::to_string(p->Length) + " lines");
    } else {
        // Tested first because fromPosition is 0 by default: an empty song would otherwise be
        // reported as a position beyond the end that the user never asked for.
        if (module.Positions.Length == 0)
            throw FileError(file, "the song has no positions to play");
        if (fromPosition >= module.Positions.Length)
            throw UsageError("position " + std::to_string(fromPosition) + " is beyond the song ("
                + std::to_string(module.Positions.Length) + " positions)");
        const TPattern* p = module.pattern(module.Positions.Pattern[fromPosition]);
        // A position may name a pattern that the module does not hold; its lines are then checked
        // against the default length.
        const int length = p ? p->Length : DefaultPatternLength;
        if (fromLine >= length)
            throw UsageError(
                "position " + std::to_string(fromPosition) + " has " + std::to_string(length) + " lines");
    }

    AYEmulator emulator;
    applyEmulatorOptions(emulator, emu, r.chipFrequency);
    // SetBufferLength takes both values at once, so the one not given is filled in from the
    // current settings: "--buffers 5" alone keeps the length in milliseconds.
    if (bufferMs > 0 || buffers > 0)
        emulator.Config().SetBufferLength(bufferMs > 0 ? bufferMs : emulator.Config().Settings().BufLen_ms,
            buffers > 0 ? buffers : emulator.Config().Settings().NumberOfBuffers);

    PlayWindow first(module);
    std::unique_ptr<PlayWindow> second;
    if (r.second) {
        second = std::make_unique<PlayWindow>(*r.second);
        first.partner = second.get();
        second->partner = &first;
    }

    PlayerEngine player;
    AudioEngine wave;
    Notices notices;
    wave.SetListener(&notices);
    OneWindowHost host;
    // Declared after the player, the emulator, the engine, the host and the windows, so it is
    // destroyed before them.
    Playback playback(player, emulator, wave, host);
    playback.SetDevice(device);
    playback.SetLooping(loop);

    // Cleared before the handlers are set, so that a mark left by an earlier run cannot stop this
    // one at once.
    interrupted = 0;
    auto previousInt = std::signal(SIGINT, onInterrupt);
    auto previousTerm = std::signal(SIGTERM, onInterrupt);
    // Its destructor puts the former handlers back on every way out of the function, exceptions
    // included.
    struct RestoreSignals {
        decltype(previousInt) i, t;
        ~RestoreSignals()
        {
            std::signal(SIGINT, i);
            std::signal(SIGTERM, t);
        }
    } restoreSignals { previousInt, previousTerm };

    try {
        if (patternGiven) {
            // The window must hold the starting place before the play call, because the playback
            // learns it by asking the window.
            first.pattern = pattern;
            first.line = patternLine;
            // Played from the pattern alone: no position to show.
            first.position = 65535;
            if (patternLine == 0)
                playback.PlayPatternFromStart(first);
            else
                playback.PlayPattern(first);
        } else {
            first.position = fromPosition;
            first.line = fromLine;
            if (fromPosition == 0 && fromLine == 0)
                playback.PlayFromStart(first);
            else
                playback.PlayFromPos(first);
        }
    } catch (const EMultiMediaError& e) {
        throw std::runtime_error(std::string("cannot play through the sound device: ") + e.what());
    }

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    const int intFreq = emulator.Config().Settings().Interrupt_Freq;
    const int sampleRate = emulator.Config().Settings().SampleRate;
    // The second entry is null for a single module and is used only when two chips are playing.
    const TModule* modules[2] = { &module, r.second.get() };
    const std::string total = FormatTime(SongLength(module), intFreq);
    std::string shown;
    auto redraw = [&] {
        // Until the first notice arrives the stored positions are just zeros, so nothing is drawn.
        // Output sent to a file or pipe gets no status line at all.
        if (!terminal || !notices.heard.load())
            return;
        std::string text = chipText(module, notices.positions[0].load());
        if (playback.ChipsInUse() == 2)
            text += "  |  " + chipText(*modules[1], notices.positions[1].load());
        // Song time is worked out from the position being heard, so it goes back when the song
        // loops. A pattern alone has no such place, so its samples are turned into ticks: 48000
        // samples at 48000 Hz and a rate of 48828 give 48.
        if (playback.Mode() == PlayMode::Song)
            text
                += "  " + FormatTime(songTicks(module, notices.positions[0].load()), intFreq) + " / " + total;
        else
            text += "  "
                + FormatTime(static_cast<int>(wave.PlayedSamples() * intFreq / 1000 / sampleRate), intFreq);
        if (text != shown) {
            // The return goes to the start of the line and the escape sequence erases what a
            // longer text left behind. Without a newline the text could stay in the buffer, hence
            // the flush.
            std::printf("\r%s\x1b[K", text.c_str());
            std::fflush(stdout);
            shown = text;
        }
    };

    bool stopped = false;
    for (;;) {
        if (interrupted) {
            playback.Stop();
            stopped = true;
            break;
        }
        // The listener only sets the flag; OnFinalize is called from this loop.
        if (notices.ended.load()) {
            playback.OnFinalize();
            break;
        }
        redraw();
        // Gives about 25 looks a second, and is also roughly the longest that Ctrl+C waits to be
        // noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // Leaves the status line, so that later messages do not overwrite it.
    if (terminal && !shown.empty())
        std::printf("\n");
    std::string failure;
    {
        std::lock_guard lk(notices.m);
        failure = notices.failure;
    }
    // Thrown only after the loop has wound the playback down and the terminal is on a fresh line.
    if (!failure.empty())
        throw std::runtime_error("playback ended: " + failure);
    if (stopped && terminal)
        std::printf("stopped\n");
    // Gaps in the sound are reported as advice only; the exit status is still 0.
    if (wave.Underruns() > 0)
        printMessage("",
            "play: the sound card ran dry " + std::to_string(wave.Underruns())
                + " times; try more or longer buffers");
    return 0;
}

} // namespace zk::cli
