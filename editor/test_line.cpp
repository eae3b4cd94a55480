/*
 * Edits one line of the module's test pattern and sounds it while a key is down. The widget keeps
 * no copy of the line: an edit fetches it with current(), changes that value and hands it to
 * store(), which goes through the editing layer. A key press reaches playNote or typeDigit, and
 * both finish with play(), which restarts the line with the new contents. HeldKey links a press to
 * its release; play() sets it and stopNote() clears it.
 */
#include "editor/test_line.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/module_edit.h"
#include "core/pattern_edit.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/key_codes.h"

namespace zk {

namespace {

constexpr int NoteColumn = 8;
// Columns where the caret may stand. The gaps 4, 7, 11 and 16 are left out, and so are 9 and 10,
// which belong to the note at 8. Both lists must stay in ascending order for nextOf and
// previousOf.
constexpr int Stops[] = { 0, 1, 2, 3, 5, 6, 8, 12, 13, 14, 15, 17, 18, 19, 20 };
constexpr int GroupStarts[] = { 0, 5, 8, 12, 17 };
constexpr int QtKeyFlag = 0x10000;

int keyId(const QKeyEvent& e)
{
    if (const int vk = usVirtualKey(e))
        return vk;
    // The flag keeps a Qt key code from equalling a virtual key code of up to 255, or 0, which
    // means no key in HeldKey.
    return QtKeyFlag | e.key();
}

// Takes the first entry beyond c, so in Stops the caret goes from 8 to 12 and stays at 20.
template <size_t N> int nextOf(const int (&list)[N], int c)
{
    for (int s : list)
        if (s > c)
            return s;
    return list[N - 1];
}
// Keeps the last entry below c. In GroupStarts, column 14 leads to 12, the start of its own group;
// column 0 stays at 0.
template <size_t N> int previousOf(const int (&list)[N], int c)
{
    int r = list[0];
    for (int s : list)
        if (s < c)
            r = s;
    return r;
}

} // namespace

TTestLine::TTestLine(TMDIChild* owner, int testLine, QWidget* parent)
    : CharCellView(parent)
    , TestLine(testLine)
    , owner_(owner)
{
    CaretColumn = testLine == 1 ? 12 : 14;
}

QSize TTestLine::sizeHint() const
{
    return QSize(cell_.width * 21 + 4, cell_.height + 4);
}

// Returns a copy, so changes to it do not reach the module until store(). Without a test pattern
// the result is an empty line.
TPatternLine TTestLine::current() const
{
    const TModule* m = &owner_->module();
    const TPattern* p = m ? m->pattern(TestPattern) : nullptr;
    return p ? p->Lines[static_cast<size_t>(TestLine)] : TPatternLine {};
}

void TTestLine::store(const TPatternLine& line)
{
    owner_->editor().SetTestLine(TestLine, line);
    update();
}

QString TTestLine::text() const
{
    const TModule* m = &owner_->module();
    return notationText(TestLineText(current(), m ? m->NoteTable : 2, currentNotation()));
}

void TTestLine::paintEvent(QPaintEvent*)
{
    const TrackColors& c = editorGlobals().colors;
    QPainter p(this);
    p.fillRect(rect(), c.TrkClBk);
    p.setFont(font());
    drawCells(p, cell_, 0, 0, text(), c.TrkClBk, c.TrkClTxt);
    if (hasFocus()) {
        // The note is three characters wide, so its caret covers columns 8 to 10.
        invertCells(p, cell_, 0, CaretColumn, CaretColumn == NoteColumn ? 3 : 1);
        drawFocusFrame(p, rect());
    }
}

void TTestLine::setSample(int n)
{
    TPatternLine l = current();
    // An unchanged number is not written again, which spares an edit when the page repeats the
    // number just typed here.
    if (l.Channel[0].Sample != n) {
        l.Channel[0].Sample = static_cast<uint8_t>(std::clamp(n, 0, MaxSample));
        store(l);
    }
}

void TTestLine::setOrnament(int n)
{
    TPatternLine l = current();
    if (l.Channel[0].Ornament != n) {
        l.Channel[0].Ornament = static_cast<uint8_t>(std::clamp(n, 0, MaxOrnament));
        store(l);
    }
}

void TTestLine::play(int key)
{
    HeldKey = key;
    update();
    if (EditorHost* h = owner_->host())
        h->RestartPlayingLine(owner_, -1 - TestLine);
}

void TTestLine::playNote(int key, int note)
{
    EditorHost* h = owner_->host();
    // A song or pattern play is never interrupted by a test note.
    if (h && h->isPlayingSongOrPattern())
        return;
    TPatternLine l = current();
    // Must come before the new note is written into l, or the previous one would be lost.
    if (h && l.Channel[0].Note < NoteCount)
        h->setTestNote(l.Channel[0].Note); // a portamento slides from the previous test note
    l.Channel[0].Note = static_cast<uint8_t>(note);
    // When autoEnvelope gives no value, the envelope period already in the line stays.
    if (owner_->autoEnv())
        if (const auto period = autoEnvelope(
                owner_->module().NoteTable, l.Channel[0], owner_->toneRatio(), owner_->envelopeRatio()))
            l.Envelope = static_cast<uint16_t>(std::clamp(*period, 0, 0xFFFF));
    store(l);
    play(key);
}

// True means the key was used up, even if nothing changed; false lets keyPressEvent pass it on.
bool TTestLine::typeDigit(int key, int digit)
{
    const int c = CaretColumn;
    const CellField f = fieldOfColumn(c);
    if (digit < 0 || f == CellField::None || f == CellField::Note)
        return false;
    if (digit > maxDigitOfColumn(c, false))
        return true; // taken, ignored
    if (owner_->host() && owner_->host()->isPlayingSongOrPattern())
        return true;
    TPatternLine l = current();
    setFieldValue(l, c, 0, mergeDigit(fieldValue(l, c, 0), c, digit, false));
    // A new envelope type can alter the matching period, so this follows setFieldValue.
    if (f == CellField::EnvelopeType && owner_->autoEnv())
        if (const auto period = autoEnvelope(
                owner_->module().NoteTable, l.Channel[0], owner_->toneRatio(), owner_->envelopeRatio()))
            l.Envelope = static_cast<uint16_t>(std::clamp(*period, 0, 0xFFFF));
    store(l);
    // The line is stored before the signal goes out, so a page answering with setSample finds the
    // number already there. Zero is not announced.
    if (f == CellField::Sample && TestLine == 1 && l.Channel[0].Sample != 0)
        emit sampleChosen(l.Channel[0].Sample);
    if (f == CellField::Ornament && TestLine == 0 && l.Channel[0].Ornament != 0)
        emit ornamentChosen(l.Channel[0].Ornament);
    play(key);
    return true;
}

bool TTestLine::takeKey(QKeyEvent* e)
{
    const int id = keyId(*e);
    // Reports the key as taken, so that holding it down does not start the note again.
    if (e->isAutoRepeat() || (HeldKey != 0 && id == HeldKey))
        return true; // auto-repeat of the sounding key
    const auto mods = e->modifiers();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier,
               alt = mods & Qt::AltModifier;
    const int vk = usVirtualKey(*e);
    if (vk <= 0 || vk > 255)
        return false;
    const int v = editorGlobals().NoteKeys[static_cast<size_t>(vk)];
    // Values 33 to 40 choose octaves 1 to 8 and play nothing.
    if (v >= 33 && v <= 40) {
        Octave = v - 32;
        return true;
    }
    if (v < 0 || v > 31)
        return false;
    int note = v + 12 * (Octave - 1);
    if (note >= NoteCount)
        return true;
    // The limits keep the shifted note within range: 83 rises to 95 and 12 falls to 0. With Octave
    // 4, value 0 is note 36, Shift makes it 48, and Ctrl with Shift 24.
    if (shift && !ctrl && !alt && note < 84)
        note += 12;
    else if (shift && ctrl && !alt && note > 11)
        note -= 12;
    playNote(id, note);
    return true;
}

void TTestLine::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Left:
        CaretColumn = ctrl ? previousOf(GroupStarts, CaretColumn) : previousOf(Stops, CaretColumn);
        update();
        return;
    case Qt::Key_Right:
        CaretColumn = ctrl ? nextOf(GroupStarts, CaretColumn) : nextOf(Stops, CaretColumn);
        update();
        return;
    case Qt::Key_Home:
        CaretColumn = 0;
        update();
        return;
    case Qt::Key_End:
        CaretColumn = 20;
        update();
        return;
    case Qt::Key_QuoteLeft:
        if (!ctrl) {
            emit editorFocusRequested();
            return;
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (ctrl && keypad) {
            emit neighbourRequested(e->key() == Qt::Key_Plus ? 1 : -1);
            return;
        }
        break;
    default:
        break;
    }
    bool taken = false;
    if (CaretColumn == NoteColumn) {
        taken = takeKey(e);
    } else if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        if (e->isAutoRepeat() || (HeldKey != 0 && keyId(*e) == HeldKey))
            return;
        taken = typeDigit(keyId(*e), digitOfKey(usVirtualKey(*e)));
    }
    if (!taken)
        QWidget::keyPressEvent(e);
}

