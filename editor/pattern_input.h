// Data entry into the pattern editor of one window: notes from the note
// keys and the MIDI keyboard, hexadecimal digits, envelope periods from
// note keys, line insert/delete/clear, the slide calculator, channel
// mute/solo, playing from the cursor while Enter is held and the line
// audition of each edited line while its key is held. Movement keys belong
// to the view; every change of pattern data goes through the editing layer.
#pragma once

#include <QObject>

#include <optional>

#include "core/module_edit.h"
#include "editor/midi_note_sink.h"

class QKeyEvent;

namespace zk {

class TMDIChild;
class TTracks;

class PatternInput final : public QObject, public MidiNoteSink {
    Q_OBJECT
public:
    PatternInput(TMDIChild* window, TTracks* view, ModuleEditor& edit);

    // TracksKeyDown: the keys the view's movement handling left.
    void TracksKeyDown(QKeyEvent* e);
    // TracksKeyUp: the held key's release ends its audition or pattern play.
    void TracksKeyUp(QKeyEvent* e);
    // TracksExit: the view lost the focus.
    void TracksExit();
    // MIDI notes 0..95 while the pattern editor has the focus.
    void TracksMidiNoteOn(int note);
    void TracksMidiNoteOff(int note);
    // MidiNoteSink: the pattern view's focus decides.
    bool midiFocused() const override;
    void midiNoteOn(int note) override { TracksMidiNoteOn(note); }
    void midiNoteOff(int note) override { TracksMidiNoteOff(note); }

    // DoStep: moves the cursor by the edit step after an entry; false when
    // AutoStep is off, the step is 0 or the target lies outside the pattern.
    bool DoStep(int line, bool forward);
    // Mute/solo by the cursor column (Caps Lock, Numpad *).
    void toggleChannelsByColumn();

    // The identity of a key as HeldKey stores it.
    static int keyId(const QKeyEvent& e);

private:
    // The note of a note key's value v; an octave key sets the octave instead.
    std::optional<int> noteOfKeyOrOctave(int v, bool shift, bool ctrl, bool alt);
    void noteEntry(int key, int v, bool shift, bool ctrl, bool alt);
    void envelopeNoteEntry(int key, int v, bool shift, bool ctrl, bool alt);
    void digitEntry(int key, int digit, bool shift);
    // The common start of a note or digit entry: the key held, the pattern
    // prepared, the selection collapsed unless shift extends it; false when
    // the cursor line lies outside the pattern.
    bool beginEntry(int key, bool shift);
    // The common ending of an entry: step, redraw, sound the edited line.
    void finishEntry(int line);
    // Creates the pattern when absent; false when the cursor line lies outside it.
    bool preparePattern();
    void lineOperation(ModuleEditor::LineOp op, bool wholeLine);
    void playFromCursor(bool shift);
    void clearSelectionOrEnvelope();
    void stopEditorPlay();
    int cursorChannel() const;

    TMDIChild* window_;
    TTracks* view_;
    ModuleEditor& edit_;
    int lastMidiNote_ = 0;
};

} // namespace zk
