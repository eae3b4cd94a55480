// Modules built in code, stand-ins for editor windows and the main window,
// and a reference renderer that plays a module straight through the player
// and the emulator (no ring, no threads) for the playback tests.
#pragma once

#include "core/module.h"
#include "core/player.h"
#include "sound/ay_emulator.h"
#include "sound/playback.h"

#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace zk::test {

inline TChannelCell note(uint8_t n, uint8_t sample = 1, uint8_t volume = 0)
{
    TChannelCell c;
    c.Note = n;
    c.Sample = sample;
    c.Volume = volume;
    return c;
}

// A small song that exercises the player: three patterns of different
// lengths, a speed change, a slide, an ornament, an envelope bass and noise.
// Positions 0 1 2 1, loop 1; about 4 s.
inline std::unique_ptr<TModule> makeSong(uint8_t speed = 3, int pitch = 0)
{
    auto m = NewModule();
    m->Speed = speed;
    TSample& lead = m->ensureSample(1);
    lead.Length = 4;
    lead.Loop = 3;
    for (int t = 0; t < 4; ++t) {
        lead.Ticks[t].ToneOn = true;
        lead.Ticks[t].Amplitude = static_cast<uint8_t>(15 - t);
    }
    TSample& bass = m->ensureSample(2);
    bass.Length = 2;
    bass.Loop = 0;
    for (int t = 0; t < 2; ++t) {
        bass.Ticks[t].ToneOn = true;
        bass.Ticks[t].EnvelopeOn = true;
        bass.Ticks[t].Amplitude = 15;
    }
    TSample& drum = m->ensureSample(3);
    drum.Length = 3;
    drum.Loop = 2;
    for (int t = 0; t < 3; ++t) {
        drum.Ticks[t].NoiseOn = true;
        drum.Ticks[t].Amplitude = static_cast<uint8_t>(t == 2 ? 0 : 14 - 4 * t);
        drum.Ticks[t].ExtraOffset = static_cast<int8_t>(t);
    }
    TOrnament& chord = m->ensureOrnament(1);
    chord.Length = 3;
    chord.Steps[0] = 0;
    chord.Steps[1] = 4;
    chord.Steps[2] = 7;

    const int lengths[3] = { 16, 8, 12 };
    for (int p = 0; p < 3; ++p) {
        TPattern& pat = m->ensurePattern(p);
        pat.Length = lengths[p];
        for (int l = 0; l < pat.Length; l += 2) {
            TPatternLine& line = pat.Lines[l];
            line.Channel[0] = note(static_cast<uint8_t>(36 + pitch + (l * 5 + p * 3) % 24));
            if (l % 4 == 0) {
                line.Channel[1] = note(static_cast<uint8_t>(24 + pitch + p), 2);
                line.Channel[1].EnvelopeType = static_cast<uint8_t>(l % 8 == 0 ? 8 : 10);
                line.Envelope = static_cast<uint16_t>(40 + p * 7);
            }
            line.Channel[2] = note(static_cast<uint8_t>(60 + pitch), 3, 12);
            line.Noise = static_cast<uint8_t>(l % 32);
        }
    }
    m->ensurePattern(0).Lines[4].Channel[0].Ornament = 1;
    m->ensurePattern(0).Lines[6].Channel[0].Command = CmdToneSlideDown; // slide down
    m->ensurePattern(0).Lines[6].Channel[0].Delay = 1;
    m->ensurePattern(0).Lines[6].Channel[0].Parameter = 3;
    m->ensurePattern(1).Lines[2].Channel[2].Command = CmdSetSpeed; // speed change
    m->ensurePattern(1).Lines[2].Channel[2].Parameter = static_cast<uint8_t>(speed + 1);
    m->ensurePattern(2).Lines[0].Channel[2].Command = CmdSetSpeed;
    m->ensurePattern(2).Lines[0].Channel[2].Parameter = speed;
    const int order[4] = { 0, 1, 2, 1 };
    for (int i = 0; i < 4; ++i)
        m->Positions.Pattern[i] = order[i];
    m->Positions.Length = 4;
    m->Positions.Loop = 1;
    return m;
}

// A shorter partner song at another speed, for Turbo Sound pairs.
inline std::unique_ptr<TModule> makePartner()
{
    auto m = makeSong(4, 5);
    m->Positions.Pattern[0] = 2;
    m->Positions.Pattern[1] = 0;
    m->Positions.Length = 2;
    m->Positions.Loop = 0;
    return m;
}

