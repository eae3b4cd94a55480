// TSamples: the sample list of the Samples page, 64 tick rows of the shown
// sample in the tick notation with the absolute noise and a volume bar. It
// draws, moves its caret and selection, and turns keys and clicks into tick
// edits of the editing layer; keys it does not use go to the page's test
// line, so each change is heard at once.
#pragma once

#include <vector>

#include "core/module.h"
#include "editor/instrument_view.h"

namespace zk {

class TSamples final : public InstrumentView {
    Q_OBJECT
public:
    TSamples(TMDIChild* owner, TTestLine* testLine, QWidget* parent);

    int FirstRow = 0; // first visible row 0..63
    int VisibleRows = 24; // the rows its height holds
    int PreferredRows = 24; // the rows it asks for (setVisibleRows)
    int CaretRow = 0; // row 0..63 (absolute)
    int CaretColumn = 0; // 0..20

    // The shown sample (may be absent) and its number.
    const TSample* sample() const;
    int sampleNumber() const;
    int length() const override;
    // The text of row r (prefix and tick), as drawn.
    QString rowText(int r) const;
    // Puts the view at row 0, caret at 0/0 (a new current sample).
    void resetView();
    void setView(int firstRow, int caretRow, int caretColumn);
    // The rows asked for; a shorter window gets fewer, down to FewestRows.
    void setVisibleRows(int rows);
    static constexpr int FewestRows = 8;
    // The copy buffer shared by all editor windows (Ctrl+Insert, Shift+Insert).
    static std::vector<TSampleTick>& copyBuffer();

signals:
    // The length or loop changed: the page's boxes and statistics follow.
    void sampleShapeChanged();
    void helpChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void resizeEvent(QResizeEvent*) override;

private:
    bool setLength(int length) override;
    bool setLoop(int loop) override;
    void shapeChanged() override;
    template <class F> bool editTick(int row, F change);
    void setColumn(int c);
    void moveRow(int row, bool extend);
    void ensureVisible();
    void replaceWith(const TSample& s);
    bool noteToOffsets(QKeyEvent* e);
    // A digit typed into a digit column of `row`; false when the key is none.
    bool typeDigit(int vk, bool keypad, int typedBefore, int row);
    static const std::vector<GridKey<TSamples>>& keyTable();
    void rightClick(int row, int textColumn);
    // A right-button drag over the text at `row`: the loop range from the start row.
    void applyLoopDrag(int row);
    int rowAt(int y) const;
    int textColumnAt(int x) const;

    // Right-button drags: a loop range over the text, volumes over the bar.
    enum class Drag { None, Loop, Volume } drag_ = Drag::None;
    int dragStartRow_ = 0, dragStartY_ = 0, dragRow_ = -1;
    bool dragMoved_ = false;
};

} // namespace zk
