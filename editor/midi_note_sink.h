// MidiNoteSink: an editor that takes notes from the MIDI keyboard. The main
// window hands each note to the sinks of the active editor window that hold
// the keyboard focus.
#pragma once

#include <functional>
#include <utility>

namespace zk {

class MidiNoteSink {
public:
    virtual ~MidiNoteSink() = default;
    // True while the editor's control has the keyboard focus.
    virtual bool midiFocused() const = 0;
    // Tracker notes 0..95.
    virtual void midiNoteOn(int note) = 0;
    virtual void midiNoteOff(int note) = 0;
};

// A sink made of three functions: for editors whose MIDI entry points have
// other names (the sample and ornament pages and their test lines).
class MidiSinkFunctions final : public MidiNoteSink {
public:
    MidiSinkFunctions(
        std::function<bool()> focused, std::function<void(int)> on, std::function<void(int)> off)
        : focused_(std::move(focused))
        , on_(std::move(on))
        , off_(std::move(off))
    {
    }
    bool midiFocused() const override { return focused_(); }
    void midiNoteOn(int note) override { on_(note); }
    void midiNoteOff(int note) override { off_(note); }

private:
    std::function<bool()> focused_;
    std::function<void(int)> on_, off_;
};

// The editor windows' sinks in the order they are served.
enum class MidiSinkSlot { Pattern, Sample, SampleTestLine, Ornament, OrnamentTestLine, Count };

} // namespace zk
