// TTracks: the custom-painted pattern view of an editor window. Shows
// VisibleLines rows of pattern text with the neighbouring patterns greyed in
// around the current one, a highlight every HighlightStep lines, a coloured
// centre row, a caret on the cursor field and an inverted selection. Cursor
// movement keys, the mouse and the wheel move the cursor and the selection;
// data entry belongs to the window's key handlers.
#pragma once

#include <QColor>
#include <QRawFont>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

#include "core/module.h"

namespace zk {

class TMDIChild;

class TTracks final : public QWidget {
    Q_OBJECT
public:
    explicit TTracks(TMDIChild* owner, QWidget* parent);

    int CharWidth = 8, CharHeight = 16;
    int VisibleLines = 31;
    int MinimumLines = 31; // the TrackNumberOfLines setting: rows at the default height
    int CentreRow = 15;
    int CentreLine = 0;
    int CursorColumn = 0;
    int CursorRow = 15;
    int AnchorColumn = 0, AnchorLine = 0;
    int HighlightStep = 4;
    const TPattern* ShownPattern = nullptr;
    bool NoteCaret = false;
    int HeldKey = 0;
    bool MouseSelecting = false;

    struct Row {
        QString text;
        QColor background, foreground;
    };
    // The rows as drawn, 0..VisibleLines (one past the last visible row).
    std::vector<Row> rows() const;

    // Display columns whose chip channel has tone, noise and envelope all off.
    std::array<bool, 3> mutedDisplayColumns() const;
    // Length of the shown pattern, 64 when absent.
    int patternLength() const;
    int cursorLine() const { return CentreLine + CursorRow - CentreRow; }
    int GetCurrentPatternLine() const { return cursorLine(); }
    int GetCurrentPatternLength() const { return patternLength(); }

    // Re-measures the font; the least size is the row width by MinimumLines.
    void measure();
    // Takes TrackNumberOfLines as the least and current line count; the view
    // goes to line 0 with the cursor on the centre row, column 0.
    void resetLines(int lines);
    QSize sizeHint() const override;
    void collapseSelection() { AnchorColumn = CursorColumn, AnchorLine = cursorLine(); }
    // Select all (Ctrl+A).
    void selectAll();
    // Column help for the cursor column (status bar and hint).
    QString columnHelp() const;
    static bool isCursorColumn(int column);
    static bool isNoteColumn(int column) { return column == 8 || column == 22 || column == 36; }

    // Movement operations used by the keys and by the window.
    void moveDown(bool shift, bool anyModifier);
    void moveUp(bool shift, bool anyModifier);
    void pageUp(bool shift);
    void pageDown(bool shift);
    void goToLine(int line, bool shift);
    void moveLeft(bool ctrl);
    void moveRight(bool ctrl);
    void tabMove(bool backwards);
    // The cursor arrives from the partner window: column 48 from its right edge, else 0.
    void enterFromPartner(bool fromRight);
    // x, y in pixels; rightAlone = exactly the right button; moving = a drag.
    void TracksMoveCursorMouse(int x, int y, bool rightAlone, bool moving, bool shift);

signals:
    void helpChanged(const QString& text);
    void cursorMoved(); // the time display follows the cursor line
    // Keys the view leaves to the window's input handlers (entry, line operations).
    void editKeyPressed(QKeyEvent* e);
    void editKeyReleased(QKeyEvent* e);
    void focusLeft(); // TracksExit
    void toggleAutoStepRequested(); // Space
    void toggleAutoEnvRequested(); // Numpad 0
    void patternStepRequested(int delta); // Numpad + and -
    void positionStepRequested(int delta); // Ctrl+Numpad + and -
    void envelopeAsNoteToggleRequested(); // Numpad /
    void positionListFocusRequested(); // backquote
    // Moving past the pattern's first or last line with "Move between patterns".
    void neighbourPositionRequested(bool forward);
    // Moving left of column 0 or right of column 48: into the Turbo Sound partner.
    void partnerJumpRequested(bool left);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab is a movement key

private:
    // Numpad +, - and /: pattern and position stepping, "Envelope as Note".
    // False when the key is left to the editing handlers.
    bool keypadKey(int key, Qt::KeyboardModifiers mods);
    QString blankRow() const;
    // VisibleLines follows the height given (never below MinimumLines).
    void fitLinesToHeight();
    void afterMove(bool shift, bool vertical);
    void nextPositionAtEnd(bool forward);
    void jumpToPartner(bool left);
    TMDIChild* owner_;
    // The font's glyphs, placed one per CharWidth cell by the painter.
    QRawFont rawFont_;
};

} // namespace zk
