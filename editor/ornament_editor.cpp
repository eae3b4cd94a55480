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

std::vector<int8_t>& TOrnaments::copyBuffer()
{
    static std::vector<int8_t> buffer;
    return buffer;
}

TOrnaments::TOrnaments(TMDIChild* owner, TTestLine* testLine, QWidget* parent)
    : InstrumentView(owner, testLine, parent)
{
}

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

void TOrnaments::setView(int caretStep, int firstStep)
{
    FirstStep = std::clamp(firstStep, 0, LastFirstStep);
    CaretStep = std::clamp(caretStep, 0, MaxOrnamentLength - 1);
    Selected = false;
    moveTo(CaretStep, 1, false);
}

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

bool TOrnaments::setStep(int value)
{
    if (CaretStep >= length())
        return false;
    owner_->editor().SetOrnamentStep(owner_->ornamentNumber(), CaretStep, value);
    update();
    return true;
}

void TOrnaments::replaceWith(const TOrnament& o)
{
    owner_->editor().ReplaceOrnament(owner_->ornamentNumber(), std::make_unique<TOrnament>(o));
    emit ornamentShapeChanged();
    update();
}

void TOrnaments::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier,
               alt = mods & Qt::AltModifier, keypad = mods & Qt::KeypadModifier;
    const int key = e->key();
    if (heldRepeat(e))
        return;
    const int typed = Typed;
    Typed = -1;
    const int vk = usVirtualKey(*e);
    const TOrnament* o = ornament();
    const int value = o ? o->Steps[static_cast<size_t>(CaretStep)] : 0;

    if (shift && ctrl && !alt && vk > 0 && vk < 256) {
        const int v = editorGlobals().NoteKeys[static_cast<size_t>(vk)];
        if (v >= 0 && v <= 31) {
            const int semitone = v + 12 * (testLine_->Octave - 4);
            if (semitone >= -12 && semitone <= 84)
                setStep(semitone + 12);
            return;
        }
    }
    if (ctrl && !shift && !alt) {
        switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_Home:
            FirstStep = 0;
            moveTo(0, 1, false);
            return;
        case Qt::Key_PageDown:
        case Qt::Key_End:
            FirstStep = LastFirstStep;
            moveTo(MaxOrnamentLength - 1, 1, false);
            return;
        case Qt::Key_Insert:
            copySelection(copyBuffer(), CaretStep,
                [&](int s) -> int8_t { return o ? o->Steps[static_cast<size_t>(s)] : 0; });
            return;
        default:
            break;
        }
        sharedCtrlKey(e, MaxOrnamentLength);
        return;
    }
    if (shift && !ctrl && !alt) {
        if (lengthLoopKey(key, CaretStep))
            return;
        switch (key) {
        case Qt::Key_Up:
            moveTo(CaretStep - 1, 1, true);
            return;
        case Qt::Key_Down:
            moveTo(CaretStep + 1, 1, true);
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            return;
        case Qt::Key_Insert: {
            if (copyBuffer().empty())
                return;
            TOrnament copy = o ? *o : TOrnament {};
            if (pasteOrnamentSteps(copy, CaretStep, copyBuffer()))
                replaceWith(copy);
            return;
        }
        default:
            break;
        }
        if (vk == VK_OEM_PLUS) {
            setStep(std::abs(value));
            return;
        }
        passToTestLine(e);
        return;
    }
    if (ctrl || alt) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (key) {
    case Qt::Key_Up:
        moveTo(CaretStep - 1, 1, false);
        return;
    case Qt::Key_Down:
        moveTo(CaretStep + 1, 1, false);
        return;
    case Qt::Key_Left:
        moveTo(CaretStep - Rows, Rows, false);
        return;
    case Qt::Key_Right:
        moveTo(CaretStep + Rows, Rows, false);
        return;
    case Qt::Key_PageUp:
        moveTo(CaretStep - caretRow(), 1, false);
        return;
    case Qt::Key_PageDown:
        moveTo(CaretStep - caretRow() + Rows - 1, 1, false);
        return;
    case Qt::Key_Home:
        moveTo(FirstStep + caretRow(), 1, false);
        return;
    case Qt::Key_End:
        moveTo(FirstStep + (Columns - 1) * Rows + caretRow(), 1, false);
        return;
    case Qt::Key_Space:
        setStep(-value);
        return;
    case Qt::Key_Insert: {
        TOrnament copy = o ? *o : TOrnament {};
        if (insertOrnamentStep(copy, CaretStep))
            replaceWith(copy);
        return;
    }
    case Qt::Key_Delete: {
        if (!o)
            return;
        TOrnament copy = *o;
        if (deleteOrnamentStep(copy, CaretStep))
            replaceWith(copy);
        return;
    }
    case Qt::Key_QuoteLeft:
        emit testLineFocusRequested();
        return;
    default:
        break;
    }
    if ((keypad && key == Qt::Key_Plus) || vk == VK_OEM_PLUS) {
        setStep(std::abs(value));
        return;
    }
    if ((keypad && key == Qt::Key_Minus) || vk == VK_OEM_MINUS) {
        setStep(-std::abs(value));
        return;
    }
    if (vk >= '0' && vk <= '9' && !keypad) {
        if (CaretStep < length()) {
            int t = typed;
            const int v = ornamentDigit(value, vk - '0', t);
            Typed = t;
            if (v != value)
                setStep(v);
        }
        return;
    }
    // A note key: the step becomes its semitone number.
    if (vk > 0 && vk < 256) {
        const int v = editorGlobals().NoteKeys[static_cast<size_t>(vk)];
        if (v >= 0 && v <= 31) {
            setStep(v);
            return;
        }
    }
    passToTestLine(e);
}

void TOrnaments::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    const int w = cellWidth();
    const int x = static_cast<int>(e->position().x()) / cell_.width;
    const int column = x / w, within = x % w;
    const int row = static_cast<int>(e->position().y()) / cell_.height;
    if (column >= Columns || row >= Rows || within < w - 4 || within > w - 2)
        return; // only the sign and the digits
    Typed = -1;
    moveTo(FirstStep + column * Rows + row, 1, false);
    if (e->button() == Qt::RightButton) {
        const TOrnament* o = ornament();
        const int v = o ? o->Steps[static_cast<size_t>(CaretStep)] : 0;
        if (CaretStep < length() && v != 0)
            setStep(-v);
    }
}

void TOrnaments::wheelEvent(QWheelEvent* e)
{
    const int steps = e->angleDelta().y() > 0 ? -1 : 1;
    FirstStep = std::clamp(FirstStep + steps, 0, LastFirstStep);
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
            drawCells(p, cell_, i % Rows, (i / Rows) * w, cellText(step), bg, fg);
        });
    if (hasFocus()) {
        invertCells(p, cell_, caretRow(), caretColumn() * w + w - 4, 3);
        drawFocusFrame(p, rect());
    }
}

} // namespace zk
