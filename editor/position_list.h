// The position list: one row of 256 cells, each showing the pattern number of
// a position ("L" before the loop position, "..." past the end), coloured by
// the position's colour index. Keyboard and mouse select positions; digits
// type pattern numbers; dragging a block moves, copies (Ctrl) or duplicates
// (Shift) it. The song logic lives in the editor window; this is the grid.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>

namespace zk {

class TMDIChild;

struct PositionSelection {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The selection last recorded by a mouse action (one for the whole program).
PositionSelection& LastPositionSelection();

// Colour of a colour index (white for 0 and unknown indexes).
QColor positionColor(int index);

class TPositionGrid final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int CellWidth = 32, CellHeight = 25, Cells = 256;

    TPositionGrid(TMDIChild* owner, QWidget* parent);

    int selLeft() const { return left_; }
    int selRight() const { return right_; }
    // Selects exactly cell p (range l..r) without calling back the window.
    void setSelection(int l, int r);
    // Moves the range's free end to p; the cell where the range began stays.
    void extendTo(int p);
    // SelectPosition2: scrolls p into view and selects it, no call back.
    void SelectPosition2(int p);
    // Selects cell p as a click on it would (the window selects the position).
    void selectByUser(int p);
    QString cellText(int p) const;
    // The font a cell's text is drawn in: the list's own, made smaller for a
    // text that would not fit the cell otherwise ("L84").
    QFont cellFont(const QString& text) const;
    void setRangeSelectionEnabled(bool on) { rangeEnabled_ = on; }
    int firstVisible() const;
    int lastVisible() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    int cellAt(int x) const;
    void updateScrollRange();
    TMDIChild* owner_;
    int left_ = 0, right_ = 0;
    int anchor_ = 0; // the end of the range that stays when Shift moves the other
    int pressedInRange_ = -1; // cell pressed inside the range, until a drag starts
    bool rangeEnabled_ = true;
    bool pressed_ = false, dragging_ = false, dragArmed_ = false;
    QPoint pressPos_;
    int dropTarget_ = -1;
};

} // namespace zk
