/*
 * Shows the current sample as rows of text with a volume bar and turns keys, clicks, drags and the
 * wheel into edits. A key goes through the note, length and loop, table and digit handlers in
 * turn, and what none of them takes is passed to the test line. Edits to one tick are made on a
 * copy that goes back to the editing layer, while inserting, deleting and pasting replace the
 * whole sample. Rows run over the full sample capacity, but ticks at or past the current length
 * refuse edits until the sample is lengthened. Changes of length or loop are announced by a signal
 * so that the page can follow.
 */
#include "editor/sample_editor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "core/instrument_edit.h"
#include "core/module_edit.h"
#include "core/note_tables.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/key_codes.h"
#include "editor/test_line.h"

namespace zk {

namespace {

constexpr int Prefix = 3; // row number and separator
constexpr int BarStart = SampleRowTextWidth; // volume bar cell 0 (volume 0)
constexpr const char* OffsetClampedText = "The noise/envelope shift holds -16..+15: +16 is stored as +15.";

} // namespace

std::vector<TSampleTick>& TSamples::copyBuffer()
{
    static std::vector<TSampleTick> buffer;
    return buffer;
}

TSamples::TSamples(TMDIChild* owner, TTestLine* testLine, QWidget* parent)
    : InstrumentView(owner, testLine, parent)
{
    // Exactly its rows of characters wide; as tall as asked for where the
    // window has the room, else fewer rows.
    // Asks for its preferred rows, and shows as many as the page's height holds.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setToolTip(QString::fromStdString(sampleColumnHelp(0)));
}

QSize TSamples::sizeHint() const
{
    // Three prefix cells, the tick text, the 16 bar cells for volumes 0 to 15, and two spare
    // pixels.
    return QSize(cell_.width * (Prefix + BarStart + 16) + 2, cell_.height * PreferredRows);
}

QSize TSamples::minimumSizeHint() const
{
    // Fewer preferred rows lower the minimum too: asking for 5 gives a minimum of 5, not
    // FewestRows (8), so the minimum never exceeds the size hint.
    return QSize(sizeHint().width(), cell_.height * std::min(PreferredRows, FewestRows));
}

void TSamples::setVisibleRows(int rows)
{
    // VisibleRows is set at once so that the scroll limits fit the request; when the layout then
    // gives another height, resizeEvent replaces it with the rows that really fit.
    PreferredRows = VisibleRows = std::clamp(rows, 1, MaxSampleLength);
    ensureVisible();
    updateGeometry();
    update();
}

void TSamples::resizeEvent(QResizeEvent*)
{
    // The inner max keeps a zero cell height from dividing by zero, and the clamp leaves at least
    // one row in a very low window. PreferredRows is not touched, so the wish survives a temporary
    // squeeze.
    const int rows = std::clamp(height() / std::max(1, cell_.height), 1, MaxSampleLength);
    if (rows == VisibleRows)
        return;
    VisibleRows = rows;
    ensureVisible();
    update();
}

int TSamples::sampleNumber() const
{
    return owner_->sampleNumber();
}

const TSample* TSamples::sample() const
{
    return owner_->module().sample(sampleNumber());
}

int TSamples::length() const
{
    const TSample* s = sample();
    // An absent sample counts as one tick long, so row 0 can be edited and the edit goes to the
    // editing layer like any other.
    return s ? s->Length : 1;
}

QString TSamples::rowText(int r) const
{
    const NotationSettings n = currentNotation();
    std::string prefix;
    if (n.DecBaseLines) {
        // Two digits either way: row 37 reads "37" in decimal and "25" in hexadecimal.
        const int v = r % 100;
        prefix = { static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10) };
    } else {
        const char* hex = "0123456789ABCDEF";
        prefix = { hex[(r >> 4) & 15], hex[r & 15] };
    }
    prefix += n.DisableSeparators ? ' ' : '|';
    const TSample* s = sample();
    // Rows past the length are read as well, since Ticks has an entry for each row of the
    // capacity; without a sample, a default tick is shown.
    const TSampleTick t = s ? s->Ticks[static_cast<size_t>(r)] : TSampleTick {};
    return notationText(prefix + SampleTickText(t, n.DecBaseNoise, true, true));
}

void TSamples::resetView()
{
    FirstRow = 0;
    CaretRow = 0;
    Selected = false;
    Typed = -1;
    // Goes through setColumn rather than assigning the field, so the tooltip and the help text
    // follow the caret.
    setColumn(0);
    update();
}

