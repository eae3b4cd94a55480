/*
 * Shows one ornament as a scrolling grid and turns keys, clicks and the wheel into caret moves and
 * edits. A key press passes through stages in a fixed order: Ctrl+Shift notes, the length and loop
 * keys, the key table, routed modified keys, typed digits and notes, and at last the test line.
 * Single values are written by setStep, while edits that shift or overwrite several steps change a
 * copy and hand it to replaceWith. Both go through the owner's editing layer. The handlers share
 * FirstStep, CaretStep and Typed, and moveTo keeps the caret within the visible cells.
 */
#include "editor/ornament_editor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

#include "core/instrument_edit.h"
#include "core/module_edit.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/key_codes.h"
#include "editor/test_line.h"

namespace zk {

// One buffer serves the grids of all editor windows, so steps copied in one window can be pasted
// in another.
std::vector<int8_t>& TOrnaments::copyBuffer()
{
    static std::vector<int8_t> buffer;
    return buffer;
}

TOrnaments::TOrnaments(TMDIChild* owner, TTestLine* testLine, QWidget* parent)
    : InstrumentView(owner, testLine, parent)
{
}

// Measured on the text of step 0: "00|+00 " gives 7 characters, "000|+00 " gives 8. The sign and
// digits are found by counting back from this width, so they stay right in both notations.
int TOrnaments::cellWidth() const
{
    return static_cast<int>(cellText(0).size());
}

QSize TOrnaments::sizeHint() const
{
    return QSize(cell_.width * cellWidth() * Columns + 2, cell_.height * Rows);
}

const TOrnament* TOrnaments::ornament() const
{
    return owner_->module().ornament(owner_->ornamentNumber());
}

// A missing ornament counts as one step long, so setStep still accepts an edit of step 0.
int TOrnaments::length() const
{
    const TOrnament* o = ornament();
    return o ? o->Length : 1;
}

QString TOrnaments::cellText(int step) const
{
    const NotationSettings n = currentNotation();
    char number[32];
    // Decimal step numbers take three digits, so that every cell of the grid
    // keeps one width.
    if (n.DecBaseLines)
        std::snprintf(number, sizeof number, "%03d", step);
    else
        std::snprintf(number, sizeof number, "%02X", step);
    const TOrnament* o = ornament();
    const int v = o ? o->Steps[static_cast<size_t>(step)] : 0;
    const bool inLoop = o && step >= o->Loop && step < o->Length;
    char text[64];
    // The sign is printed apart from the magnitude, so zero reads "+00" and negative values keep
    // two digits. With hexadecimal numbers, step 10 holding -5 inside the loop gives "0A]-05 ".
    std::snprintf(
        text, sizeof text, "%s%c%c%02d ", number, inLoop ? ']' : '|', v < 0 ? '-' : '+', v < 0 ? -v : v);
    return QString::fromLatin1(text);
}

void TOrnaments::resetView()
{
    FirstStep = 0;
    CaretStep = 0;
    Selected = false;
    Typed = -1;
    update();
}

// Both values are clamped separately, so the caret may still lie outside the view; moveTo then
// scrolls until it is visible.
void TOrnaments::setView(int caretStep, int firstStep)
{
    FirstStep = std::clamp(firstStep, 0, LastFirstStep);
    CaretStep = std::clamp(caretStep, 0, MaxOrnamentLength - 1);
    Selected = false;
    moveTo(CaretStep, 1, false);
}

// The selection is updated while CaretStep still holds the old position. `unit` must be positive,
// or the scroll loops would not end. Right from step 70 with FirstStep 0 goes to 86, beyond the 80
// visible cells, and one unit of 16 sets FirstStep to 16: the caret stays in row 6. With Down from
// 79 the unit is 1, so the grid moves by a single step.
void TOrnaments::moveTo(int step, int unit, bool extend)
{
    step = std::clamp(step, 0, MaxOrnamentLength - 1);
    select(CaretStep, step, extend);
    CaretStep = step;
    while (CaretStep < FirstStep)
        FirstStep = std::max(0, FirstStep - unit);
    while (CaretStep >= FirstStep + Visible)
        FirstStep = std::min(LastFirstStep, FirstStep + unit);
    update();
}

bool TOrnaments::setLength(int length)
{
    return owner_->editor().SetOrnamentLength(owner_->ornamentNumber(), length);
}

bool TOrnaments::setLoop(int loop)
{
    return owner_->editor().SetOrnamentLoop(owner_->ornamentNumber(), loop);
}

void TOrnaments::shapeChanged()
{
    emit ornamentShapeChanged();
}

// Steps at or past the length are shown but not edited; false tells the caller that nothing was
// written.
bool TOrnaments::setStep(int value)
{
    if (CaretStep >= length())
        return false;
    owner_->editor().SetOrnamentStep(owner_->ornamentNumber(), CaretStep, value);
    update();
    return true;
}

// The signal makes the page read the length and loop again, since a replaced ornament may differ
// in both.
void TOrnaments::replaceWith(const TOrnament& o)
{
    owner_->editor().ReplaceOrnament(owner_->ornamentNumber(), std::make_unique<TOrnament>(o));
    emit ornamentShapeChanged();
    update();
}

int TOrnaments::caretValue() const
{
    const TOrnament* o = ornament();
    return o ? o->Steps[static_cast<size_t>(CaretStep)] : 0;
}

// The table is built once and shared. Its handlers capture nothing and get the grid and its caret
// as arguments.
const std::vector<GridKey<TOrnaments>>& TOrnaments::keyTable()
{
    using O = TOrnaments;
    constexpr Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                    ctrl = Qt::ControlModifier;
    static constexpr auto first = [](O& o, int) {
        o.FirstStep = 0;
        o.moveTo(0, 1, false);
    };
    // "Last" is the end of the grid, step 254, wherever the ornament's own length ends.
    static constexpr auto last = [](O& o, int) {
        o.FirstStep = o.LastFirstStep;
        o.moveTo(MaxOrnamentLength - 1, 1, false);
    };
    // Plus and minus set the sign and keep the magnitude, so pressing one twice changes nothing
    // more; Space is the key that flips it.
    static constexpr auto plus = [](O& o, int) { o.setStep(std::abs(o.caretValue())); };
    static constexpr auto minus = [](O& o, int) { o.setStep(-std::abs(o.caretValue())); };
    // A row names its key either by Qt key or by virtual-key code, with 0 in the other field.
    // Column moves use the caret's row: at step 20 with FirstStep 0 the row is 4, so Page Up goes
    // to 16, Page Down to 31, Home to 4 and End to 68.
    static const std::vector<GridKey<TOrnaments>> table = {
        // Ctrl: the first or last step, copy.
        { ctrl, Qt::Key_PageUp, 0, false, first },
        { ctrl, Qt::Key_Home, 0, false, first },
        { ctrl, Qt::Key_PageDown, 0, false, last },
        { ctrl, Qt::Key_End, 0, false, last },
        { ctrl, Qt::Key_Insert, 0, false,
            [](O& o, int caret) {
                const TOrnament* orn = o.ornament();
                o.copySelection(o.copyBuffer(), caret,
                    [&](int s) -> int8_t { return orn ? orn->Steps[static_cast<size_t>(s)] : 0; });
            } },
        // Shift: selection, paste, a positive step.
        { shift, Qt::Key_Up, 0, false, [](O& o, int caret) { o.moveTo(caret - 1, 1, true); } },
        { shift, Qt::Key_Down, 0, false, [](O& o, int caret) { o.moveTo(caret + 1, 1, true); } },
        { shift, Qt::Key_Left, 0, false, [](O&, int) {} },
        { shift, Qt::Key_Right, 0, false, [](O&, int) {} },
        { shift, Qt::Key_Insert, 0, false,
            [](O& o, int caret) {
                if (o.copyBuffer().empty())
                    return;
                const TOrnament* orn = o.ornament();
                // The paste is made in a copy, and the module is touched only if
                // pasteOrnamentSteps reports success. Without an ornament the copy starts from a
                // default one.
                TOrnament copy = orn ? *orn : TOrnament {};
                if (pasteOrnamentSteps(copy, caret, o.copyBuffer()))
                    o.replaceWith(copy);
            } },
        { shift, 0, VK_OEM_PLUS, false, plus },
        // No modifier: caret moves, editing a step, the test line.
        { none, Qt::Key_Up, 0, false, [](O& o, int caret) { o.moveTo(caret - 1, 1, false); } },
        { none, Qt::Key_Down, 0, false, [](O& o, int caret) { o.moveTo(caret + 1, 1, false); } },
        { none, Qt::Key_Left, 0, false, [](O& o, int caret) { o.moveTo(caret - o.Rows, o.Rows, false); } },
        { none, Qt::Key_Right, 0, false, [](O& o, int caret) { o.moveTo(caret + o.Rows, o.Rows, false); } },
        { none, Qt::Key_PageUp, 0, false, [](O& o, int caret) { o.moveTo(caret - o.caretRow(), 1, false); } },
        { none, Qt::Key_PageDown, 0, false,
            [](O& o, int caret) { o.moveTo(caret - o.caretRow() + o.Rows - 1, 1, false); } },
        { none, Qt::Key_Home, 0, false, [](O& o, int) { o.moveTo(o.FirstStep + o.caretRow(), 1, false); } },
        { none, Qt::Key_End, 0, false,
            [](O& o, int) { o.moveTo(o.FirstStep + (o.Columns - 1) * o.Rows + o.caretRow(), 1, false); } },
        { none, Qt::Key_Space, 0, false, [](O& o, int) { o.setStep(-o.caretValue()); } },
        { none, Qt::Key_Insert, 0, false,
            [](O& o, int caret) {
                const TOrnament* orn = o.ornament();
                TOrnament copy = orn ? *orn : TOrnament {};
                if (insertOrnamentStep(copy, caret))
                    o.replaceWith(copy);
            } },
        { none, Qt::Key_Delete, 0, false,
            [](O& o, int caret) {
                const TOrnament* orn = o.ornament();
                // Unlike insert and paste, delete does not start from a default ornament, as there
                // is no step to remove.
                if (!orn)
                    return;
                TOrnament copy = *orn;
                if (deleteOrnamentStep(copy, caret))
                    o.replaceWith(copy);
            } },
        { none, Qt::Key_QuoteLeft, 0, false, [](O& o, int) { emit o.testLineFocusRequested(); } },
        { none, Qt::Key_Plus, 0, true, plus },
        { none, 0, VK_OEM_PLUS, false, plus },
        { none, Qt::Key_Minus, 0, true, minus },
        { none, 0, VK_OEM_MINUS, false, minus },
    };
    return table;
}

void TOrnaments::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers held = heldModifiers(e);
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const int key = e->key();
    if (heldRepeat(e))
        return;
    // The pending digit entry is taken out and cleared before any handler runs, so a key other
    // than a digit ends the number; only typeStep stores it again. A repeat caught by heldRepeat
    // returns earlier and leaves it alone.
    const int typed = Typed;
    Typed = -1;
    const int vk = usVirtualKey(*e);

