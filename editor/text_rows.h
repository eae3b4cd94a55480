// Shared drawing of the fixed-column text views (sample list, ornament grid,
// test lines): the notation settings in force, module bytes as text, and a
// row drawn one character per cell so that columns stay exact.
#pragma once

#include <QColor>
#include <QString>

#include <string>

#include "formats/text_notation.h"

class QPainter;
class QFont;
class QRect;

namespace zk {

NotationSettings currentNotation();
// Windows-1252 bytes of the notation as text (the volume bar's bullets too).
QString notationText(const std::string& bytes);
// Character cell of a font: width of "0", line height.
struct CharCell {
    int width = 8, height = 16, ascent = 12;
};
CharCell measureCell(const QFont& font);
// Draws `text` from character column `column` of row `row`, with its background.
void drawCells(QPainter& p, const CharCell& cell, int row, int column, const QString& text,
    const QColor& background, const QColor& foreground);
// Inverts `count` cells (the caret and selections).
void invertCells(QPainter& p, const CharCell& cell, int row, int column, int count, int rows = 1);
// The mark of the control that has the keyboard: a frame two pixels wide
// just inside `r`, in the theme's text colour.
void drawFocusFrame(QPainter& p, const QRect& r);
// The grey of rows beyond a sample's or ornament's length, and the
// active-caption colour of the speed-related rows.
QColor greyText();
QColor activeCaption();

} // namespace zk