void TSamples::setView(int firstRow, int caretRow, int caretColumn)
{
    // VisibleRows is kept between 1 and MaxSampleLength, so the upper limit cannot drop below 0.
    // The first row is a wish: ensureVisible below may shift it to bring the caret into view.
    FirstRow = std::clamp(firstRow, 0, MaxSampleLength - VisibleRows);
    CaretRow = std::clamp(caretRow, 0, MaxSampleLength - 1);
    Selected = false;
    setColumn(std::clamp(caretColumn, 0, SampleLastColumn));
    ensureVisible();
    update();
}

void TSamples::setColumn(int c)
{
    const bool changed = c != CaretColumn;
    CaretColumn = c;
    const QString help = QString::fromStdString(sampleColumnHelp(c));
    // The text is compared too, so a help text that has changed for the same column still gets
    // out; repeating an unchanged one sends no signal.
    if (changed || toolTip() != help) {
        setToolTip(help);
        emit helpChanged(help);
    }
}

void TSamples::ensureVisible()
{
    // Scrolls no further than needed to show the caret. With 24 visible rows from row 0, a caret
    // at row 30 gives 30 - 24 + 1 = 7, so rows 7 to 30 are shown.
    FirstRow = std::clamp(FirstRow, 0, std::max(0, MaxSampleLength - VisibleRows));
    if (CaretRow < FirstRow)
        FirstRow = CaretRow;
    if (CaretRow >= FirstRow + VisibleRows)
        FirstRow = CaretRow - VisibleRows + 1;
}

void TSamples::moveRow(int row, bool extend)
{
    // Callers may pass a row beyond either end, such as row - 1 at the top; the caret then stops
    // at the edge.
    row = std::clamp(row, 0, MaxSampleLength - 1);
    // Must run before CaretRow changes, because it is given the old row as well as the new one.
    select(CaretRow, row, extend);
    CaretRow = row;
    ensureVisible();
    update();
}

template <class F> bool TSamples::editTick(int row, F change)
{
    // Takes the tick by copy, lets `change` alter it and stores it if `change` returns true. A
    // false result therefore means that nothing was stored: the row lies outside the sample or the
    // change did not apply.
    if (row < 0 || row >= length())
        return false;
    const TSample* s = sample();
    TSampleTick t = s ? s->Ticks[static_cast<size_t>(row)] : TSampleTick {};
    if (!change(t))
        return false;
    owner_->editor().SetSampleTick(sampleNumber(), row, t);
    update();
    return true;
}

bool TSamples::setLength(int length)
{
    return owner_->editor().SetSampleLength(sampleNumber(), length);
}

bool TSamples::setLoop(int loop)
{
    return owner_->editor().SetSampleLoop(sampleNumber(), loop);
}

void TSamples::shapeChanged()
{
    emit sampleShapeChanged();
}

void TSamples::replaceWith(const TSample& s)
{
    owner_->editor().ReplaceSample(sampleNumber(), std::make_unique<TSample>(s));
    // Sent with each replacement, as ticks inserted, deleted or pasted may alter the length or the
    // loop.
    emit sampleShapeChanged();
    update();
}

bool TSamples::noteToOffsets(QKeyEvent* e)
{
    // Turns a note key into an offset for the caret's tick: the period of the typed note minus
    // that of the test line's note. False means that the key is no note key and may be tried
    // elsewhere; true means that it is used up, even if no tick changed.
    const int vk = usVirtualKey(*e);
    if (vk <= 0 || vk > 255)
        return false;
    const int v = editorGlobals().NoteKeys[static_cast<size_t>(vk)];
    if (v < 0 || v > 31)
        return false;
    // Key value 0 in octave 4 gives 0 + 12 * 3 = 36, the same as the fallback test note, so the
    // difference is then 0.
    const int note = v + 12 * (testLine_->Octave - 1);
    const TModule* m = &owner_->module();
    const TPattern* test = m->pattern(TestPattern);
    const int testNote = test ? test->Lines[1].Channel[0].Note : 36;
    // Notes beyond the table have no period to look up; the key is swallowed all the same.
    if (note >= NoteCount || testNote >= NoteCount)
        return true;
    const int difference = NotePeriod(m->NoteTable, note) - NotePeriod(m->NoteTable, testNote);
    editTick(CaretRow, [&](TSampleTick& t) { return sampleSetFromPeriods(t, CaretColumn, difference); });
    return true;
}

