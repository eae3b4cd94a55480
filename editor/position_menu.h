// The position list's context menu and the commands behind it: colours,
// resetting the colours, loop position, inserting and deleting positions,
// renumbering patterns and filling empty positions. The menu holds the main
// window's actions for the commands it shares with the menus and keys; the
// colour items are its own.
#pragma once

#include <QMenu>

#include <array>
#include <functional>

namespace zk {

class TMDIChild;

namespace PositionCommands {

// "Insert position" at the selection's left position.
void Insert(TMDIChild& w);
// "Delete position": the selection collapses onto its right end, which goes.
void Delete(TMDIChild& w);
// "Renumber patterns"; nothing while a song or pattern plays.
void Renumber(TMDIChild& w);
// "Fill empty positions" up to the selection's left position.
void Fill(TMDIChild& w);
// A colour index 0..7 for the positions of the last mouse selection.
void SetColor(TMDIChild& w, int color);
// "Reset Colors" after its question.
void ResetColors(TMDIChild& w);

} // namespace PositionCommands

class TPositionMenu final : public QMenu {
    Q_OBJECT
public:
    // `window` gives the active editor window (null: none).
    TPositionMenu(QWidget* parent, std::function<TMDIChild*()> window);

    // The colour items and "Reset Colors" (enabled together).
    void setColorsEnabled(bool on);
    QMenu* colorMenu() const { return colors_; }
    QAction* resetAction() const { return reset_; }

private:
    std::function<TMDIChild*()> window_;
    QMenu* colors_;
    QAction* reset_;
};

} // namespace zk
