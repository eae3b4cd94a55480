// The player driver shared by playback and offline rendering; see
// tick_driver.h.
#include "sound/tick_driver.h"

#include "core/module_lock.h"

namespace zk {

namespace {

// Advances the players of one or two chips a tick at a time and keeps for each chip a copy of its
// registers, silenced once the chip has finished. Select comes first, then StartSong or a seek,
// then NextTick until it returns false. The rules object decides whether a loop or pattern end
// finishes a chip, and the finished flags carry that decision to later ticks.
void silence(RegisterFrame& f)
{
    f.AmplitudeA = f.AmplitudeB = f.AmplitudeC = 0;
    f.EnvelopeShapeWritten = false;
}

} // namespace

TickDriver::TickDriver(PlayerEngine& player, PlayEndRules& rules)
    : player_(player)
    , rules_(rules)
{
}

void TickDriver::Select(PlayMode mode, TModule* chip1, TModule* chip2)
{
    mode_.store(static_cast<int>(mode));
    modules_ = { chip1, chip2 };
    chips_ = chip2 ? 2 : 1;
}

void TickDriver::StartSong()
{
    for (int chip = 1; chip <= chips_; ++chip) {
        TModule* m = modules_[index(chip)];
        player_.SelectPlayer(m, chip);
        player_.SetDelay(m->Speed);
        player_.SetCurrentPosition(0);
    }
    // Counting down leaves chip 1 selected at the end.
    for (int chip = chips_; chip >= 1; --chip) {
        player_.SelectPlayer(modules_[index(chip)], chip);
        player_.ResetPlayer(true);
    }
    ClearFinished();
}

void TickDriver::ClearFinished()
{
    for (auto& f : finished_)
        f.store(false);
    allFinished_.store(false);
    // Clears a seek's request too, so the flag has to be set after this call.
    renderFirst_ = false;
}

void TickDriver::SetTickLimit(int64_t ticks)
{
    // A negative limit means none; 0 ends at the first NextTick.
    limit_ = ticks;
    ticks_ = 0;
}

void TickDriver::StepSong(int chip)
{
    const size_t i = index(chip);
    // A finished chip is not stepped again; when SongEnds returns false the loop simply plays on.
    if (!finished_[i].load() && player_.StepModule() == StepSongLooped && rules_.SongEnds(chip))
        finished_[i].store(true);
}

void TickDriver::finishFrame(int chip)
{
    const size_t i = index(chip);
    RegisterFrame& f = frames_[i];
    f = player_.frame(chip);
    if (finished_[i].load())
        silence(f);
    // Bits 0 to 2 keep A, B and C: 5 mutes only B. Only the copy changes, so the player's own
    // frame stays intact.
    const uint8_t heard = heard_[i];
    if (!(heard & 1))
        f.AmplitudeA = 0;
    if (!(heard & 2))
        f.AmplitudeB = 0;
    if (!(heard & 4))
        f.AmplitudeC = 0;
}

void TickDriver::ProduceFrame(int chip)
{
    const size_t i = index(chip);
    if (finished_[i].load()) {
        silence(frames_[i]);
        return;
    }
    switch (Mode()) {
    case PlayMode::Song:
        StepSong(chip);
        break;
    case PlayMode::Pattern:
        if (player_.StepLine() == StepPatternEnd) {
            switch (rules_.PatternEnds(chip)) {
            case PatternEndAction::NextPosition:
                player_.StepToNextPosition();
                break;
            case PatternEndAction::Repeat:
                player_.SetCurrentLine(0);
                player_.StepLine();
                break;
            case PatternEndAction::Finish:
                finished_[i].store(true);
                break;
            }
        }
        break;
    case PlayMode::Line:
        player_.ComputeFrame();
        break;
    }
    finishFrame(chip);
}

void TickDriver::takePositions()
{
    // A finished chip keeps its last position.
    for (int chip = 1; chip <= chips_; ++chip)
        if (!finished_[index(chip)].load())
            positions_[index(chip)] = PackPosition(player_.state(chip));
}

bool TickDriver::NextTick()
{
    // With a limit of 3, three calls succeed and the fourth finishes both chips.
    if (limit_ >= 0 && ticks_ >= limit_) {
        for (auto& f : finished_)
            f.store(true);
        allFinished_.store(true);
        return false;
    }
    // After a seek the player already holds this tick's registers; stepping now would skip it. It
    // still counts towards the limit.
    if (renderFirst_) {
        renderFirst_ = false;
        for (int chip = 1; chip <= chips_; ++chip)
            finishFrame(chip);
    } else {
        if (allFinished_.load())
            return false;
        bool all = true;
        {
            // The window thread edits the module while this plays, each change
            // under this lock; one tick of the player reads it whole.
            const ModuleDataLock lock;
            for (int chip = 1; chip <= chips_; ++chip) {
                player_.SelectPlayer(modules_[index(chip)], chip);
                ProduceFrame(chip);
                if (!finished_[index(chip)].load())
                    all = false;
            }
        }
        // A pair runs until both chips finish; the tick that finishes the last one is not
        // delivered.
        allFinished_.store(all);
        if (all)
            return false;
    }
    takePositions();
    ++ticks_;
    return true;
}

OfflineSong::OfflineSong(TModule& first, TModule* second, int passes)
    : rules_(passes)
    , driver_(player_, rules_)
{
    // A partner without positions is dropped, leaving one chip.
    driver_.Select(PlayMode::Song, &first, second && second->Positions.Length > 0 ? second : nullptr);
    driver_.StartSong();
}

} // namespace zk
