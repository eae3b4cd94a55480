// Drawing and input of the position list grid.
#include "editor/position_list.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "editor/child_window.h"

namespace zk {

// One object shared by all grids, created at the first call. It is handed out by reference, and
// the mouse handlers below overwrite it whole with the current range.
PositionSelection& LastPositionSelection()
{
    static PositionSelection s;
    return s;
}

// White doubles as "no colour": paintEvent passes 0 for cells past the end of the list and
// compares the result with white to choose black or white text.
QColor positionColor(int index)
{
    switch (index) {
    case 1:
        return { 244, 129, 89 };
    case 2:
        return { 99, 211, 107 };
    case 3:
        return { 101, 141, 224 };
    case 4:
        return { 194, 129, 48 };
    case 5:
        return { 183, 98, 185 };
    case 6:
        return { 134, 134, 134 };
    case 7:
        return { 40, 172, 183 };
    default:
        return Qt::white;
    }
}

TPositionGrid::TPositionGrid(TMDIChild* owner, QWidget* parent)
    : QAbstractScrollArea(parent)
    , owner_(owner)
{
    setObjectName("StringGrid1");
    setToolTip("Position list");
    setStatusTip("Position list");
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(16);
    setFont(f);
    // The height is one cell plus scroll bar and frame. The bar is always shown, so the cell row
    // is not covered when the range changes.
    setFixedHeight(CellHeight + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth());
    updateScrollRange();
}

QSize TPositionGrid::sizeHint() const
{
    return { CellWidth * 12, height() };
}

// The bar counts cells, not pixels. With 10 whole cells in view its maximum is Cells - 10, which
// puts the last cell at the right edge. At least one cell counts as visible, however narrow the
// viewport is.
void TPositionGrid::updateScrollRange()
{
    const int visible = std::max(1, viewport()->width() / CellWidth);
    horizontalScrollBar()->setRange(0, std::max(0, Cells - visible));
    horizontalScrollBar()->setPageStep(visible);
    horizontalScrollBar()->setSingleStep(1);
}

void TPositionGrid::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollRange();
}

int TPositionGrid::firstVisible() const
{
    return horizontalScrollBar()->value();
}
// Counts whole cells only, so a cell cut off at the right edge is treated as out of view and gets
// scrolled in when selected.
int TPositionGrid::lastVisible() const
{
    return std::min(Cells - 1, firstVisible() + std::max(1, viewport()->width() / CellWidth) - 1);
}

// During a drag x may lie left or right of the viewport, so the result is clamped to a valid cell.
int TPositionGrid::cellAt(int x) const
{
    return std::clamp(firstVisible() + x / CellWidth, 0, Cells - 1);
}

QString TPositionGrid::cellText(int p) const
{
    const TModule* m = owner_ ? &owner_->module() : nullptr;
    // Past the end of the list there is no pattern number to read, so this test must come before
    // the access to Pattern.
    if (!m || p >= m->Positions.Length)
        return "...";
    QString t = QString::number(m->Positions.Pattern[p]);
    return p == m->Positions.Loop ? "L" + t : t;
}

QFont TPositionGrid::cellFont(const QString& text) const
{
    QFont f = font();
    const int room = CellWidth - 4; // the grid line and a pixel of air each side
    const int wide = QFontMetrics(f).horizontalAdvance(text);
    if (wide <= room || f.pixelSize() <= 0)
        return f;
    // Down to the largest size that fits.
    for (int size = f.pixelSize() * room / wide; size >= 6; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).horizontalAdvance(text) <= room)
            break;
    }
    return f;
}

// Accepts the ends in either order and puts the anchor on the left one, from which a later
// extendTo grows the range. It neither scrolls nor tells the owner.
void TPositionGrid::setSelection(int l, int r)
{
    left_ = std::clamp(std::min(l, r), 0, Cells - 1);
    right_ = std::clamp(std::max(l, r), 0, Cells - 1);
    anchor_ = left_;
    viewport()->update();
}

// The anchor stays fixed, so the range can shrink, grow or flip to its other side: with anchor 5,
// going from 8 to 3 turns 5..8 into 3..5.
void TPositionGrid::extendTo(int p)
{
    p = std::clamp(p, 0, Cells - 1);
    left_ = std::min(anchor_, p);
    right_ = std::max(anchor_, p);
    // Scrolls just far enough: with cells 0 to 9 in view, p = 12 sets the bar to 3 and cell 12
    // becomes the last one visible.
    if (p < firstVisible() || p > lastVisible())
        horizontalScrollBar()->setValue(p < firstVisible() ? p : firstVisible() + p - lastVisible());
    viewport()->update();
}

