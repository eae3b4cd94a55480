/*
 * Sorts the keys that an instrument editor's own table leaves over, keeps the range selection and
 * picks the colours of the painted items. A leftover key with modifiers enters at routeModifiedKey
 * and ends in a shared command, the test line or the base widget. Selection ends are stored in the
 * order they were made, so readers sort them first. Length and loop edits go through the derived
 * editor's virtual functions, and shapeChanged follows only when one reports a change.
 */
#include "editor/instrument_view.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "core/module.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/test_line.h"

namespace zk {

InstrumentView::InstrumentView(TMDIChild* owner, TTestLine* testLine, QWidget* parent)
    : CharCellView(parent)
    , owner_(owner)
    , testLine_(testLine)
{
}

void InstrumentView::keyReleaseEvent(QKeyEvent* e)
{
    testLine_->releaseKey(e);
}

void InstrumentView::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    // Once the focus is gone the key's release goes to another widget, so a held note would sound
    // on if it weren't stopped here.
    if (testLine_->HeldKey != 0)
        testLine_->stopNote();
    update();
}

bool InstrumentView::heldRepeat(const QKeyEvent* e) const
{
    return e->isAutoRepeat() && testLine_->HeldKey != 0;
}

void InstrumentView::passToTestLine(QKeyEvent* e)
{
    if (!testLine_->takeKey(e))
        QWidget::keyPressEvent(e);
}

Qt::KeyboardModifiers InstrumentView::heldModifiers(const QKeyEvent* e)
{
    return e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

bool InstrumentView::routeModifiedKey(QKeyEvent* e, Qt::KeyboardModifiers held, int count)
{
    // Compared for equality, so Ctrl+Shift matches neither of the first two cases and goes to the
    // widget.
    if (held == Qt::ControlModifier)
        sharedCtrlKey(e, count);
    else if (held == Qt::ShiftModifier)
        passToTestLine(e);
    else if (held != Qt::NoModifier)
        QWidget::keyPressEvent(e);
    else
        return false;
    return true;
}

void InstrumentView::sharedCtrlKey(QKeyEvent* e, int count)
{
    const int key = e->key();
    if (key == Qt::Key_A) {
        selectAll(count);
        return;
    }
    // The pad flag is read from the event itself, since heldModifiers strips it.
    if ((e->modifiers() & Qt::KeypadModifier) && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
        emit neighbourRequested(key == Qt::Key_Plus ? 1 : -1);
        return;
    }
    passToTestLine(e);
}

bool InstrumentView::lengthLoopKey(int key, int caret)
{
    // The caret counts from 0, so ending at caret 7 gives length 8. Both keys count as handled
    // even when nothing changes, such as Home past the length.
    if (key == Qt::Key_End) {
        if (setLength(caret + 1))
            shapeChanged();
    } else if (key == Qt::Key_Home) {
        if (caret < length() && setLoop(caret))
            shapeChanged();
    } else {
        return false;
    }
    update();
    return true;
}

void InstrumentView::select(int from, int to, bool extend)
{
    if (extend) {
        // The anchor is set only when a selection begins; later extending moves move SelLast alone
        // and may cross the anchor.
        if (!Selected) {
            Selected = true;
            SelFirst = from;
        }
        SelLast = to;
    } else {
        Selected = false;
    }
}

void InstrumentView::selectAll(int count)
{
    Selected = true;
    SelFirst = 0;
    SelLast = count - 1;
    update();
}

std::pair<int, int> InstrumentView::selectedRange(int caret) const
{
    if (!Selected)
        return { caret, caret };
    return { std::min(SelFirst, SelLast), std::max(SelFirst, SelLast) };
}

void InstrumentView::paintItems(
    QPainter& p, int first, int count, int limit, int length, int loop, const DrawItem& draw) const
{
    const TrackColors& c = editorGlobals().colors;
    p.fillRect(rect(), c.TrkClBk);
    p.setFont(font());
    // At least 1, so the remainder below never divides by zero.
    const int speed = std::max<int>(1, owner_->module().Speed);
    const bool speedRows = owner_->host() && owner_->host()->highlightSpeed();
    const int a = std::min(SelFirst, SelLast), b = std::max(SelFirst, SelLast);
    for (int i = 0; i < count; ++i) {
        const int item = first + i;
        if (item >= limit)
            break;
        // Later tests override earlier ones. With length 8, loop 4 and speed 3, item 6 gets the
        // loop's text colour on the speed row's background, and selecting it replaces both.
        QColor bg = c.TrkClBk, fg = c.TrkClTxt;
        if (item >= length) {
            fg = greyText();
        } else if (item >= loop) {
            bg = c.TrkClSelBk;
            fg = c.TrkClSelTxt;
        }
        if (speedRows && item < length && item % speed == 0)
            bg = activeCaption();
        if (Selected && item >= a && item <= b) {
            bg = c.TrkClTxt;
            fg = c.TrkClBk;
        }
        draw(i, item, bg, fg);
    }
}

} // namespace zk
