// Playback control: turns play commands into a prepared player state and a
// running audio engine. It chooses what plays (song, pattern or one line),
// on how many chips (a Turbo Sound pair plays on two, in step), where it
// starts, and what happens at the end.
//
// Starting anywhere but at the very beginning is a seek: the player is run
// without sound, tick by tick, from the song start to the target, so that
// every slide, envelope and instrument state is what playing there gives.
//
// As it renders, playback marks which tick each output sample belongs to,
// so that the position thread reports the line being heard, not the one
// being rendered.
//
// All commands run on one (window) thread. While sound plays the player
// belongs to the playback thread; commands change it only between
// AudioEngine::Pause and Resume, or before OpenAndPlay.
#pragma once

#include "core/module.h"
#include "core/player.h"
#include "sound/audio_engine.h"
#include "sound/ay_emulator.h"
#include "sound/sound_tap.h"
#include "sound/tick_driver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace zk {

// What playback needs of an editor window. Read on the window thread,
// except MoveBetweenPatterns (playback thread: keep it cheap and safe). A
// playing window must outlive its playback: Stop before destroying it.
class PlaybackWindow {
public:
    virtual ~PlaybackWindow() = default;
    virtual TModule& Module() = 0;
    // Selected position in the position list (0..255; pattern play from the
    // cursor reports it as the playing position).
    virtual int PositionNumber() const = 0;
    // Pattern shown in the pattern editor (0..84).
    virtual int PatternNumber() const = 0;
    // Line at the pattern view's centre, where "Play" starts (0..255).
    virtual int CentreLine() const = 0;
    // Line under the pattern cursor, where "Play pattern" starts (0..255).
    virtual int CursorLine() const = 0;
    // The Turbo Sound partner window, or null.
    virtual PlaybackWindow* TSPartner() = 0;
    // "Move between patterns" is on.
    virtual bool MoveBetweenPatterns() const { return false; }
};

// What playback needs of the frame around the windows.
class PlaybackHost {
public:
    virtual ~PlaybackHost() = default;
    // Editor windows open (playback thread; LoopingAll with one window loops).
    virtual int EditorWindowCount() const = 0;
    // The Enter key is held down (playback thread; pattern play moves on).
    virtual bool EnterKeyHeld() const { return false; }
    // Before sound starts: disable what must not change during playback.
    // `fromEditor` (pattern editor test play) disables only that window's
    // "Move between patterns", "Use last note params" and "Envelope as Note".
    virtual void DisableControls(bool fromEditor) { (void)fromEditor; }
    // Sound ended or failed to start: enable them again.
    virtual void RestoreControls() { }
    // LoopingAll with several windows, when a song has ended by itself:
    // activate the window after `current` and return it (null: none).
    virtual PlaybackWindow* ActivateNextWindow(PlaybackWindow* current)
    {
        (void)current;
        return nullptr;
    }
};

// The positions of both chips when each output sample was rendered, so that
// the position thread can show what the device plays rather than what is
// being rendered. Every MarkSpacing output samples from the last Reset one
// mark is kept: the packed positions (PackPosition, core/player.h) of the
// tick that sample belongs to.
struct PositionMark {
    uint32_t Chip[2] = { 0, 0 };
};

class PositionMarks {
public:
    // Marks kept; the device lags the renderer by at most its ring of
    // buffers, about 100000 marks at the extreme settings.
    static constexpr uint32_t Capacity = 1u << 17;

    PositionMarks();

    // Window thread, with nothing rendering (playback thread held or not
    // running): restarts at sample 0 with a mark every `spacing` samples
    // (0 acts as 1). The marks before are gone.
    void Reset(uint32_t spacing);
    // Playback thread: the next `samples` output samples were rendered for a
    // tick at `positions`. Marks are written before the samples reach the
    // device, so the device never plays a sample whose mark is missing.
    void Rendered(size_t samples, std::array<uint32_t, 2> positions);
    // Any thread: the mark of output sample `sample`, counted from the last
    // Reset. A sample beyond the marks written (the device caught up with
    // the renderer) gives the newest mark, one too old to be kept the oldest
    // kept; all zero before the first mark.
    PositionMark At(uint64_t sample) const;

private:
    std::unique_ptr<std::atomic<uint64_t>[]> slots_; // chip 1 | chip 2 << 32
    std::atomic<uint32_t> spacing_ { 1 };
    std::atomic<uint64_t> written_ { 0 }; // marks written since Reset
    uint64_t rendered_ = 0; // samples since Reset (playback thread)
};

class Playback final : public AudioSource, private PlayEndRules {
public:
    // Registers itself as the engine's source. All three outlive it.
    Playback(PlayerEngine& player, AYEmulator& emulator, AudioEngine& wave, PlaybackHost& host);
    ~Playback() override;

    // Output device index (-1 = default), the setting WODevice.
    void SetDevice(int woDevice) { woDevice_ = woDevice; }
    // Where each filled buffer's picture of the sound goes (null: nowhere).
    // The tap outlives the playback or is cleared while nothing plays.
    void SetTap(SoundTap* tap) { tap_.store(tap); }
    int Device() const { return woDevice_; }

