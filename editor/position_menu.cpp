/*
 * Carries out the commands of the position list and builds the context menu that offers the colour
 * ones. The commands that edit through changeModule hand it a lambda and carry the editing layer's
 * result out in a captured variable. That result decides whether the song's totals, the shown
 * pattern and the selection are brought up to date. Edits come first and the refresh after, so the
 * list is repainted from the changed module.
 */
#include "editor/position_menu.h"

#include <QMessageBox>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "core/module_edit.h"
#include "editor/child_window.h"
#include "editor/position_list.h"

namespace zk {

namespace PositionCommands {

namespace {

void repaint(TMDIChild& w)
{
    w.positionList()->viewport()->update();
    w.undoStateChanged();
}

// Insert and delete wait while any song plays; a pattern or a line may.
bool songPlays(TMDIChild& w)
{
    // A window without a host counts as silent, so its edits go ahead.
    return w.host() && w.host()->isPlayingSong(nullptr);
}

} // namespace

void Insert(TMDIChild& w)
{
    if (songPlays(w))
        return;
    // Stays false if the edit is refused; the totals are then left alone, but typing of a position
    // number still ends and the grid is still repainted.
    bool done = false;
    changeModule(w.host(), [&] { done = w.editor().InsertPosition(w.positionList()->selLeft()); });
    if (done) {
        w.CalcTotLen();
        w.CalculatePos0();
    }
    w.endTypedPosition();
    repaint(w);
}

void Delete(TMDIChild& w)
{
    TPositionGrid* grid = w.positionList();
    if (songPlays(w) || grid->selLeft() >= w.module().Positions.Length)
        return;
    // Read before the selection collapses, because r names both the position to delete and the
    // cell that stays selected meanwhile. setSelection does not call the window back, so nothing
    // reloads before the deletion.
    const int r = grid->selRight();
    grid->setSelection(r, r);
    int selected = -1;
    changeModule(w.host(), [&] { selected = w.editor().DeletePosition(r); });
    if (selected >= 0) {
        w.CalcTotLen();
        // A different cell has to go through the window, which selects the position there; if the
        // index is still r, recomputing the start time is enough.
        if (selected != r)
            grid->selectByUser(selected);
        else
            w.CalculatePos0();
    }
    w.endTypedPosition();
    repaint(w);
}

void Renumber(TMDIChild& w)
{
    if (w.playsSongOrPattern())
        return;
    bool done = false;
    changeModule(w.host(), [&] { done = w.editor().RenumberPatterns(w.positionList()->selLeft()); });
    if (!done)
        return;
    // Looked up after the edit, so the view gets the pattern number that the position holds now.
    const TPositionList& pl = w.module().Positions;
    const int p = w.positionList()->selLeft();
    if (p < pl.Length)
        w.ChangePattern(pl.Pattern[static_cast<size_t>(p)]);
    else
        w.ChangePattern(w.patternNumber()); // the view takes the pattern now under that number
    w.CalcTotLen();
    w.CalculatePos0();
    repaint(w);
}

void Fill(TMDIChild& w)
{
    if (w.playsSongOrPattern())
        return;
    int added = 0;
    changeModule(w.host(), [&] { added = w.editor().FillEmptyPositions(w.positionList()->selLeft()); });
    if (added == 0)
        return;
    // As if each had been typed: the last one is selected and shows its pattern.
    const TPositionList& pl = w.module().Positions;
    // Not negative here, since at least one position has just been added.
    const int last = pl.Length - 1;
    w.SelectPosition2(last);
    w.ChangePattern(pl.Pattern[static_cast<size_t>(last)]);
    w.CalcTotLen();
    w.CalculatePos0();
    repaint(w);
}

void SetColor(TMDIChild& w, int color)
{
    // A copy of the mouse's record, not the grid's own range; both ends are coloured, then the
    // grid shrinks to the left one.
    const PositionSelection s = LastPositionSelection();
    changeModule(w.host(), [&] { w.editor().SetPositionColors(s.left, s.right, color); });
    w.positionList()->setSelection(s.left, s.left);
    repaint(w);
}

void ResetColors(TMDIChild& w)
{
    QMessageBox box(QMessageBox::Question, "Zelvik Tracker II", "Are you sure?",
        QMessageBox::Yes | QMessageBox::No, w.window());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (box.exec() != QMessageBox::Yes)
        return;
    w.editor().ResetPositionColors();
    const int l = w.positionList()->selLeft();
    w.positionList()->setSelection(l, l);
    repaint(w);
}

} // namespace PositionCommands

namespace {

// A colour swatch beside the colour's name, framed in the button face colour.
QIcon swatch(const QColor& c, const QColor& frame)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(pm.rect(), c);
    p.setPen(frame);
    // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and
    // height, so 15 by 15 frames the 16 by 16 pixmap exactly.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

} // namespace

TPositionMenu::TPositionMenu(QWidget* parent, std::function<TMDIChild*()> window)
    : QMenu(parent)
    , window_(std::move(window))
{
    setObjectName("PositionListMenu");
    colors_ = addMenu("Set Color");
    colors_->setObjectName("SetColor1");
    colors_->setMinimumWidth(140);
    const char* names[8] = { "Red", "Green", "Blue", "Maroon", "Purple", "Gray", "Teal", "Default" };
    const QColor frame = palette().color(QPalette::Button);
    for (int i = 0; i < 8; ++i) {
        // The names start at colour index 1 and the last one stands for index 0: "Red" (i = 0)
        // gives 1, "Teal" (i = 6) gives 7, "Default" (i = 7) gives 0.
        const int index = i == 7 ? 0 : i + 1;
        QAction* a = colors_->addAction(swatch(positionColor(index), frame), names[i]);
        a->setObjectName(QString("Color%1").arg(names[i]));
        a->setIconVisibleInMenu(true);
        connect(a, &QAction::triggered, this, [this, index] {
            // The window is asked for when the item is chosen, not when the menu is built, so one
            // menu serves whichever window is active then; with none, nothing happens.
            if (TMDIChild* w = window_())
                PositionCommands::SetColor(*w, index);
        });
    }
    reset_ = addAction("Reset Colors");
    reset_->setObjectName("ResetColors1");
    connect(reset_, &QAction::triggered, this, [this] {
        if (TMDIChild* w = window_())
            PositionCommands::ResetColors(*w);
    });
}

void TPositionMenu::setColorsEnabled(bool on)
{
    colors_->menuAction()->setEnabled(on);
    reset_->setEnabled(on);
}

} // namespace zk