const std::vector<GridKey<TSamples>>& TSamples::keyTable()
{
    using S = TSamples;
    // Each entry holds the modifiers, a Qt key or a virtual key (0 in the field not used), whether
    // the key must come from the keypad, and the action. The action gets the view and the caret
    // row as it was when the key was pressed.
    constexpr Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                    ctrl = Qt::ControlModifier;
    // These helpers are static so that the table's lambdas can call them without capturing
    // anything.
    static constexpr auto sign = [](S& s, int row, bool plus) {
        s.editTick(row, [&](TSampleTick& t) { return sampleSign(t, s.CaretColumn, plus); });
    };
    static constexpr auto accumulate = [](S& s, int row, bool on) {
        s.editTick(row, [&](TSampleTick& t) { return sampleAccumulation(t, s.CaretColumn, on); });
    };
    static constexpr auto toggle = [](S& s, int row, int mask) {
        s.editTick(row, [&](TSampleTick& t) {
            sampleToggleMask(t, mask);
            return true;
        });
    };
    static constexpr auto column = [](S& s, int c, bool unselect) {
        s.setColumn(c);
        // Plain Left and Right drop the selection; the Ctrl group jumps, Home and End keep it.
        if (unselect)
            s.Selected = false;
        s.update();
    };
    static const std::vector<GridKey<TSamples>> table = {
        // Ctrl: the first or last tick, the column group, copy.
        { ctrl, Qt::Key_PageUp, 0, false, [](S& s, int) { s.moveRow(0, false); } },
        { ctrl, Qt::Key_Home, 0, false, [](S& s, int) { s.moveRow(0, false); } },
        { ctrl, Qt::Key_Up, 0, false, [](S& s, int) { s.moveRow(0, false); } },
        { ctrl, Qt::Key_PageDown, 0, false, [](S& s, int) { s.moveRow(MaxSampleLength - 1, false); } },
        { ctrl, Qt::Key_End, 0, false, [](S& s, int) { s.moveRow(MaxSampleLength - 1, false); } },
        { ctrl, Qt::Key_Down, 0, false, [](S& s, int) { s.moveRow(MaxSampleLength - 1, false); } },
        { ctrl, Qt::Key_Left, 0, false, [](S& s, int) { column(s, sampleGroupLeft(s.CaretColumn), false); } },
        { ctrl, Qt::Key_Right, 0, false,
            [](S& s, int) { column(s, sampleGroupRight(s.CaretColumn), false); } },
        { ctrl, Qt::Key_Insert, 0, false,
            [](S& s, int row) {
                // May be null; the buffer is then filled with default ticks for the selected rows.
                const TSample* sample = s.sample();
                s.copySelection(s.copyBuffer(), row,
                    [&](int r) { return sample ? sample->Ticks[static_cast<size_t>(r)] : TSampleTick {}; });
            } },
        // Shift: selection, paste, accumulation and sign.
        { shift, Qt::Key_Left, 0, false,
            [](S& s, int row) {
                // Left and Right do the same with Shift: the selection becomes the caret's row
                // alone.
                s.Selected = true;
                s.SelFirst = s.SelLast = row;
                s.update();
            } },
        { shift, Qt::Key_Right, 0, false,
            [](S& s, int row) {
                s.Selected = true;
                s.SelFirst = s.SelLast = row;
                s.update();
            } },
        { shift, Qt::Key_Up, 0, false, [](S& s, int row) { s.moveRow(row - 1, true); } },
        { shift, Qt::Key_Down, 0, false, [](S& s, int row) { s.moveRow(row + 1, true); } },
        { shift, Qt::Key_Insert, 0, false,
            [](S& s, int row) {
                // Checked first, so an empty buffer never creates or replaces a sample.
                if (s.copyBuffer().empty())
                    return;
                const TSample* sample = s.sample();
                // The paste is tried on a copy, starting from a default sample if there is none,
                // and the real one is replaced only if it succeeds.
                TSample copy = sample ? *sample : TSample {};
                if (pasteSampleTicks(copy, row, s.copyBuffer()))
                    s.replaceWith(copy);
            } },
        { shift, 0, '6', false, [](S& s, int row) { accumulate(s, row, true); } },
        { shift, 0, VK_OEM_MINUS, false, [](S& s, int row) { accumulate(s, row, false); } },
        { shift, 0, VK_OEM_PLUS, false, [](S& s, int row) { sign(s, row, true); } },
        { shift, Qt::Key_Plus, 0, true, [](S& s, int row) { sign(s, row, true); } },
        // No modifier: caret moves, editing a tick, the test line.
        { none, Qt::Key_Left, 0, false, [](S& s, int) { column(s, sampleColumnLeft(s.CaretColumn), true); } },
        { none, Qt::Key_Right, 0, false,
            [](S& s, int) { column(s, sampleColumnRight(s.CaretColumn), true); } },
        { none, Qt::Key_Up, 0, false, [](S& s, int row) { s.moveRow(row - 1, false); } },
        { none, Qt::Key_Down, 0, false, [](S& s, int row) { s.moveRow(row + 1, false); } },
        { none, Qt::Key_PageUp, 0, false,
            [](S& s, int row) { s.moveRow(row == s.FirstRow ? row - s.VisibleRows : s.FirstRow, false); } },
        { none, Qt::Key_PageDown, 0, false,
            [](S& s, int row) {
                // The first press goes to the last visible row, the next one a page further: with
                // rows 0 to 23 shown, row 5 goes to 23 and then to 47, and from there to 63, where
                // moveRow stops it.
                const int last = s.FirstRow + s.VisibleRows - 1;
                s.moveRow(row == last ? row + s.VisibleRows : last, false);
            } },
        { none, Qt::Key_Home, 0, false, [](S& s, int) { column(s, 0, false); } },
        { none, Qt::Key_End, 0, false, [](S& s, int) { column(s, SampleLastColumn, false); } },
        { none, Qt::Key_Space, 0, false,
            [](S& s, int row) {
                s.editTick(row, [&](TSampleTick& t) { return sampleSpace(t, s.CaretColumn); });
            } },
        { none, Qt::Key_Insert, 0, false,
            [](S& s, int row) {
                const TSample* sample = s.sample();
                TSample copy = sample ? *sample : TSample {};
                if (insertSampleTick(copy, row))
                    s.replaceWith(copy);
            } },
        { none, Qt::Key_Delete, 0, false,
            [](S& s, int row) {
                const TSample* sample = s.sample();
                // Unlike inserting, deleting needs an existing sample and does not create one.
                if (!sample)
                    return;
                TSample copy = *sample;
                if (deleteSampleTick(copy, row))
                    s.replaceWith(copy);
            } },
        { none, Qt::Key_QuoteLeft, 0, false, [](S& s, int) { emit s.testLineFocusRequested(); } },
        { none, 0, 'T', false, [](S& s, int row) { toggle(s, row, 0); } },
        { none, 0, 'N', false, [](S& s, int row) { toggle(s, row, 1); } },
        { none, 0, 'M', false, [](S& s, int row) { toggle(s, row, 2); } },
        { none, Qt::Key_Plus, 0, true, [](S& s, int row) { sign(s, row, true); } },
        { none, 0, VK_OEM_PLUS, false, [](S& s, int row) { sign(s, row, true); } },
        { none, Qt::Key_Minus, 0, true, [](S& s, int row) { sign(s, row, false); } },
        { none, 0, VK_OEM_MINUS, false, [](S& s, int row) { sign(s, row, false); } },
    };
    return table;
}

