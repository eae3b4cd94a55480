/*
 * Shared drawing helpers for views made of equal character cells. measureCell turns a font into a
 * cell size, and drawCells and invertCells multiply rows and columns by it, so they must be given
 * the same cell to line up.
 */
#include "editor/text_rows.h"

#include <QFontMetrics>
#include <QPainter>

#include "editor/cp1252.h"
#include "editor/editor_globals.h"

namespace zk {

NotationSettings currentNotation()
{
    const Settings& g = liveSettings();
    NotationSettings s;
    s.DecBaseLines = g.DecBaseLines;
    s.DecBaseNoise = g.DecBaseNoise;
    s.DisableSeparators = g.DisableSeparators;
    s.EnvelopeAsNote = g.EnvelopeAsNote;
    return s;
}

QString notationText(const std::string& bytes)
{
    return fromCp1252(bytes);
}

CharCell measureCell(const QFont& font)
{
    const QFontMetrics fm(font);
    CharCell c;
    // The minimum of 1 lets callers divide by the width, as TTestLine does for a mouse click.
    c.width = std::max(1, fm.horizontalAdvance('0'));
    c.height = std::max(1, fm.height());
    c.ascent = fm.ascent();
    return c;
}

void drawCells(QPainter& p, const CharCell& cell, int row, int column, const QString& text,
    const QColor& background, const QColor& foreground)
{
    const int y = row * cell.height;
    p.fillRect(column * cell.width, y, static_cast<int>(text.size()) * cell.width, cell.height, background);
    p.setPen(foreground);
    // Characters are placed one by one, so columns stay aligned even if a glyph's advance differs
    // from the cell width.
    for (qsizetype c = 0; c < text.size(); ++c)
        p.drawText((column + static_cast<int>(c)) * cell.width, y + cell.ascent, QString(text[c]));
}

void invertCells(QPainter& p, const CharCell& cell, int row, int column, int count, int rows)
{
    // XOR with white inverts the colours beneath. The normal mode is restored for later drawing.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(column * cell.width, row * cell.height, count * cell.width, rows * cell.height, Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void drawFocusFrame(QPainter& p, const QRect& r)
{
    const QColor c = editorGlobals().colors.TrkClTxt;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(r.left(), r.top(), r.width(), 2, c);
    p.fillRect(r.left(), r.bottom() - 1, r.width(), 2, c);
    p.fillRect(r.left(), r.top(), 2, r.height(), c);
    p.fillRect(r.right() - 1, r.top(), 2, r.height(), c);
}

QColor greyText()
{
    return QColor(128, 128, 128);
}

QColor activeCaption()
{
    return QColor(153, 180, 209);
}

} // namespace zk
