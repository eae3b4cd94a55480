/*
 * Sets up a fixed-size widget that paints its whole area itself, its cell measured from the shared
 * pattern font at construction and again on each applyFont call.
 */
#include "editor/char_cell_view.h"

#include "editor/editor_globals.h"

namespace zk {

CharCellView::CharCellView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // exactly its rows of characters
    setFont(editorGlobals().patternFont);
    cell_ = measureCell(font());
}

void CharCellView::applyFont()
{
    setFont(editorGlobals().patternFont);
    cell_ = measureCell(font());
    updateGeometry();
    update();
}

} // namespace zk