void TSamples::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers held = heldModifiers(e);
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const int key = e->key();
    if (heldRepeat(e))
        return;
    EditorHost* host = owner_->host();
    // A held Shift leaves the note sounding, as does a host that tests forever.
    if (!(held & Qt::ShiftModifier) && !(host && host->testForever()))
        testLine_->stopNote();
    // Saved before the reset, because typeDigit needs the number typed so far and is the one
    // handler that sets Typed again.
    const int digitTyped = Typed;
    Typed = -1; // any key but a digit ends the number being typed
    const int row = CaretRow;
    const int vk = usVirtualKey(*e);

    if (held == (Qt::ShiftModifier | Qt::ControlModifier) && noteToOffsets(e))
        return;
    if (held == Qt::ShiftModifier && lengthLoopKey(key, row))
        return;
    // The table comes before the digits, so its letters T, N and M are taken first; they do not
    // clash with the hexadecimal digits A to F.
    if (runGridKey(keyTable(), *this, row, held, key, vk, keypad))
        return;
    if (!routeModifiedKey(e, held, MaxSampleLength) && !typeDigit(vk, keypad, digitTyped, row))
        passToTestLine(e);
}

bool TSamples::typeDigit(int vk, bool keypad, int typedBefore, int row)
{
    // Virtual keys equal the characters here: '7' gives 7, 'C' gives 12, other keys -1. True is
    // returned for a key that is used up even without effect, so that it does not sound a note on
    // the test line.
    const int d = (vk >= '0' && vk <= '9') ? vk - '0' : (vk >= 'A' && vk <= 'F') ? vk - 'A' + 10 : -1;
    const int col = CaretColumn;
    const bool digitColumn
        = (col >= 4 && col <= 7) || (col >= 10 && col <= 12) || (col >= 14 && col <= 15) || col == 19;
    if (d < 0 || keypad || !digitColumn)
        return false;
    const bool decimalNoise = liveSettings().DecBaseNoise;
    const bool noiseColumn = col >= 10 && col <= 17;
    if ((d > 9 && noiseColumn && decimalNoise) || row >= length())
        return true; // letters do nothing in decimal noise columns; grey rows take nothing
    const TSample* s = sample();
    const TSampleTick old = s ? s->Ticks[static_cast<size_t>(row)] : TSampleTick {};
    TSampleTick t = old;
    // The number so far goes in, -1 meaning none, and what is left in `typed` afterwards is kept
    // for the next digit.
    int typed = typedBefore;
    bool clamped = false;
    if (sampleDigit(t, col, d, typed, decimalNoise, &clamped)) {
        Typed = typed;
        // Typing the value already there makes no edit, but the number being typed still goes on.
        if (!(t == old))
            owner_->editor().SetSampleTick(sampleNumber(), row, t);
        if (clamped)
            emit helpChanged(OffsetClampedText);
        update();
    }
    return true;
}

