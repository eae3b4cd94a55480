// TOrnaments: the ornament grid of the Ornaments page, 5 columns of 16
// cells, each a step of the shown ornament ("00|+00 "; "]" inside the loop).
// It draws, moves its caret and selection, and turns keys and clicks into
// step edits of the editing layer; keys it does not use go to the page's
// test line.
#pragma once

#include <vector>

#include "core/module.h"
#include "editor/instrument_view.h"

namespace zk {

class TOrnaments final : public InstrumentView {
    Q_OBJECT
public:
    static constexpr int Columns = 5, Rows = 16, Visible = Columns * Rows;
    static constexpr int LastFirstStep = MaxOrnamentLength - Visible; // 175

    TOrnaments(TMDIChild* owner, TTestLine* testLine, QWidget* parent);

    int FirstStep = 0; // scroll position
    int CaretStep = 0; // 0..254

    int caretStep() const { return CaretStep; }
    int caretColumn() const { return (CaretStep - FirstStep) / Rows; }
    int caretRow() const { return (CaretStep - FirstStep) % Rows; }
    const TOrnament* ornament() const;
    int length() const override;
    // The text of step s's cell, as drawn.
    QString cellText(int step) const;
    void resetView();
    void setView(int caretStep, int firstStep);
    static std::vector<int8_t>& copyBuffer();

signals:
    void ornamentShapeChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    QSize sizeHint() const override;

private:
    // Moves the caret to `step`, scrolling by `unit` steps when it leaves the view.
    void moveTo(int step, int unit, bool extend);
    bool setLength(int length) override;
    bool setLoop(int loop) override;
    void shapeChanged() override;
    bool setStep(int value);
    // The step under the caret (0 when there is no ornament).
    int caretValue() const;
    // A digit or a note key typed on the caret's step; false when the key is neither.
    bool typeStep(int vk, bool keypad, int typedBefore);
    static const std::vector<GridKey<TOrnaments>>& keyTable();
    void replaceWith(const TOrnament& o);
    int cellWidth() const;
};

} // namespace zk
