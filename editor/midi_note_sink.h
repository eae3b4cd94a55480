// MidiNoteSink: an editor that takes notes from the MIDI keyboard. The main
// window hands each note to the sinks of the active editor window that hold
// the keyboard focus.
#pragma once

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

// The editor windows' sinks in the order they are served.
enum class MidiSinkSlot { Pattern, Sample, SampleTestLine, Ornament, OrnamentTestLine, Count };

} // namespace zk