void TSamples::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // setColumn is silent while the column stays the same, so the help has to be sent again when
    // the list regains the focus.
    emit helpChanged(QString::fromStdString(sampleColumnHelp(CaretColumn)));
    update();
}

int TSamples::rowAt(int y) const
{
    // During a drag y may lie outside the widget, so rows out of view can be reached: with
    // FirstRow 10 and cells 16 high, y = 40 gives row 12 and y = -40 gives row 8.
    return std::clamp(FirstRow + y / cell_.height, 0, MaxSampleLength - 1);
}

int TSamples::textColumnAt(int x) const
{
    // Counted from the first character after the prefix; the three prefix cells give -3 to -1,
    // which the click handlers take as no column.
    return x / cell_.width - Prefix;
}

void TSamples::rightClick(int row, int c)
{
    ModuleEditor& edit = owner_->editor();
    const int n = sampleNumber();
    if (c >= BarStart && c < BarStart + 16) {
        // The sample is lengthened first, because editTick refuses rows past the end: with length
        // 5, a click on row 7 makes it 8 long and then sets tick 7.
        if (row >= length() && edit.SetSampleLength(n, row + 1))
            emit sampleShapeChanged();
        editTick(row, [&](TSampleTick& t) {
            sampleSetVolume(t, c - BarStart);
            return true;
        });
        return;
    }
    // The toggling columns work on existing ticks only, while a click on one of the two sign
    // columns also lengthens the sample to reach its row.
    const bool toggles = (c >= 0 && c <= 2) || c == 8 || c == 17 || c == 20;
    const bool signs = c == 4 || c == 10;
    if (!toggles && !signs)
        return;
    if (signs && row >= length() && edit.SetSampleLength(n, row + 1))
        emit sampleShapeChanged();
    editTick(row, [&](TSampleTick& t) { return sampleSpace(t, c); });
}

void TSamples::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    const int y = static_cast<int>(e->position().y());
    const int row = rowAt(y);
    const int c = textColumnAt(static_cast<int>(e->position().x()));
    Typed = -1;
    if (e->button() == Qt::LeftButton) {
        CaretRow = row;
        Selected = false;
        // A click where no column stop belongs moves the row but leaves the caret's column.
        if (const int stop = sampleColumnOfClick(c); stop >= 0)
            setColumn(stop);
        update();
        return;
    }
    if (e->button() != Qt::RightButton || e->modifiers() != Qt::NoModifier)
        return;
    // The press acts at once as a click; these fields let the moves that follow turn it into a
    // drag.
    dragStartRow_ = dragRow_ = row;
    dragStartY_ = y;
    dragMoved_ = false;
    if (c >= BarStart && c < BarStart + 16) {
        drag_ = Drag::Volume;
        rightClick(row, c);
    } else if (c >= 0 && c < BarStart) {
        drag_ = Drag::Loop;
        rightClick(row, c);
    }
}

