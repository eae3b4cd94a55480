// TTestLine: the one-line pattern editor above the sample list and the
// ornament grid. It shows one line of the module's test pattern (line 1 on
// the Samples page, line 0 on the Ornaments page) and plays it as a held
// note while a key is down, on the allocation's test channel, so that every
// change of a sample or ornament is heard at once. Edits go through the
// editing layer; they are not recorded (test lines are saved nowhere).
#pragma once

#include <QWidget>

#include "editor/char_cell_view.h"
#include "editor/text_rows.h"

namespace zk {

class TMDIChild;

class TTestLine final : public CharCellView {
    Q_OBJECT
public:
    // `testLine` 1 (Samples page) or 0 (Ornaments page).
    TTestLine(TMDIChild* owner, int testLine, QWidget* parent);

    int TestLine = 1;
    // Caret columns: 0..3 envelope, 5..6 noise, 8 note, 12 sample, 13
    // envelope type, 14 ornament, 15 volume, 17 command, 18 delay, 19..20 parameter.
    int CaretColumn = 8;
    int Octave = 4;
    int HeldKey = 0; // the key that started the sounding note, 0 none
    int MidiNote = -1;

    // The line's text as drawn.
    QString text() const;
    // A key the sample or ornament editor does not use: a note key plays
    // (or an octave key sets the octave) as on the note column. True when taken.
    bool takeKey(QKeyEvent* e);
    // Its release: the note stops when it is the sounding key.
    void releaseKey(QKeyEvent* e);
    // MIDI input (also SamplesMidiNoteOn / OrnamentsMidiNoteOn).
    void midiNoteOn(int note);
    void midiNoteOff(int note);
    // Stops a sounding test note of this window and forgets the key.
    void stopNote();
    // The sample (1..31) or ornament (1..15) field follows the page's current one.
    void setSample(int n);
    void setOrnament(int n);

signals:
    // A non-zero sample typed on the Samples page's line / ornament on the Ornaments page's.
    void sampleChosen(int n);
    void ornamentChosen(int n);
    // Backquote: back to the page's editor.
    void editorFocusRequested();
    // Ctrl with Numpad + / -: the next / previous sample or ornament.
    void neighbourRequested(int delta);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
    QSize sizeHint() const override;

private:
    void playNote(int key, int note);
    bool typeDigit(int key, int digit);
    void play(int key);
    TPatternLine current() const;
    void store(const TPatternLine& line);

    TMDIChild* owner_;
};

} // namespace zk
