// The one driver of the player for everything that plays: it steps one or
// two chips a tick at a time in song, pattern or line play, applies the end
// rules (a chip whose song or pattern ends without looping finishes and
// plays silence) and hands out each tick's frames and positions. Playback
// control runs it on the playback thread; the command-line tool and the
// tests run it offline through RenderDriven.
#pragma once

#include "core/module.h"
#include "core/player.h"
#include "core/register_frame.h"
#include "sound/ay_emulator.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace zk {

enum class PlayMode : int { Song = 0, Pattern = 1, Line = 2 };

enum class PatternEndAction { Finish, Repeat, NextPosition };

// What happens when a chip reaches an end; asked on the thread that steps.
class PlayEndRules {
public:
    virtual ~PlayEndRules() = default;
    // Song play: the chip's (1 or 2) song has just wrapped to its loop
    // position. True finishes the chip.
    virtual bool SongEnds(int chip) = 0;
    // Pattern play: the chip's pattern has ended.
    virtual PatternEndAction PatternEnds(int chip) = 0;
};

// Offline rules: every song plays `passes` (at least 1) times through, a
// pattern once.
class PassRules final : public PlayEndRules {
public:
    explicit PassRules(int passes = 1)
        : passes_(passes < 1 ? 1 : passes)
    {
    }
    bool SongEnds(int chip) override { return ++wraps_[chip == 2 ? 1 : 0] >= passes_; }
    PatternEndAction PatternEnds(int) override { return PatternEndAction::Finish; }

private:
    int passes_;
    std::array<int, 2> wraps_ {};
};

class TickDriver {
public:
    // Both outlive the driver.
    TickDriver(PlayerEngine& player, PlayEndRules& rules);

    // What plays: the mode and each chip's module (`chip2` null: one chip).
    // Changes no player state and clears no flag.
    void Select(PlayMode mode, TModule* chip1, TModule* chip2);
    PlayMode Mode() const { return static_cast<PlayMode>(mode_.load()); } // any thread
    int Chips() const { return chips_; }
    TModule* Module(int chip) const { return modules_[index(chip)]; }

    // Song play from position 0 on the selected chips, as "Play from start"
    // prepares it: SetDelay (Speed) and SetCurrentPosition (0) on each chip,
    // then ResetPlayer (true) from the last chip down to chip 1; the flags
    // are cleared. The emulator is not touched.
    void StartSong();

    // Clears the finished flags and the render-first flag.
    void ClearFinished();
    void Finish(int chip) { finished_[index(chip)].store(true); }
    bool Finished(int chip) const { return finished_[index(chip)].load(); } // any thread
    bool AllFinished() const { return allFinished_.load(); } // any thread

    // Set after a seek: the player already holds the target tick, and the
    // next NextTick hands out its frames without stepping.
    void SetRenderFirst(bool on) { renderFirst_ = on; }
    bool RenderFirst() const { return renderFirst_; }

    // Ends the play after `ticks` ticks have been handed out (negative: no
    // limit); counts from this call.
    void SetTickLimit(int64_t ticks);
    // Channels that sound, bit 0 = A .. bit 2 = C, per chip: the others
    // have their amplitudes set to 0 in every frame handed out (7 = all).
    void SetHeardChannels(int chip, uint8_t channels) { heard_[index(chip)] = channels; }

    // One song tick of `chip`, whose module is selected, with the song-end
    // rule; a finished chip is not stepped. Seeks use it without sound.
    void StepSong(int chip);
    // One chip's tick as playback asks for it: the mode's step and end rule, then the
    // frame (amplitudes 0 and no shape write once the chip has finished,
    // the frame just computed on the tick it finishes).
    void ProduceFrame(int chip);

    // The next tick of every chip in use; false when all have finished
    // (nothing to render; AllFinished is then true). Steps the player under
    // the module data lock (core/module_lock.h).
    bool NextTick();
    std::span<const RegisterFrame> Frames() const
    {
        return std::span<const RegisterFrame>(frames_.data(), static_cast<size_t>(chips_));
    }
    const RegisterFrame& Frame(int chip) const { return frames_[index(chip)]; }
    // Packed positions of the tick handed out last; a finished chip keeps
    // the position where it ended, not the loop its player wrapped to.
    std::array<uint32_t, 2> Positions() const { return { positions_[0], chips_ == 2 ? positions_[1] : 0u }; }
    // Ticks handed out since the last SetTickLimit.
    int64_t Ticks() const { return ticks_; }

private:
    static size_t index(int chip) { return chip == 2 ? 1 : 0; }
    void finishFrame(int chip);
    void takePositions();

    PlayerEngine& player_;
    PlayEndRules& rules_;
    std::atomic<int> mode_ { static_cast<int>(PlayMode::Song) };
    std::array<TModule*, 2> modules_ {};
    int chips_ = 1;
    std::array<std::atomic<bool>, 2> finished_ {};
    std::atomic<bool> allFinished_ { false };
    bool renderFirst_ = false;
    int64_t limit_ = -1;
    int64_t ticks_ = 0;
    std::array<uint8_t, 2> heard_ { 7, 7 };
    std::array<RegisterFrame, 2> frames_ {};
    std::array<uint32_t, 2> positions_ {};
};

// Song play without a window, from the start: `second` (null, or a module
// with an empty position list: one chip) plays on chip 2 of a Turbo Sound
// pair; each chip finishes after `passes` times through its song.
class OfflineSong {
public:
    OfflineSong(TModule& first, TModule* second, int passes);
    OfflineSong(const OfflineSong&) = delete;
    OfflineSong& operator=(const OfflineSong&) = delete;

    TickDriver& Driver() { return driver_; }
    PlayerEngine& Player() { return player_; }

private:
    PlayerEngine player_;
    PassRules rules_;
    TickDriver driver_;
};

// Renders the driver's ticks into `out`: first the rest of a tick the
// previous call could not hold, then tick after tick until `out` is full or
// every chip has finished. Returns the frames written by this call. The
// emulator renders what it is given; reset it first for a fresh start.
// `rendered(frames)` hears, in order, how many frames each tick (or rest of
// one) wrote; while it runs, driver.Positions() are that tick's positions.
template <class Rendered>
size_t RenderDriven(AYEmulator& emulator, TickDriver& driver, OutputBuffer& out, Rendered&& rendered)
{
    const size_t start = out.filled;
    auto renderTick = [&] {
        const size_t before = out.filled;
        const bool complete = emulator.RenderTick(out);
        rendered(out.filled - before);
        return complete;
    };
    if (emulator.TickUnfinished() && !renderTick())
        return out.filled - start;
    while (!out.full() && driver.NextTick()) {
        emulator.BeginTick(driver.Frames());
        if (!renderTick())
            break;
    }
    return out.filled - start;
}

inline size_t RenderDriven(AYEmulator& emulator, TickDriver& driver, OutputBuffer& out)
{
    return RenderDriven(emulator, driver, out, [](size_t) {});
}

} // namespace zk