void TSamples::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::RightButton) || drag_ == Drag::None)
        return;
    const int y = static_cast<int>(e->position().y());
    const int row = rowAt(y);
    ModuleEditor& edit = owner_->editor();
    const int n = sampleNumber();
    if (drag_ == Drag::Volume) {
        // One edit for each row entered; moving sideways within a row does not change its volume
        // again.
        if (row == dragRow_)
            return;
        dragRow_ = row;
        // Held to the bar's 16 cells, so a pointer that strays off the bar sets volume 0 or 15.
        const int c = std::clamp(textColumnAt(static_cast<int>(e->position().x())), BarStart, BarStart + 15);
        if (row >= length()) {
            if (edit.SetSampleLength(n, row + 1))
                emit sampleShapeChanged();
            // The row reached past the old end gets its tone switched on before its volume is set
            // below.
            editTick(row, [](TSampleTick& t) {
                t.ToneOn = true;
                return true;
            });
        }
        editTick(row, [&](TSampleTick& t) {
            sampleSetVolume(t, c - BarStart);
            return true;
        });
        return;
    }
    // Less than 7 pixels of vertical travel still counts as a click, so a slightly unsteady hand
    // does not change the loop.
    if (!dragMoved_ && std::abs(y - dragStartY_) < 7)
        return;
    dragMoved_ = true;
    // The start row is exempt because dragRow_ already equals it after the press; without that, a
    // drag that stays within one row would never set a one-row loop.
    if (row == dragRow_ && row != dragStartRow_)
        return;
    applyLoopDrag(row);
}

void TSamples::applyLoopDrag(int row)
{
    ModuleEditor& edit = owner_->editor();
    const int n = sampleNumber();
    dragRow_ = row;
    bool changed = false;
    if (row > dragStartRow_) {
        changed = edit.SetSampleLength(n, row + 1);
    } else if (row < dragStartRow_) {
        changed = edit.SetSampleLength(n, dragStartRow_ + 1);
        // The length goes first, so the loop row already lies inside the sample: dragging up from
        // row 9 to row 4 gives length 10 and loop 4. The call stands left of || so that it runs
        // even when the length has changed.
        changed = edit.SetSampleLoop(n, row) || changed;
    } else {
        changed = edit.SetSampleLength(n, dragStartRow_ + 1);
        changed = edit.SetSampleLoop(n, dragStartRow_) || changed;
    }
    if (changed)
        emit sampleShapeChanged();
    update();
}

void TSamples::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        drag_ = Drag::None;
}

void TSamples::wheelEvent(QWheelEvent* e)
{
    const int steps = e->angleDelta().y() > 0 ? -1 : 1;
    // The wheel scrolls under a resting pointer, so during a loop drag it moves the drag's end
    // from the last row reached rather than from the pointer.
    if (drag_ == Drag::Loop && dragMoved_ && (e->buttons() & Qt::RightButton)) {
        applyLoopDrag(std::clamp(dragRow_ + steps, 0, MaxSampleLength - 1)); // the drag end moves a row
        return;
    }
    // The caret stays on its row and may scroll out of view; the next caret move brings it back.
    FirstRow = std::clamp(FirstRow + steps, 0, std::max(0, MaxSampleLength - VisibleRows));
    update();
}

void TSamples::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TSample* s = sample();
    // Without a sample, the length of 1 and the loop at 0 match what length() reports to the
    // editing code.
    paintItems(p, FirstRow, VisibleRows, MaxSampleLength, s ? s->Length : 1, s ? s->Loop : 0,
        [&](int i, int r, const QColor& bg, const QColor& fg) {
            drawCells(p, cell_, i, 0, rowText(r), bg, fg);
        });
    // The wheel may have left the caret outside the visible rows, hence the range check. With
    // FirstRow 7, a caret on row 30 is drawn in the 24th line, index 23.
    if (hasFocus() && CaretRow >= FirstRow && CaretRow < FirstRow + VisibleRows)
        invertCells(p, cell_, CaretRow - FirstRow, Prefix + CaretColumn, sampleCaretWidth(CaretColumn));
    if (hasFocus())
        drawFocusFrame(p, rect());
}

} // namespace zk