// Shows and selects a cell without calling the owner back; selectByUser is the variant that
// reports the choice. An index outside the grid is ignored rather than clamped.
void TPositionGrid::SelectPosition2(int p)
{
    if (p < 0 || p >= Cells)
        return;
    if (p < firstVisible())
        horizontalScrollBar()->setValue(p);
    else if (p > lastVisible())
        horizontalScrollBar()->setValue(firstVisible() + p - lastVisible());
    setSelection(p, p);
}

// Expects p to be a valid cell, as cellAt and the clamp in keyPressEvent deliver, because the
// owner receives it unchanged.
void TPositionGrid::selectByUser(int p)
{
    setSelection(p, p);
    if (p < firstVisible() || p > lastVisible())
        SelectPosition2(p);
    if (owner_)
        owner_->SelectPosition(p);
}

void TPositionGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const TModule* m = owner_ ? &owner_->module() : nullptr;
    const int first = firstVisible();
    const QColor highlight = palette().color(QPalette::Highlight);
    for (int i = 0; first + i < Cells && i * CellWidth < viewport()->width(); ++i) {
        const int p = first + i;
        // One pixel at the right and bottom is left out of the fill for the grey grid lines drawn
        // further down.
        const QRect r(i * CellWidth, 0, CellWidth - 1, CellHeight - 1);
        const bool inList = m && p < m->Positions.Length;
        const int colorIndex = inList ? m->Positions.Color[p] : 0;
        const QColor bg = positionColor(colorIndex);
        const bool selected = p >= left_ && p <= right_;
        // The selection is darker than every position colour and framed, so a
        // blue position never reads as selected.
        painter.fillRect(r, selected ? highlight.darker(170) : bg);
        if (selected) {
            painter.setPen(QPen(Qt::black, 2));
            painter.drawRect(r.adjusted(1, 1, -1, -1));
        }
        painter.setPen(selected || bg != QColor(Qt::white) ? Qt::white : Qt::black);
        const QString text = cellText(p);
        painter.setFont(cellFont(text));
        painter.drawText(
            QRect(r.left(), r.top() + 2, r.width(), r.height() - 2), Qt::AlignHCenter | Qt::AlignTop, text);
        painter.setPen(QColor(192, 192, 192));
        painter.drawLine(r.right() + 1, 0, r.right() + 1, CellHeight - 1);
        painter.drawLine(r.left(), CellHeight - 1, r.right() + 1, CellHeight - 1);
        // The mark stands at the left edge of the cell under the mouse and is drawn last so that
        // the fill does not cover it.
        if (dragging_ && p == dropTarget_) {
            painter.setPen(QPen(Qt::black, 2));
            painter.drawLine(r.left() + 1, 0, r.left() + 1, CellHeight - 2);
        }
    }
}