    if (held == (Qt::ShiftModifier | Qt::ControlModifier) && vk > 0 && vk < 256) {
        const int v = editorGlobals().NoteKeys[static_cast<size_t>(vk)];
        if (v >= 0 && v <= 31) {
            // The test line's octave shifts the note: at octave 4 key value 0 stores 12, at octave
            // 3 it stores 0. Results outside 0..96 are dropped, but the key is still used up.
            const int semitone = v + 12 * (testLine_->Octave - 4);
            if (semitone >= -12 && semitone <= 84)
                setStep(semitone + 12);
            return;
        }
    }
    if (held == Qt::ShiftModifier && lengthLoopKey(key, CaretStep))
        return;
    if (runGridKey(keyTable(), *this, CaretStep, held, key, vk, keypad))
        return;
    // The test line gets the key only when both of these decline it.
    if (!routeModifiedKey(e, held, MaxOrnamentLength) && !typeStep(vk, keypad, typed))
        passToTestLine(e);
}

// Digits are tried before the note map, so a main-block digit that the map also names is typed as
// a number. A digit or note key counts as used even when the caret is past the length, which keeps
// it from sounding on the test line.
bool TOrnaments::typeStep(int vk, bool keypad, int typedBefore)
{
    const int value = caretValue();
    if (vk >= '0' && vk <= '9' && !keypad) {
        if (CaretStep < length()) {
            int t = typedBefore;
            const int v = ornamentDigit(value, vk - '0', t);
            Typed = t;
            // The entry state is stored even if the value stays the same, but an unchanged value
            // causes no edit.
            if (v != value)
                setStep(v);
        }
        return true;
    }
    // A note key: the step becomes its semitone number.
    if (vk > 0 && vk < 256) {
        const int v = editorGlobals().NoteKeys[static_cast<size_t>(vk)];
        if (v >= 0 && v <= 31) {
            setStep(v);
            return true;
        }
    }
    return false;
}