class TestWindow : public PlaybackWindow {
public:
    explicit TestWindow(std::unique_ptr<TModule> m)
        : module(std::move(m))
    {
    }
    TModule& Module() override { return *module; }
    int PositionNumber() const override { return position; }
    int PatternNumber() const override { return pattern; }
    int CentreLine() const override { return centreLine; }
    int CursorLine() const override { return cursorLine; }
    PlaybackWindow* TSPartner() override { return partner; }
    bool MoveBetweenPatterns() const override { return moveBetweenPatterns; }

    std::unique_ptr<TModule> module;
    int position = 0, pattern = 0, centreLine = 0, cursorLine = 0;
    PlaybackWindow* partner = nullptr;
    bool moveBetweenPatterns = false;
};

class TestHost : public PlaybackHost {
public:
    int EditorWindowCount() const override { return static_cast<int>(windows.size()); }
    bool EnterKeyHeld() const override { return enterHeld; }
    void DisableControls(bool fromEditor) override
    {
        ++disabled;
        lastFromEditor = fromEditor;
    }
    void RestoreControls() override { ++restored; }
    PlaybackWindow* ActivateNextWindow(PlaybackWindow* current) override
    {
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i] == current)
                return activated = windows[(i + 1) % windows.size()];
        return nullptr;
    }

    std::vector<PlaybackWindow*> windows;
    PlaybackWindow* activated = nullptr;
    bool enterHeld = false;
    int disabled = 0, restored = 0;
    bool lastFromEditor = false;
};

inline void silenceFrame(RegisterFrame& f)
{
    f.AmplitudeA = f.AmplitudeB = f.AmplitudeC = 0;
    f.EnvelopeShapeWritten = false;
}

// Song play of one module or a pair, once through, straight from the player
// into a fresh emulator with default settings. The first `seekTicks` ticks
// are computed silently; the last of them is the first tick heard. A chip
// whose song has ended plays silence; the sound ends when both have.
inline std::vector<uint8_t> referenceSong(const TModule& first, const TModule* second, int seekTicks)
{
    AYEmulator emulator;
    PlayerEngine player;
    std::array<std::unique_ptr<TModule>, 2> mods { CloneModule(first),
        second ? CloneModule(*second) : nullptr };
    const int chips = second ? 2 : 1;
    for (int chip = 1; chip <= chips; ++chip) {
        TModule& m = *mods[chip - 1];
        player.SelectPlayer(&m, chip);
        player.SetDelay(m.Speed);
        player.SetCurrentPosition(0);
        player.ResetPlayer(true);
    }
    std::array<bool, 2> done {};
    auto step = [&] {
        bool all = true;
        for (int chip = 1; chip <= chips; ++chip) {
            player.SelectPlayer(mods[chip - 1].get(), chip);
            if (!done[chip - 1] && player.StepModule() == StepSongLooped)
                done[chip - 1] = true;
            all = all && done[chip - 1];
        }
        return !all;
    };
    for (int t = 0; t < seekTicks; ++t)
        step();
    bool pending = seekTicks > 0;
    FrameSource source = [&](std::array<RegisterFrame, 2>& frames) {
        if (!pending && !step())
            return 0;
        pending = false;
        for (int chip = 1; chip <= chips; ++chip) {
            frames[chip - 1] = player.frame(chip);
            if (done[chip - 1])
                silenceFrame(frames[chip - 1]);
        }
        return chips;
    };
    return renderTicks(emulator, source, INT_MAX);
}

// Pattern play of one module's pattern from line `fromLine`, once.
inline std::vector<uint8_t> referencePattern(const TModule& module, int pattern, int fromLine)
{
    AYEmulator emulator;
    PlayerEngine player;
    auto m = CloneModule(module);
    player.SelectPlayer(m.get(), 1);
    player.SetDelay(m->Speed);
    player.state(1).CurrentPosition = 65535;
    player.SetCurrentPattern(pattern);
    player.ResetPlayer(false);
    bool pending = false;
    if (fromLine > 0) {
        while (!(player.StepLine() == StepNewLine && player.state(1).CurrentLine == fromLine + 1)) { }
        pending = true;
    }
    FrameSource source = [&](std::array<RegisterFrame, 2>& frames) {
        if (!pending && player.StepLine() == StepPatternEnd)
            return 0;
        pending = false;
        frames[0] = player.frame(1);
        return 1;
    };
    return renderTicks(emulator, source, INT_MAX);
}

} // namespace zk::test
