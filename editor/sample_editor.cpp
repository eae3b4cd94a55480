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
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setToolTip(QString::fromStdString(sampleColumnHelp(0)));
}

QSize TSamples::sizeHint() const
{
    return QSize(cell_.width * (Prefix + BarStart + 16) + 2, cell_.height * PreferredRows);
}

QSize TSamples::minimumSizeHint() const
{
    return QSize(sizeHint().width(), cell_.height * std::min(PreferredRows, FewestRows));
}

void TSamples::setVisibleRows(int rows)
{
    PreferredRows = VisibleRows = std::clamp(rows, 1, MaxSampleLength);
    ensureVisible();
    updateGeometry();
    update();
}

void TSamples::resizeEvent(QResizeEvent*)
{
    const int rows = std::clamp(height() / std::max(1, cell_.height), 1, PreferredRows);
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
    return s ? s->Length : 1;
}

QString TSamples::rowText(int r) const
{
    const NotationSettings n = currentNotation();
    std::string prefix;
    if (n.DecBaseLines) {
        const int v = r % 100;
        prefix = { static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10) };
    } else {
        const char* hex = "0123456789ABCDEF";
        prefix = { hex[(r >> 4) & 15], hex[r & 15] };
    }
    prefix += n.DisableSeparators ? ' ' : '|';
    const TSample* s = sample();
    const TSampleTick t = s ? s->Ticks[static_cast<size_t>(r)] : TSampleTick {};
    return notationText(prefix + SampleTickText(t, n.DecBaseNoise, true, true));
}

void TSamples::resetView()
{
    FirstRow = 0;
    CaretRow = 0;
    Selected = false;
    Typed = -1;
    setColumn(0);
    update();
}

void TSamples::setView(int firstRow, int caretRow, int caretColumn)
{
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
    if (changed || toolTip() != help) {
        setToolTip(help);
        emit helpChanged(help);
    }
}

void TSamples::ensureVisible()
{
    FirstRow = std::clamp(FirstRow, 0, std::max(0, MaxSampleLength - VisibleRows));
    if (CaretRow < FirstRow)
        FirstRow = CaretRow;
    if (CaretRow >= FirstRow + VisibleRows)
        FirstRow = CaretRow - VisibleRows + 1;
}

void TSamples::moveRow(int row, bool extend)
{
    row = std::clamp(row, 0, MaxSampleLength - 1);
    select(CaretRow, row, extend);
    CaretRow = row;
    ensureVisible();
    update();
}

template <class F> bool TSamples::editTick(int row, F change)
{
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
    emit sampleShapeChanged();
    update();
}

bool TSamples::noteToOffsets(QKeyEvent* e)
{
    const int vk = usVirtualKey(*e);
    if (vk <= 0 || vk > 255)
        return false;
    const int v = editorGlobals().NoteKeys[static_cast<size_t>(vk)];
    if (v < 0 || v > 31)
        return false;
    const int note = v + 12 * (testLine_->Octave - 1);
    const TModule* m = &owner_->module();
    const TPattern* test = m->pattern(TestPattern);
    const int testNote = test ? test->Lines[1].Channel[0].Note : 36;
    if (note >= NoteCount || testNote >= NoteCount)
        return true;
    const int difference = NotePeriod(m->NoteTable, note) - NotePeriod(m->NoteTable, testNote);
    editTick(CaretRow, [&](TSampleTick& t) { return sampleSetFromPeriods(t, CaretColumn, difference); });
    return true;
}