void TOrnaments::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    const int w = cellWidth();
    const int x = static_cast<int>(e->position().x()) / cell_.width;
    const int column = x / w, within = x % w;
    const int row = static_cast<int>(e->position().y()) / cell_.height;
    // With a width of 7, characters 3 to 5 of a cell react. Character 24 across is column 3,
    // character 3, so a click there hits the sign.
    if (column >= Columns || row >= Rows || within < w - 4 || within > w - 2)
        return; // only the sign and the digits
    Typed = -1;
    moveTo(FirstStep + column * Rows + row, 1, false);
    if (e->button() == Qt::RightButton) {
        const TOrnament* o = ornament();
        // Read after moveTo, so this is the value of the clicked step. Zero is skipped because
        // negating it changes nothing.
        const int v = o ? o->Steps[static_cast<size_t>(CaretStep)] : 0;
        if (CaretStep < length() && v != 0)
            setStep(-v);
    }
}

void TOrnaments::wheelEvent(QWheelEvent* e)
{
    const int steps = e->angleDelta().y() > 0 ? -1 : 1;
    FirstStep = std::clamp(FirstStep + steps, 0, LastFirstStep);
    // The caret is pulled along to the nearest visible step, which keeps caretRow and caretColumn
    // within the grid.
    CaretStep = std::clamp(CaretStep, FirstStep, FirstStep + Visible - 1);
    update();
}

void TOrnaments::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TOrnament* o = ornament();
    const int w = cellWidth();
    paintItems(p, FirstStep, Visible, MaxOrnamentLength, o ? o->Length : 1, o ? o->Loop : 0,
        [&](int i, int step, const QColor& bg, const QColor& fg) {
            // Cells run down the columns: cell 20 is drawn in column 1, row 4.
            drawCells(p, cell_, i % Rows, (i / Rows) * w, cellText(step), bg, fg);
        });
    if (hasFocus()) {
        // Inverts the sign and two digits, so it must follow the drawing of the cells.
        invertCells(p, cell_, caretRow(), caretColumn() * w + w - 4, 3);
        drawFocusFrame(p, rect());
    }
}

} // namespace zk
