// Playback control: play modes, chips in use, seeks, restarts and song end;
// see playback.h.
#include "sound/playback.h"

#include <algorithm>
#include <span>

namespace zk {

namespace {

// A position that plays a single pattern without a place in the song.
constexpr int32_t NoPosition = 65535;

// Tells whether a cell's envelope type counts as a shape when RestartPlayingLine decides to sound
// a kept note; 0 and 15 do not.
bool hasShape(uint8_t envelopeType)
{
    return envelopeType >= 1 && envelopeType <= 14;
}

int clampPattern(int n)
{
    return n < 0 ? 0 : (n > MaxPattern ? MaxPattern : n);
}

} // namespace

PositionMarks::PositionMarks()
    : slots_(std::make_unique<std::atomic<uint64_t>[]>(Capacity))
{
}

// Restarts the sample count at 0. The slots keep their old contents, since At reads none while
// written_ is 0. The plain rendered_ means this must not overlap with Rendered.
void PositionMarks::Reset(uint32_t spacing)
{
    // At divides by the spacing, so 0 is raised to 1.
    spacing_.store(spacing > 0 ? spacing : 1, std::memory_order_relaxed);
    written_.store(0, std::memory_order_release);
    rendered_ = 0;
}

// Mark k stands for sample k * spacing and lives in slot k % Capacity. This call covers the
// samples from rendered_ up to, but not including, end. With spacing 452, a first call of 903
// samples writes marks 0 and 1 (samples 0 and 452); mark 2, at 904, waits for the next call.
void PositionMarks::Rendered(size_t samples, std::array<uint32_t, 2> positions)
{
    const uint64_t spacing = spacing_.load(std::memory_order_relaxed);
    const uint64_t end = rendered_ + samples;
    uint64_t mark = written_.load(std::memory_order_relaxed);
    // A short piece may contain no mark; its samples still count towards the next one.
    if (mark * spacing >= end) {
        rendered_ = end;
        return;
    }
    // Both chips share one 64-bit slot, so a reader cannot get one chip's position from one mark
    // and the other's from another.
    const uint64_t packed = positions[0] | uint64_t(positions[1]) << 32;
    for (; mark * spacing < end; ++mark)
        slots_[mark % Capacity].store(packed, std::memory_order_relaxed);
    rendered_ = end;
    // Published after the slots are filled; the release store pairs with the acquire load in At.
    written_.store(mark, std::memory_order_release);
}

PositionMark PositionMarks::At(uint64_t sample) const
{
    const uint64_t written = written_.load(std::memory_order_acquire);
    PositionMark m;
    if (written == 0)
        return m;
    // Limits the mark to those still in the ring. With spacing 452 and two marks written, sample
    // 2000 gives 4 and is brought back to 1, the newest; a sample older than the ring gets the
    // oldest mark held.
    const uint64_t mark = std::clamp<uint64_t>(sample / spacing_.load(std::memory_order_relaxed),
        written > Capacity ? written - Capacity : 0, written - 1);
    const uint64_t packed = slots_[mark % Capacity].load(std::memory_order_relaxed);
    m.Chip[0] = static_cast<uint32_t>(packed);
    m.Chip[1] = static_cast<uint32_t>(packed >> 32);
    return m;
}

Playback::Playback(PlayerEngine& player, AYEmulator& emulator, AudioEngine& wave, PlaybackHost& host)
    : player_(player)
    , emulator_(emulator)
    , wave_(wave)
    , host_(host)
    , driver_(player, *this)
{
    // Comes last, when the members the source callbacks use are all constructed.
    wave_.SetSource(this);
}

Playback::~Playback()
{
    // Playback is stopped before the source is withdrawn, while the driver and marks still exist
    // for the callbacks.
    wave_.StopPlaying();
    wave_.SetSource(nullptr);
}

// ---- What the playback thread runs ------------------------------------------

bool Playback::SongEnds(int)
{
    // With loopingAll_ and a single editor window there is no other song to move to, so this one
    // loops. With more windows the song ends and OnFinalize starts the next.
    return !looping_.load() && !(loopingAll_.load() && host_.EditorWindowCount() == 1);
}

PatternEndAction Playback::PatternEnds(int chip)
{
    // Holding Enter takes precedence over both loop modes, provided the window playing this chip
    // moves between patterns.
    if (windows_[chipIndex(chip)]->MoveBetweenPatterns() && host_.EnterKeyHeld())
        return PatternEndAction::NextPosition;
    if (looping_.load() || loopingAll_.load())
        return PatternEndAction::Repeat;
    return PatternEndAction::Finish;
}

void Playback::ProduceFrame(int chip)
{
    driver_.ProduceFrame(chip);
}

int Playback::FillBuffer(uint8_t* data, int samples)
{
    OutputBuffer out { data, static_cast<size_t>(samples), 0 };
    // The channels are heard only during this buffer: the emulator may render
    // elsewhere between buffers.
    SoundTap* const tap = tap_.load();
    emulator_.SetChannelSink(tap);
    // Each rendered stretch is reported to the marks with the positions the driver has at that
    // moment, which ties positions to sample numbers.
    const int rendered = static_cast<int>(RenderDriven(
        emulator_, driver_, out, [this](size_t frames) { marks_.Rendered(frames, driver_.Positions()); }));
    emulator_.SetChannelSink(nullptr);
    if (tap) {
        const EmulatorSettings& s = emulator_.Config().Settings();
        tap->publish(data, rendered, s.SampleBit, s.NumberOfChannels, driver_.Frames());
    }
    return rendered;
}

bool Playback::ReportsPositions() const
{
    const PlayMode m = Mode();
    return m == PlayMode::Song || m == PlayMode::Pattern;
}

void Playback::PositionsAt(uint64_t played, uint32_t& chip1, uint32_t& chip2) const
{
    const PositionMark mark = marks_.At(played);
    chip1 = mark.Chip[0];
    chip2 = mark.Chip[1];
}

void Playback::ResetMarks()
{
    // Takes the spacing from the derived values, so after a settings change it has to run again.
    marks_.Reset(emulator_.Config().Derived().MarkSpacing);
}

// ---- Seeks -------------------------------------------------------------------

void Playback::ResetAll(bool resetChannelState)
{
    driver_.ClearFinished();
    ResetMarks();
    const EmulatorSettings& s = emulator_.Config().Settings();
    // The filter keeps past input changes; without clearing, sound from before the seek would run
    // into the new place.
    if (s.Optimization == OptimizationMode::ForQuality && s.Filtering)
        emulator_.ClearFilter();
    // Counting down leaves chip 1 selected if it has a module. Callers that go on with a
    // particular chip select it again.
    for (int chip = driver_.Chips(); chip >= 1; --chip) {
        TModule* m = driver_.Module(chip);
        if (!m)
            continue;
        player_.SelectPlayer(m, chip);
        player_.ResetPlayer(resetChannelState);
        // The emulator numbers its chips from 0, the player and driver from 1.
        emulator_.ResetChip(chip - 1);
    }
}

void Playback::startSong(TModule& m, int chip)
{
    // Selection comes first, because the calls after it act on the selected player.
    player_.SelectPlayer(&m, chip);
    player_.SetDelay(m.Speed);
    player_.SetCurrentPosition(0);
}

// Reaches a position by stepping the song silently from its start, so that what earlier positions
// set up is in force. Both chips are reset, not just this one, which is why callers follow with
// rollOtherChip. Returns false for a position outside the list.
bool Playback::rollToPosition(TModule& m, int position, int chip)
{
    ResetAll(true);
    startSong(m, chip);
    const ChipPlayerState& st = player_.state(chip);
    // A position past the list is never reached: play from the start then.
    const bool inSong = position >= 0 && position < m.Positions.Length;
    if (inSong && position > 0) {
        for (;;) {
            // Entering a position is reported as StepPatternEnd with CurrentPosition already moved
            // on. The loop also ends when the song wraps, as a position that the song's loop skips
            // would otherwise keep it running forever.
            const int r = player_.StepModule();
            if ((r == StepPatternEnd && st.CurrentPosition == position) || r == StepSongLooped)
                break;
        }
        // The last step has already landed on the target, so it is rendered before the driver
        // steps again. Position 0 takes no steps and needs no such flag.
        driver_.SetRenderFirst(true);
    }
    return inSong;
}

void Playback::rollOtherChip(int chip)
{
    // Brings the second chip to the same moment by tick count, not by position, since the two
    // modules may have different lists and speeds.
    if (driver_.Chips() == 2 && otherWindow(chip))
        RerollToInt(*otherWindow(chip), player_.state(chip).FrameCount, chip == 1 ? 2 : 1);
}

void Playback::RerollToPos(PlaybackWindow& window, int position, int chip)
{
    // Must come first: the tick count it leaves in this chip's state is the target for the other
    // chip.
    rollToPosition(window.Module(), position, chip);
    rollOtherChip(chip);
}

void Playback::RerollToLine(PlaybackWindow& window, int chip)
{
    const bool inSong = rollToPosition(window.Module(), window.PositionNumber(), chip);
    const ChipPlayerState& st = player_.state(chip);
    const int line = window.CentreLine();
    if (inSong && line > 0) {
        // A line beyond the pattern's end stops at the next position's start.
        for (;;) {
            const int r = player_.StepModule();
            if ((r == StepNewLine && st.CurrentLine == line + 1) || r >= StepPatternEnd)
                break;
        }
        driver_.SetRenderFirst(true);
    }
    rollOtherChip(chip);
}

// Does not reset the chip; it relies on the ResetAll made by rollToPosition. Steps go through the
// driver, so the song-end and looping rules apply here as in normal playing.
void Playback::RerollToInt(PlaybackWindow& window, int ticks, int chip)
{
    TModule& m = window.Module();
    startSong(m, chip);
    if (m.Positions.Length == 0) {
        // An empty list gives nothing to step through, so the chip is finished at once.
        driver_.Finish(chip);
        return;
    }
    const ChipPlayerState& st = player_.state(chip);
    // A song shorter than the target tick finishes first, which ends the loop.
    while (st.FrameCount < ticks && !driver_.Finished(chip))
        driver_.StepSong(chip);
}

void Playback::RerollToPatternLine(PlaybackWindow& window, int chip)
{
    player_.SelectPlayer(&window.Module(), chip);
    const ChipPlayerState& st = player_.state(chip);
    const TPattern* pattern = window.Module().pattern(st.CurrentPattern);
    const int length = pattern ? pattern->Length : DefaultPatternLength;
    const int line = window.CursorLine();
    if (line > 0 && line < length) {
        for (;;) {
            const int r = player_.StepLine();
            if ((r == StepNewLine && st.CurrentLine == line + 1) || r == StepPatternEnd)
                break;
        }
        driver_.SetRenderFirst(true);
    }
}

// ---- Commands ----------------------------------------------------------------

void Playback::chooseWindows(PlaybackWindow& window, PlayMode mode, bool withPartner)
{
    windows_ = { &window, nullptr };
    PlaybackWindow* partner = withPartner ? window.TSPartner() : nullptr;
    // A partner with an empty position list or equal to the window itself is left out, and a
    // single chip plays.
    if (partner && partner != &window && partner->Module().Positions.Length > 0)
        windows_[1] = partner;
    // The loops over driver_.Chips() in the callers depend on this selection, so they come after
    // it.
    driver_.Select(mode, &window.Module(), windows_[1] ? &windows_[1]->Module() : nullptr);
}

void Playback::open()
{
    const EmulatorSettings& s = emulator_.Config().Settings();
    AudioConfig c;
    c.SampleRate = s.SampleRate;
    c.SampleBit = s.SampleBit;
    c.NumberOfChannels = s.NumberOfChannels;
    c.BufLen_ms = s.BufLen_ms;
    c.NumberOfBuffers = s.NumberOfBuffers;
    c.WODevice = woDevice_;
    try {
        wave_.OpenAndPlay(c);
    } catch (...) {
        // Callers may have disabled the controls already, so a failed open gives them back before
        // the error goes on.
        host_.RestoreControls();
        throw;
    }
}

bool Playback::prepareSong(PlaybackWindow& window)
{
    // Tested before anything is stopped, so a refused request leaves the current playback running.
    if (window.Module().Positions.Length == 0)
        return false;
    wave_.StopPlaying();
    chooseWindows(window, PlayMode::Song, true);
    host_.DisableControls(false);
    for (int chip = 1; chip <= driver_.Chips(); ++chip)
        startSong(windows_[chipIndex(chip)]->Module(), chip);
    ResetAll(true);
    return true;
}

bool Playback::PlayFromStart(PlaybackWindow& window)
{
    if (!prepareSong(window))
        return false;
    open();
    return true;
}

bool Playback::PlayFromPos(PlaybackWindow& window)
{
    if (!prepareSong(window))
        return false;
    // Seeks from the first chip; the partner is then brought to the same tick.
    RerollToLine(window, 1);
    open();
    return true;
}

bool Playback::PlayPatternFromStart(PlaybackWindow& window)
{
    wave_.StopPlaying();
    chooseWindows(window, PlayMode::Pattern, true);
    // May change the module, so it waits until playback has stopped.
    window.Module().ensurePattern(clampPattern(window.PatternNumber()));
    host_.DisableControls(false);
    // A partner whose pattern is absent plays it as empty lines (silence):
    // the partner's module is not changed by playing.
    for (int chip = 1; chip <= driver_.Chips(); ++chip) {
        PlaybackWindow& w = *windows_[chipIndex(chip)];
        player_.SelectPlayer(&w.Module(), chip);
        player_.SetDelay(w.Module().Speed);
        // 65535 stands for no place in the song, and it reaches the position marks as the position
        // of this chip.
        player_.state(chip).CurrentPosition = NoPosition;
        player_.SetCurrentPattern(clampPattern(w.PatternNumber()));
    }
    ResetAll(false);
    open();
    return true;
}

bool Playback::PlayPattern(PlaybackWindow& window)
{
    // With playback stopped, the restart below takes its path that opens the device instead of
    // pausing and resuming.
    wave_.StopPlaying();
    window.Module().ensurePattern(clampPattern(window.PatternNumber()));
    RestartPlayingPatternLine(window, false);
    return true;
}

void Playback::Stop()
{
    wave_.StopPlaying();
    host_.RestoreControls();
}

void Playback::RestartPlayingPatternLine(PlaybackWindow& window, bool fromEditor)
{
    // Remembered before the pause, as it decides at the end between Resume and open. A song or
    // pattern being played is not interrupted; a single line is replaced.
    const bool playing = wave_.IsPlaying();
    if (playing && Mode() != PlayMode::Line)
        return;
    if (playing)
        wave_.Pause();
    chooseWindows(window, PlayMode::Pattern, false);
    host_.DisableControls(fromEditor);
    TModule& m = window.Module();
    player_.SelectPlayer(&m, 1);
    player_.SetDelay(m.Speed);
    player_.state(1).CurrentPosition = window.PositionNumber();
    // Set before the seek, which takes the pattern length from CurrentPattern.
    player_.SetCurrentPattern(clampPattern(window.PatternNumber()));
    ResetAll(false);
    RerollToPatternLine(window, 1);
    if (playing)
        wave_.Resume();
    else
        open();
}

void Playback::RestartPlayingLine(PlaybackWindow& window, int line)
{
    if (line < -2 || line >= MaxPatternLength)
        return;
    const bool playing = wave_.IsPlaying();
    if (playing && Mode() != PlayMode::Line)
        return;
    if (playing)
        wave_.Pause();
    chooseWindows(window, PlayMode::Line, false);
    TModule& m = window.Module();
    player_.SelectPlayer(&m, 1);
    player_.setTestChannel(TestChannelOfAllocation(emulator_.Config().Settings().StdChannelsAllocation));
    ChipPlayerState& st = player_.state(1);
    // Saved here because ResetAll below resets the player and the chip; both values are written
    // back if a channel uses the envelope.
    const uint16_t envelopeBase = st.EnvelopeBase;
    const uint8_t envelopeShape = player_.frame(1).EnvelopeShape;

    // The channels keep their notes, so a line with only an envelope shape
    // sounds the previous note with the new envelope.
    bool envelope = false;
    auto restore = [&](int channel, const TChannelCell* cell) {
        if (m.ChannelState[static_cast<size_t>(channel)].EnvelopeInUse)
            envelope = true;
        // A cell with no note but a valid shape switches the channel's sound back on, so that the
        // kept note is heard.
        if (cell && cell->Note == NoteEmpty && hasShape(cell->EnvelopeType))
            st.Channels[static_cast<size_t>(channel)].SoundOn = true;
    };
    if (line >= 0) {
        const int patternNumber = clampPattern(window.PatternNumber());
        std::array<uint8_t, 3> notes {};
        for (int c = 0; c < 3; ++c)
            notes[static_cast<size_t>(c)] = st.Channels[static_cast<size_t>(c)].Note;
        ResetAll(false);
        for (int c = 0; c < 3; ++c)
            st.Channels[static_cast<size_t>(c)].Note = notes[static_cast<size_t>(c)];
        const TPattern* pattern = m.pattern(patternNumber);
        for (int c = 0; c < 3; ++c)
            restore(c,
                pattern ? &pattern->Lines[static_cast<size_t>(line)].Channel[static_cast<size_t>(c)]
                        : nullptr);
        player_.SelectPlayer(&m, 1);
        player_.SetCurrentPattern(patternNumber);
        player_.SetCurrentLine(line);
    } else {
        // -1 becomes 0 and -2 becomes 1.
        const int testLine = -line - 1;
        const int tc = player_.testChannel();
        const uint8_t note = st.Channels[static_cast<size_t>(tc)].Note;
        ResetAll(false);
        st.Channels[static_cast<size_t>(tc)].Note = note;
        const TPattern* pattern = m.pattern(TestPattern);
        // The test line keeps its cell in channel 0, whichever channel tc it sounds on.
        restore(tc, pattern ? &pattern->Lines[static_cast<size_t>(testLine)].Channel[0] : nullptr);
        player_.SelectPlayer(&m, 1);
        player_.SetCurrentPattern(TestPattern);
        player_.SetCurrentLine(testLine);
    }
    // Restored before StepLine, so the line's own envelope data, if it has some, comes later and
    // wins.
    if (envelope) {
        st.EnvelopeBase = envelopeBase;
        player_.WriteEnvelopeShape(envelopeShape);
    }
    player_.StepLine();
    // StepLine has already made the frame for this line, so it is rendered before a further step.
    driver_.SetRenderFirst(true);
    if (playing)
        wave_.Resume();
    else
        open();
}

void Playback::RestartPlayingPos(PlaybackWindow& window, int position)
{
    if (!wave_.IsPlaying() || Mode() != PlayMode::Song)
        return;
    // Finds which chip plays this window; 0 means neither, and the request is ignored.
    const int chip = &window == windows_[0] ? 1 : (&window == windows_[1] ? 2 : 0);
    if (chip == 0 || position < 0 || position >= window.Module().Positions.Length)
        return;
    wave_.Pause();
    RerollToPos(window, position, chip);
    wave_.Resume();
}

void Playback::StopAndRestart()
{
    // A paused song is left alone, because the Resume at the end would start it.
    if (!wave_.IsPlaying() || Mode() != PlayMode::Song || wave_.Paused() || !windows_[0])
        return;
    wave_.Pause();
    // The seek goes to the first window's position and centre line, not to the last sample heard.
    RerollToLine(*windows_[0], 1);
    wave_.Resume();
}

bool Playback::OnFinalize()
{
    // Returns false when no end of playback is waiting, so it can be called repeatedly.
    if (!wave_.TakeFinalize())
        return false;
    wave_.CloseDevice();
    // Before the next window starts, as PlayFromStart disables the controls again.
    host_.RestoreControls();
    // A device that failed is not tried again for the next window.
    if (loopingAll_.load() && host_.EditorWindowCount() > 1 && wave_.LastError().empty()) {
        if (PlaybackWindow* next = host_.ActivateNextWindow(windows_[0]))
            PlayFromStart(*next);
    }
    return true;
}

// ---- Looping -----------------------------------------------------------------

void Playback::SetLooping(bool on)
{
    // Stored before the other flag is cleared, so that when switching from one loop mode to the
    // other the playback thread finds no moment with both off, which would end the song. Switching
    // off leaves the other flag as it is.
    looping_.store(on);
    if (on)
        loopingAll_.store(false);
}

void Playback::SetLoopingAll(bool on)
{
    loopingAll_.store(on);
    if (on)
        looping_.store(false);
}

void Playback::ToggleLooping()
{
    SetLooping(!looping_.load());
}

void Playback::ToggleLoopingAll()
{
    SetLoopingAll(!loopingAll_.load());
}

// ---- Emulator settings -------------------------------------------------------

template <class F> void Playback::changeWhilePlaying(F change)
{
    // The settings may be changed directly while nothing renders. Otherwise playback is paused
    // around the change, and a song is taken back to the first window's line under the new
    // settings.
    if (!wave_.IsPlaying() || wave_.Paused()) {
        change();
        return;
    }
    wave_.Pause();
    change();
    // The change may have moved the mark spacing; nothing was rendered since
    // the pause restarted the marks.
    ResetMarks();
    if (Mode() == PlayMode::Song && windows_[0])
        RerollToLine(*windows_[0], 1);
    wave_.Resume();
}

void Playback::ChangeWhilePlaying(const std::function<void()>& change)
{
    // Gives callers outside this file access to the template, whose body they cannot instantiate.
    changeWhilePlaying(change);
}

void Playback::SetChipFreq(int hz)
{
    // Needs the pause because it replaces derived values and filter coefficients that the renderer
    // reads without a lock.
    changeWhilePlaying([&] { emulator_.Config().SetChipFreq(hz); });
}

void Playback::SetIntFreq(int millihertz)
{
    changeWhilePlaying([&] { emulator_.Config().SetIntFreq(millihertz); });
}

void Playback::SetOptimization(OptimizationMode mode)
{
    changeWhilePlaying([&] { emulator_.Config().SetOptimization(mode); });
}

void Playback::SetFilter(bool on, int order)
{
    changeWhilePlaying([&] { emulator_.Config().SetFilter(on, order); });
}

void Playback::ToggleChip()
{
    // No pause is needed for the change itself: the chip type affects the level tables, which are
    // swapped under a mutex. The restart that follows seeks a playing song again.
    emulator_.Config().SetChipType(emulator_.Config().Settings().ChipType == 1 ? 2 : 1);
    StopAndRestart();
}

std::string_view Playback::ToggleChanAlloc()
{
    const std::string_view caption = emulator_.Config().ToggleChannelAllocation();
    StopAndRestart();
    return caption;
}

void Playback::SetChannelAllocation(int index)
{
    emulator_.Config().SetChannelAllocation(index);
    StopAndRestart();
}

void Playback::SetEmulatingChip(int type)
{
    // Without a restart, a playing song carries on and takes up the new levels at the renderer's
    // next tick.
    emulator_.Config().SetChipType(type);
}

} // namespace zk
