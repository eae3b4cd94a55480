// TOrnaments: the ornament grid of the Ornaments page, 5 columns of 16
// cells, each a step of the shown ornament ("00|+00 "; "]" inside the loop).
// It draws, moves its caret and selection, and turns keys and clicks into
// step edits of the editing layer; keys it does not use go to the page's
// test line.
#pragma once

#include <QWidget>

#include <vector>

#include "core/module.h"
#include "editor/text_rows.h"

namespace zk {

class TMDIChild;
class TTestLine;

class TOrnaments final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Columns = 5, Rows = 16, Visible = Columns * Rows;
    static constexpr int LastFirstStep = MaxOrnamentLength - Visible; // 175

    TOrnaments(TMDIChild* owner, TTestLine* testLine, QWidget* parent);

    int FirstStep = 0; // scroll position
    int CaretStep = 0; // 0..254
    int SelFirst = 0, SelLast = 0;
    bool Selected = false;
    int Typed = -1;

    int caretStep() const { return CaretStep; }
    int caretColumn() const { return (CaretStep - FirstStep) / Rows; }
    int caretRow() const { return (CaretStep - FirstStep) % Rows; }
    const TOrnament* ornament() const;
    int length() const;
    // The text of step s's cell, as drawn.
    QString cellText(int step) const;
    void resetView();
    void setView(int caretStep, int firstStep);
    static std::vector<int8_t>& copyBuffer();

    // The editor font and notation settings changed: measure again and redraw.
    void applyFont();

signals:
    void ornamentShapeChanged();
    void neighbourRequested(int delta);
    void testLineFocusRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
    QSize sizeHint() const override;

private:
    // Moves the caret to `step`, scrolling by `unit` steps when it leaves the view.
    void moveTo(int step, int unit, bool extend);
    bool setStep(int value);
    void replaceWith(const TOrnament& o);
    int cellWidth() const;

    TMDIChild* owner_;
    TTestLine* testLine_;
    CharCell cell_;
};

} // namespace zk