void TSamples::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier,
               alt = mods & Qt::AltModifier, keypad = mods & Qt::KeypadModifier;
    const int key = e->key();
    if (heldRepeat(e))
        return;
    EditorHost* host = owner_->host();
    if (!shift && !(host && host->testForever()))
        testLine_->stopNote();
    const int digitTyped = Typed;
    Typed = -1; // any key but a digit ends the number being typed
    const int row = CaretRow;
    const int vk = usVirtualKey(*e);
    const bool decimalNoise = editorGlobals().DecBaseNoise;

    if (shift && ctrl && !alt) {
        if (noteToOffsets(e))
            return;
    }
    if (ctrl && !shift && !alt) {
        switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_Home:
        case Qt::Key_Up:
            moveRow(0, false);
            return;
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Down:
            moveRow(MaxSampleLength - 1, false);
            return;
        case Qt::Key_Left:
            setColumn(sampleGroupLeft(CaretColumn));
            update();
            return;
        case Qt::Key_Right:
            setColumn(sampleGroupRight(CaretColumn));
            update();
            return;
        case Qt::Key_Insert: {
            const TSample* s = sample();
            copySelection(copyBuffer(), row,
                [&](int r) { return s ? s->Ticks[static_cast<size_t>(r)] : TSampleTick {}; });
            return;
        }
        default:
            break;
        }
        sharedCtrlKey(e, MaxSampleLength);
        return;
    }
    if (shift && !ctrl && !alt) {
        if (lengthLoopKey(key, row))
            return;
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            Selected = true;
            SelFirst = SelLast = row;
            update();
            return;
        case Qt::Key_Up:
            moveRow(row - 1, true);
            return;
        case Qt::Key_Down:
            moveRow(row + 1, true);
            return;
        case Qt::Key_Insert: {
            if (copyBuffer().empty())
                return;
            const TSample* s = sample();
            TSample copy = s ? *s : TSample {};
            if (pasteSampleTicks(copy, row, copyBuffer()))
                replaceWith(copy);
            return;
        }
        default:
            break;
        }
        if (vk == '6') {
            editTick(row, [&](TSampleTick& t) { return sampleAccumulation(t, CaretColumn, true); });
            return;
        }
        if (vk == VK_OEM_MINUS) {
            editTick(row, [&](TSampleTick& t) { return sampleAccumulation(t, CaretColumn, false); });
            return;
        }
        if (vk == VK_OEM_PLUS || (keypad && key == Qt::Key_Plus)) {
            editTick(row, [&](TSampleTick& t) { return sampleSign(t, CaretColumn, true); });
            return;
        }
        passToTestLine(e);
        return;
    }
    if (alt || ctrl) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (key) {
    case Qt::Key_Left:
        setColumn(sampleColumnLeft(CaretColumn));
        Selected = false;
        update();
        return;
    case Qt::Key_Right:
        setColumn(sampleColumnRight(CaretColumn));
        Selected = false;
        update();
        return;
    case Qt::Key_Up:
        moveRow(row - 1, false);
        return;
    case Qt::Key_Down:
        moveRow(row + 1, false);
        return;
    case Qt::Key_PageUp:
        moveRow(row == FirstRow ? row - VisibleRows : FirstRow, false);
        return;
    case Qt::Key_PageDown: {
        const int last = FirstRow + VisibleRows - 1;
        moveRow(row == last ? row + VisibleRows : last, false);
        return;
    }
    case Qt::Key_Home:
        setColumn(0);
        update();
        return;
    case Qt::Key_End:
        setColumn(SampleLastColumn);
        update();
        return;
    case Qt::Key_Space:
        editTick(row, [&](TSampleTick& t) { return sampleSpace(t, CaretColumn); });
        return;
    case Qt::Key_Insert: {
        const TSample* s = sample();
        TSample copy = s ? *s : TSample {};
        if (insertSampleTick(copy, row))
            replaceWith(copy);
        return;
    }
    case Qt::Key_Delete: {
        const TSample* s = sample();
        if (!s)
            return;
        TSample copy = *s;
        if (deleteSampleTick(copy, row))
            replaceWith(copy);
        return;
    }
    case Qt::Key_QuoteLeft:
        emit testLineFocusRequested();
        return;
    default:
        break;
    }
    if (vk == 'T' || vk == 'N' || vk == 'M') {
        const int mask = vk == 'T' ? 0 : vk == 'N' ? 1 : 2;
        editTick(row, [&](TSampleTick& t) {
            sampleToggleMask(t, mask);
            return true;
        });
        return;
    }
    if ((keypad && key == Qt::Key_Plus) || vk == VK_OEM_PLUS) {
        editTick(row, [&](TSampleTick& t) { return sampleSign(t, CaretColumn, true); });
        return;
    }
    if ((keypad && key == Qt::Key_Minus) || vk == VK_OEM_MINUS) {
        editTick(row, [&](TSampleTick& t) { return sampleSign(t, CaretColumn, false); });
        return;
    }
    const int d = (vk >= '0' && vk <= '9') ? vk - '0' : (vk >= 'A' && vk <= 'F') ? vk - 'A' + 10 : -1;
    const int col = CaretColumn;
    const bool digitColumn
        = (col >= 4 && col <= 7) || (col >= 10 && col <= 12) || (col >= 14 && col <= 15) || col == 19;
    if (d >= 0 && !keypad && digitColumn) {
        const bool noiseColumn = col >= 10 && col <= 17;
        if ((d > 9 && noiseColumn && decimalNoise) || row >= length())
            return; // letters do nothing in decimal noise columns; grey rows take nothing
        const TSample* s = sample();
        const TSampleTick old = s ? s->Ticks[static_cast<size_t>(row)] : TSampleTick {};
        TSampleTick t = old;
        int typed = digitTyped;
        bool clamped = false;
        if (sampleDigit(t, col, d, typed, decimalNoise, &clamped)) {
            Typed = typed;
            if (!(t == old))
                owner_->editor().SetSampleTick(sampleNumber(), row, t);
            if (clamped)
                emit helpChanged(OffsetClampedText);
            update();
        }
        return;
    }
    passToTestLine(e);
}