bool TPositionGrid::event(QEvent* e)
{
    // Ctrl+L, Insert and Delete act on the list while it has the focus.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if ((k->key() == Qt::Key_L && mods == Qt::ControlModifier)
            || ((k->key() == Qt::Key_Insert || k->key() == Qt::Key_Delete) && mods == Qt::NoModifier)) {
            // Accepting a ShortcutOverride makes Qt deliver the key as a normal press, so it
            // reaches keyPressEvent instead of triggering a window shortcut.
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void TPositionGrid::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (!owner_)
        return;
    const QString t = e->text();
    // Digits must be handled before endTypedPosition below, or each digit would end the number it
    // belongs to.
    if (t.size() == 1 && t[0].isDigit() && mods == Qt::NoModifier) {
        owner_->StringGrid1KeyPress(t[0].digitValue());
        return;
    }
    // Any other key ends a typed pattern number.
    owner_->endTypedPosition();
    if (e->key() == Qt::Key_QuoteLeft && mods == Qt::NoModifier) {
        owner_->focusTracks();
        return;
    }
    if (e->key() == Qt::Key_L && mods == Qt::ControlModifier) {
        owner_->SetLoopPos(left_);
        return;
    }
    if (e->key() == Qt::Key_Insert || e->key() == Qt::Key_Delete) {
        owner_->positionCommand(e->key() == Qt::Key_Insert);
        return;
    }
    const bool shift = mods & Qt::ShiftModifier && rangeEnabled_;
    // With Shift the range's free end moves (the anchor stays), so it can shrink.
    const int end = left_ == anchor_ ? right_ : left_;
    int p = -1;
    switch (e->key()) {
    // Without Shift the move starts from the matching edge of the range: from 3..6, Left goes to 2
    // and Right to 7.
    case Qt::Key_Left:
        p = (shift ? end : left_) - 1;
        break;
    case Qt::Key_Right:
        p = (shift ? end : right_) + 1;
        break;
    case Qt::Key_Home:
        p = 0;
        break;
    case Qt::Key_End:
        p = Cells - 1;
        break;
    case Qt::Key_PageUp:
        // A page is one cell less than the whole cells in view, for example 9 when 10 fit.
        p = (shift ? end : left_) - (lastVisible() - firstVisible());
        break;
    case Qt::Key_PageDown:
        p = (shift ? end : left_) + (lastVisible() - firstVisible());
        break;
    default:
        break;
    }
    if (p != -1) {
        p = std::clamp(p, 0, Cells - 1);
        if (shift) {
            extendTo(p);
            return;
        }
        selectByUser(p);
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TPositionGrid::mousePressEvent(QMouseEvent* e)
{
    const int p = cellAt(static_cast<int>(e->position().x()));
    pressed_ = true;
    dragArmed_ = false;
    pressedInRange_ = -1;
    pressPos_ = e->position().toPoint();
    if (!owner_)
        return;
    const int length = owner_->module().Positions.Length;
    if (e->button() == Qt::RightButton) {
        // A right click keeps an existing range, wherever it lands; a single selected cell moves
        // to the one clicked. The owner is not told.
        if (left_ == right_)
            setSelection(p, p);
        LastPositionSelection() = { left_, 0, right_, 0 };
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (shift && rangeEnabled_) {
        extendTo(p);
    } else if (p >= left_ && p <= right_ && left_ < right_) {
        pressedInRange_ = p; // a drag moves the range; a plain click selects the cell
    } else {
        selectByUser(p);
    }
    // Checked after the selection has been updated. A drag can start only while the owner reports
    // no playing, with the whole range inside the list and not from cell 0.
    if (!owner_->playsSongOrPattern() && right_ <= length - 1) {
        if (shift)
            LastPositionSelection() = { left_, 0, right_, 0 };
        if (p > 0)
            dragArmed_ = true;
    }
}

void TPositionGrid::mouseMoveEvent(QMouseEvent* e)
{
    if (!pressed_ || !dragArmed_)
        return;
    // Two pixels of movement, such as one right and one down, turn the press into a drag; less
    // still counts as a click.
    if (!dragging_ && (e->position().toPoint() - pressPos_).manhattanLength() >= 2) {
        dragging_ = true;
        LastPositionSelection() = { left_, 0, right_, 0 };
    }
    if (dragging_) {
        const int t = cellAt(static_cast<int>(e->position().x()));
        dropTarget_ = t;
        const auto mods = QApplication::keyboardModifiers();
        // Ctrl takes precedence over Shift when both are held.
        setCursor(mods & Qt::ControlModifier ? Qt::DragCopyCursor
                : mods & Qt::ShiftModifier   ? Qt::UpArrowCursor
                                             : Qt::DragMoveCursor);
        viewport()->update();
    }
}

void TPositionGrid::mouseReleaseEvent(QMouseEvent* e)
{
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        // Forgets the press inside the range, so that the end of a drag does not also select a
        // single cell.
        pressedInRange_ = -1;
        unsetCursor();
        const int t = cellAt(static_cast<int>(e->position().x()));
        dropTarget_ = -1;
        const auto mods = e->modifiers();
        // Cell 0 is refused as a drop target, just as it cannot start a drag.
        if (owner_ && t > 0)
            owner_->StringGrid1DragDrop(
                left_, right_, t, mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
        // Stored after the drop, so it holds the range as it stands once the owner has handled it.
        LastPositionSelection() = { left_, 0, right_, 0 };
        viewport()->update();
        return;
    }
    if (!owner_)
        return;
    if (pressedInRange_ >= 0) {
        selectByUser(pressedInRange_);
        pressedInRange_ = -1;
        return;
    }
    const int length = owner_->module().Positions.Length;
    // Trims a range that reaches past the list. With length 10, 7..14 becomes 7..9 and 12..14
    // becomes 9..9; an empty list gives 0..0. A single cell past the end is left selected.
    if (left_ < right_ && right_ > length - 1) {
        int l = left_;
        const int r = std::max(0, length - 1);
        if (l >= length - 1)
            l = r;
        setSelection(l, r);
        LastPositionSelection() = { left_, 0, right_, 0 };
    }
}

} // namespace zk