void TTestLine::releaseKey(QKeyEvent* e)
{
    // Only the key that started the sounding note ends it. If a second key has taken over,
    // releasing the first changes nothing.
    if (e->isAutoRepeat() || HeldKey == 0 || keyId(*e) != HeldKey)
        return;
    stopNote();
}

void TTestLine::keyReleaseEvent(QKeyEvent* e)
{
    releaseKey(e);
}

void TTestLine::stopNote()
{
    HeldKey = 0;
    if (EditorHost* h = owner_->host())
        h->pauseLineAudition(owner_);
}

void TTestLine::midiNoteOn(int note)
{
    if (note < 0 || note >= NoteCount)
        return;
    CaretColumn = NoteColumn;
    MidiNote = note;
    playNote(0, note);
    // No computer key owns a MIDI note, so releasing one that was held before does not cut it off.
    HeldKey = 0;
}

void TTestLine::midiNoteOff(int note)
{
    // Only the latest MIDI note stops the sound: after 40 on and 43 on, 40 off is ignored.
    if (note != MidiNote)
        return;
    MidiNote = -1;
    stopNote();
}

void TTestLine::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    owner_->ShowStat();
    update();
}

void TTestLine::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    // The key's release would go to the widget that has the focus next, so the note is ended here.
    stopNote();
    update();
}

void TTestLine::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    // With cells 8 pixels wide, x = 78 is column 9, which selects the note. A click on a gap
    // leaves the caret where it was.
    const int c = static_cast<int>(e->position().x()) / cell_.width;
    if (c >= 8 && c <= 10)
        CaretColumn = NoteColumn;
    else if (std::find(std::begin(Stops), std::end(Stops), c) != std::end(Stops))
        CaretColumn = c;
    update();
}

} // namespace zk