void TSamples::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    emit helpChanged(QString::fromStdString(sampleColumnHelp(CaretColumn)));
    update();
}

int TSamples::rowAt(int y) const
{
    return std::clamp(FirstRow + y / cell_.height, 0, MaxSampleLength - 1);
}

int TSamples::textColumnAt(int x) const
{
    return x / cell_.width - Prefix;
}

void TSamples::rightClick(int row, int c)
{
    ModuleEditor& edit = owner_->editor();
    const int n = sampleNumber();
    if (c >= BarStart && c < BarStart + 16) {
        if (row >= length() && edit.SetSampleLength(n, row + 1))
            emit sampleShapeChanged();
        editTick(row, [&](TSampleTick& t) {
            sampleSetVolume(t, c - BarStart);
            return true;
        });
        return;
    }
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
        if (const int stop = sampleColumnOfClick(c); stop >= 0)
            setColumn(stop);
        update();
        return;
    }
    if (e->button() != Qt::RightButton || e->modifiers() != Qt::NoModifier)
        return;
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
        if (row == dragRow_)
            return;
        dragRow_ = row;
        const int c = std::clamp(textColumnAt(static_cast<int>(e->position().x())), BarStart, BarStart + 15);
        if (row >= length()) {
            if (edit.SetSampleLength(n, row + 1))
                emit sampleShapeChanged();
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
    if (!dragMoved_ && std::abs(y - dragStartY_) < 7)
        return;
    dragMoved_ = true;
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
    if (drag_ == Drag::Loop && dragMoved_ && (e->buttons() & Qt::RightButton)) {
        applyLoopDrag(std::clamp(dragRow_ + steps, 0, MaxSampleLength - 1)); // the drag end moves a row
        return;
    }
    FirstRow = std::clamp(FirstRow + steps, 0, std::max(0, MaxSampleLength - VisibleRows));
    update();
}

void TSamples::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TSample* s = sample();
    paintItems(p, FirstRow, VisibleRows, MaxSampleLength, s ? s->Length : 1, s ? s->Loop : 0,
        [&](int i, int r, const QColor& bg, const QColor& fg) {
            drawCells(p, cell_, i, 0, rowText(r), bg, fg);
        });
    if (hasFocus() && CaretRow >= FirstRow && CaretRow < FirstRow + VisibleRows)
        invertCells(p, cell_, CaretRow - FirstRow, Prefix + CaretColumn, sampleCaretWidth(CaretColumn));
}

} // namespace zk