    // Play commands. Each stops any playback first; device errors throw
    // EMultiMediaError after RestoreControls. False when the command cannot
    // apply (empty position list).
    bool PlayFromStart(PlaybackWindow& window); // "Play from start"
    bool PlayFromPos(PlaybackWindow& window); // "Play": from position and centre line
    bool PlayPatternFromStart(PlaybackWindow& window); // "Play pattern from start"
    bool PlayPattern(PlaybackWindow& window); // "Play pattern": from the cursor line
    void Stop(); // "Stop"

    // Pattern play from the cursor line; ignored while a song or pattern
    // plays, replaces a line play without closing the device.
    void RestartPlayingPatternLine(PlaybackWindow& window, bool fromEditor);
    // Sounds one line until stopped: `line` 0..255 of the window's current
    // pattern, or -1 / -2 for test line 0 / 1. Ignored while a song or
    // pattern plays; replaces a line play without closing the device.
    void RestartPlayingLine(PlaybackWindow& window, int line);
    // The user picked position p (0..255) of `window` while a song plays.
    void RestartPlayingPos(PlaybackWindow& window, int position);
    // While a song plays: seek again to the first window's displayed line.
    void StopAndRestart();

    // Handles umfinalizewo on the window thread. When the notice is current
    // (the song ended by itself, not by a command): closes the device,
    // restores the controls and, with LoopingAll and several windows, plays
    // the next window from its start. False for a notice already removed.
    bool OnFinalize();

    // Looping toggles; switching one on switches the other off.
    void ToggleLooping();
    void ToggleLoopingAll();
    void SetLooping(bool on);
    void SetLoopingAll(bool on);
    bool Looping() const { return looping_.load(); }
    bool LoopingAll() const { return loopingAll_.load(); }

    // Emulator settings that act on a running song: pause, change, seek back
    // to the displayed line, resume. In pattern or line play they pause and
    // resume around the change. Values out of range are ignored.
    void SetChipFreq(int hz);
    void SetIntFreq(int millihertz);
    void SetOptimization(OptimizationMode mode);
    void SetFilter(bool on, int order);
    // Runs `change` (a change to the playing modules) with the playback
    // thread held, as the setters above do.
    void ChangeWhilePlaying(const std::function<void()>& change);
    // Chip type and allocation change the levels at once, then the song
    // seeks again (StopAndRestart). Returns the allocation's caption.
    void ToggleChip();
    std::string_view ToggleChanAlloc();
    void SetChannelAllocation(int index);
    // Sets the chip type without restarting (settings being loaded).
    void SetEmulatingChip(int type);

    // Seeks (window thread, engine closed or paused). Each leaves the
    // render-first flag set when it moved the player.
    void ResetAll(bool resetChannelState);
    void RerollToLine(PlaybackWindow& window, int chip);
    void RerollToPos(PlaybackWindow& window, int position, int chip);
    void RerollToInt(PlaybackWindow& window, int ticks, int chip);
    void RerollToPatternLine(PlaybackWindow& window, int chip);

    // One tick of chip 1 or 2, whose module is selected (playback thread).
    void ProduceFrame(int chip);

    PlayMode Mode() const { return driver_.Mode(); }
    int ChipsInUse() const { return driver_.Chips(); }
    // Playing window of chip 1 or 2, or null.
    PlaybackWindow* PlayingWindow(int chip) const { return windows_[chip == 2 ? 1 : 0]; }
    bool ChipFinished(int chip) const { return driver_.Finished(chip); }
    bool RenderFirst() const { return driver_.RenderFirst(); }
    bool IsPlaying() { return wave_.IsPlaying(); }

    // AudioSource.
    int FillBuffer(uint8_t* data, int samples) override;
    bool AllFinished() const override { return driver_.AllFinished(); }
    bool ReportsPositions() const override;
    void PositionsAt(uint64_t played, uint32_t& chip1, uint32_t& chip2) const override;
    void ResetMarks() override;

private:
    // PlayEndRules: the looping switches and "Move between patterns".
    bool SongEnds(int chip) override;
    PatternEndAction PatternEnds(int chip) override;

    void chooseWindows(PlaybackWindow& window, PlayMode mode, bool withPartner);
    // Song play from position 0 on the chosen windows: stops, disables the
    // controls, prepares and resets every chip. False for an empty song.
    bool prepareSong(PlaybackWindow& window);
    void open();
    int chipIndex(int chip) const { return chip == 2 ? 1 : 0; }
    PlaybackWindow* otherWindow(int chip) const { return windows_[chip == 2 ? 0 : 1]; }
    // Chip `chip` plays module m from its first position, at its speed.
    void startSong(TModule& m, int chip);
    // Everything reset, then chip `chip` steps from the song's start to
    // `position`'s start; true when `position` is in the list (else the chip
    // stays at the start).
    bool rollToPosition(TModule& m, int position, int chip);
    // A pair's other chip steps to the tick chip `chip` reached.
    void rollOtherChip(int chip);
    // Runs `change` with the playback thread held, seeking again in song play.
    template <class F> void changeWhilePlaying(F change);

    PlayerEngine& player_;
    AYEmulator& emulator_;
    AudioEngine& wave_;
    PlaybackHost& host_;
    int woDevice_ = -1;

    TickDriver driver_;
    std::array<PlaybackWindow*, 2> windows_ {};
    std::atomic<bool> looping_ { false };
    std::atomic<bool> loopingAll_ { false };
    std::atomic<SoundTap*> tap_ { nullptr };
    PositionMarks marks_;
};

} // namespace zk
