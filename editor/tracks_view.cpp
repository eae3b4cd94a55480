// Drawing, cursor movement and mouse selection of the pattern view.
#include "editor/tracks_view.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "core/pattern_edit.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/position_list.h"
#include "editor/text_rows.h"
#include "formats/text_notation.h"

namespace zk {

namespace {

// Columns count from the first character after the line number, so 0 to 48 covers the 49
// characters of a line's body.
constexpr int LastColumn = 48;
constexpr int FewestLines = 9; // rows of the smallest view
// First column of each field, in ascending order: moveLeft takes the last start below the cursor
// and moveRight the first one above it, so an unsorted entry would break both.
constexpr int GroupStarts[] = { 0, 5, 8, 12, 17, 22, 26, 31, 36, 40, 45, 49 };

// The blank columns between fields. The cursor may not rest on them, so the movement and mouse
// code steps over each one.
bool isSeparator(int c)
{
    switch (c) {
    case 4:
    case 7:
    case 11:
    case 16:
    case 21:
    case 25:
    case 30:
    case 35:
    case 39:
    case 44:
        return true;
    default:
        return false;
    }
}

// Latin-1 gives one character per byte, so an index into the text is also the column in the row.
QString fromBytes(const std::string& s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Halfway between a text colour and its background.
QColor blend(const QColor& a, const QColor& b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

} // namespace

TTracks::TTracks(TMDIChild* owner, QWidget* parent)
    : QWidget(parent)
    , owner_(owner)
{
    setObjectName("Tracks");
    setFocusPolicy(Qt::StrongFocus);
    setToolTipDuration(9000); // the column help is long
    setAttribute(Qt::WA_OpaquePaintEvent);
    MinimumLines = VisibleLines = std::max(1, liveSettings().TrackNumberOfLines);
    CentreRow = VisibleLines / 2;
    CursorRow = CentreRow;
    measure();
}

bool TTracks::isCursorColumn(int c)
{
    if (c < 0 || c > LastColumn || isSeparator(c))
        return false;
    // The second and third characters of the three notes (8, 22 and 36) are ruled out, because a
    // note is entered and selected as one unit from its first character.
    return !(c == 9 || c == 10 || c == 23 || c == 24 || c == 37 || c == 38);
}

int TTracks::patternLength() const
{
    // The default length stands in while no pattern is shown, so that the cursor arithmetic still
    // has a range to work in.
    return ShownPattern ? ShownPattern->Length : DefaultPatternLength;
}

void TTracks::measure()
{
    setFont(editorGlobals().patternFont);
    QFontMetrics fm(font());
    CharWidth = std::max(1, fm.horizontalAdvance('0'));
    CharHeight = std::max(1, fm.height());
    rawFont_ = QRawFont::fromFont(font());
    const int chars = lineNumberWidth(liveSettings()) + PatternLineBodyWidth;
    // At least one row of text wide; wider when the window's header needs the
    // room (the rest of each row is background).
    setMinimumWidth(chars * CharWidth);
    // The setting's line count is the default height; a small screen may take
    // the view down to a few rows, a taller window shows more.
    setMinimumHeight(std::min(MinimumLines, FewestLines) * CharHeight);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    updateGeometry();
    fitLinesToHeight();
}

QSize TTracks::sizeHint() const
{
    return { minimumWidth(), MinimumLines * CharHeight };
}

void TTracks::fitLinesToHeight()
{
    // Whole rows that fit, but not fewer than the smallest view: with MinimumLines 30 and 16-pixel
    // rows, a height of 400 gives 25 rows, and a height of 100 gives 9 rather than 6.
    const int lines = std::max(std::min(MinimumLines, FewestLines), height() / std::max(1, CharHeight));
    if (lines == VisibleLines)
        return;
    // The cursor keeps its line; the centre row stays in the middle.
    const int line = cursorLine();
    VisibleLines = lines;
    CentreRow = VisibleLines / 2;
    CursorRow = line - CentreLine + CentreRow;
    // In a shorter view the cursor's row may fall outside; the pattern is then scrolled to bring
    // its line to the centre row.
    if (CursorRow < 0 || CursorRow >= VisibleLines) {
        CentreLine = std::clamp(line, 0, patternLength() - 1);
        CursorRow = CentreRow;
    }
    update();
}

void TTracks::resizeEvent(QResizeEvent*)
{
    fitLinesToHeight();
}

void TTracks::resetLines(int lines)
{
    // The requested count sets the default height, while the rows really shown are worked out
    // again from the present height by measure() at the end.
    MinimumLines = VisibleLines = std::max(1, lines);
    CentreRow = VisibleLines / 2;
    CentreLine = 0;
    CursorRow = CentreRow;
    CursorColumn = 0;
    collapseSelection();
    measure();
    update();
}

QString TTracks::blankRow() const
{
    return fromBytes(OutsideRowText(currentNotation()));
}

std::vector<TTracks::Row> TTracks::rows() const
{
    const EditorGlobals& g = editorGlobals();
    const TrackColors& col = g.colors;
    const NotationSettings ns = currentNotation();
    const int n = patternLength();
    const int C = CentreRow, F = CentreLine, V = VisibleLines;
    const int step = std::max(1, HighlightStep);
    const TModule* m = owner_ ? &owner_->module() : nullptr;
    const int noteTable = m ? m->NoteTable : 2;

    const TPattern* prev = nullptr;
    const TPattern* next = nullptr;
    if (m && owner_) {
        const int p = owner_->positionNumber();
        if (p >= 1 && p - 1 < m->Positions.Length)
            prev = m->pattern(m->Positions.Pattern[p - 1]);
        if (p + 1 < m->Positions.Length)
            next = m->pattern(m->Positions.Pattern[p + 1]);
    }

    std::vector<Row> out;
    out.reserve(static_cast<size_t>(V + 1));
    int A = C - F;
    int firstLine = 0;
    if (A <= 0) {
        firstLine = -A;
        A = 0;
    }
    for (int i = 0; i < A && static_cast<int>(out.size()) <= V; ++i) {
        const int d = A - i;
        Row r;
        const int line = prev ? prev->Length - d : -1;
        const bool blank = line < 0;
        r.text = blank ? blankRow() : fromBytes(PatternLineText(prev, line, g.ChanAlloc, noteTable, ns));
        r.background = prev ? col.AltTrkClBk : col.TrkClBk;
        if (!blank && d % step == 0)
            r.background = col.AltTrkClHlBk;
        r.foreground = col.AltTrkClTxt;
        out.push_back(r);
    }
    const int count = std::min(n - firstLine, V - A);
    for (int k = 0; k < count; ++k) {
        const int line = firstLine + k;
        const int row = A + k;
        Row r;
        r.text = fromBytes(PatternLineText(ShownPattern, line, g.ChanAlloc, noteTable, ns));
        if (row == C) {
            r.background = col.TrkClSelBk;
            r.foreground = col.TrkClSelTxt;
        } else {
            r.background = line % step == 0 ? col.TrkClHlBk : col.TrkClBk;
            r.foreground = col.TrkClTxt;
        }
        out.push_back(r);
    }
    for (int j = 0; static_cast<int>(out.size()) <= V; ++j) {
        Row r;
        const bool has = next && j < next->Length;
        r.text = has ? fromBytes(PatternLineText(next, j, g.ChanAlloc, noteTable, ns)) : blankRow();
        r.background = next ? col.AltTrkClBk : col.TrkClBk;
        if (has && j % step == 0)
            r.background = col.AltTrkClHlBk;
        r.foreground = col.AltTrkClTxt;
        out.push_back(r);
    }
    return out;
}

std::array<bool, 3> TTracks::mutedDisplayColumns() const
{
    std::array<bool, 3> muted {};
    const TModule* m = owner_ ? &owner_->module() : nullptr;
    if (!m)
        return muted;
    for (size_t d = 0; d < 3; ++d) {
        const TChannelState& s
            = m->ChannelState[static_cast<size_t>(std::clamp(editorGlobals().ChanAlloc[d], 0, 2))];
        muted[d] = !s.ToneToggle && !s.NoiseToggle && !s.EnvelopeToggle;
    }
    return muted;
}

void TTracks::paintEvent(QPaintEvent*)
{
    EditorGlobals& g = editorGlobals();
    if (g.fontsChanged)
        measure();
    QPainter p(this);
    p.setFont(font());
    const QFontMetrics fm(font());
    const auto rs = rows();
    const int pw = lineNumberWidth(liveSettings());
    const std::array<bool, 3> muted = mutedDisplayColumns();
    for (size_t i = 0; i < rs.size(); ++i) {
        const int y = static_cast<int>(i) * CharHeight;
        const int textWidth = static_cast<int>(rs[i].text.size()) * CharWidth;
        p.fillRect(0, y, textWidth, CharHeight, rs[i].background);
        if (width() > textWidth)
            p.fillRect(textWidth, y, width() - textWidth, CharHeight, g.colors.TrkClBk);
        // A channel whose tone, noise and envelope are all off is drawn faded.
        const QColor faded = blend(rs[i].foreground, rs[i].background);
        // Runs of one colour as glyph runs: each glyph is put at its cell, so
        // the columns stay exact whatever the font's own advances and kerning.
        const QString& text = rs[i].text;
        const QList<quint32> glyphs = rawFont_.glyphIndexesForString(text);
        for (qsizetype c = 0; c < text.size() && c < glyphs.size();) {
            const auto fadedAt = [&](qsizetype k) {
                const int d = displayColumnOf(static_cast<int>(k) - pw);
                return d >= 0 && muted[static_cast<size_t>(d)];
            };
            const bool fade = fadedAt(c);
            qsizetype end = c + 1;
            while (end < text.size() && end < glyphs.size() && fadedAt(end) == fade)
                ++end;
            QList<QPointF> at;
            at.reserve(end - c);
            for (qsizetype k = 0; k < end - c; ++k)
                at.append(QPointF(static_cast<qreal>(k * CharWidth), 0));
            QGlyphRun run;
            run.setRawFont(rawFont_);
            run.setGlyphIndexes(glyphs.mid(c, end - c));
            run.setPositions(at);
            p.setPen(fade ? faded : rs[i].foreground);
            p.drawGlyphRun(QPointF(static_cast<qreal>(c * CharWidth), y + fm.ascent()), run);
            c = end;
        }
    }
    // Selection: inverted rectangle between anchor and cursor.
    const int curLine = cursorLine();
    if (AnchorColumn != CursorColumn || AnchorLine != curLine) {
        const int c0 = std::min(AnchorColumn, CursorColumn);
        const int c1 = std::max(AnchorColumn, CursorColumn);
        const int right = c1 + (isNoteColumn(c1) ? 3 : 1);
        int r0 = std::min(AnchorLine, curLine) - CentreLine + CentreRow;
        int r1 = std::max(AnchorLine, curLine) - CentreLine + CentreRow;
        r0 = std::max(r0, 0);
        r1 = std::min(r1, VisibleLines - 1);
        if (r0 <= r1) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect((pw + c0) * CharWidth, r0 * CharHeight, (right - c0) * CharWidth,
                (r1 - r0 + 1) * CharHeight, Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    if (hasFocus()) {
        const int w = (NoteCaret ? 3 : 1) * CharWidth;
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect((pw + CursorColumn) * CharWidth, CursorRow * CharHeight, w, CharHeight, Qt::white);
        drawFocusFrame(p, rect());
    }
}

QString TTracks::columnHelp() const
{
    const int c = CursorColumn;
    QString t;
    bool autoHint = true;
    if (c <= 3) {
        t = "Envelope generator period (hex range 0-FFFF).\rSet envelope type to 1-E.";
    } else if (c == 5 || c == 6) {
        t = liveSettings().DecBaseNoise ? "Noise generator base period (decimal range 0-31)."
                                        : "Noise generator base period (hex range 0-1F).";
    } else if (c >= 8) {
        switch ((c - 8) % 14) {
        case 0:
            t = "Note from C-1 to B-8.\rNumpad 1-8 to octave.\rA to R-- (release).";
            break;
        case 4:
            t = "Sample (1-9, A-V).\rUsed with note or R--.";
            break;
        case 5:
            t = "Envelope type (hex 1-E) or envelope off (F).\r0th ornament can be set only with 1-F.";
            break;
        case 6:
            t = "Ornament (hex 0-F). 0th ornament can be set\ronly with envelope type or off (1-F).";
            break;
        case 7:
            t = "Volume (hex 1-F).\rUse R-- instead of volume 0.";
            break;
        case 9:
            t = "Special command:\r1 - Tone slide Down\r2 - Tone slide Up\r3 - Tone portamento\r4 - Sample "
                "offset\r"
                "5 - Ornament offset\r6 - Vibrato\r9 - Envelope slide Down\rA - Envelope slide Up\rB - Set "
                "Speed";
            break;
        case 10:
            t = "Special commands 1-3, 9-A delay (hex 1-F to period of changes, 0 to stop).";
            break;
        case 11:
            t = "Hi digit of speccom 1-5, 9-B parameter (hex 0-F) or 1st param of speccom 6\r(1-F to sound "
                "on period, "
                "0 to stop).";
            autoHint = false;
            break;
        case 12:
            t = "Lo digit of speccom 1-5, 9-B param (0-F) or 2nd param of speccom 6\r(1-F to sound off "
                "period, 0 to "
                "stop after sound on period).";
            autoHint = false;
            break;
        default:
            break;
        }
    }
    if (autoHint && !t.isEmpty())
        t += "\r\rSpace to autostep. Numpad 0 to autoenvelope.";
    return t;
}

// Common end of the keyboard moves, called once the cursor is in its new place. Without Shift the
// selection collapses there; with Shift the anchor stays behind and the selection grows. Only
// vertical moves emit cursorMoved.
void TTracks::afterMove(bool shift, bool vertical)
{
    if (!shift)
        collapseSelection();
    NoteCaret = isNoteColumn(CursorColumn);
    const QString help = columnHelp();
    setToolTip(QString(help).replace('\r', '\n'));
    emit helpChanged(help);
    if (vertical)
        emit cursorMoved();
    update();
}

void TTracks::nextPositionAtEnd(bool forward)
{
    if (liveSettings().MoveBetweenPatterns)
        emit neighbourPositionRequested(forward); // the window may show another pattern now
    CentreLine = forward ? 0 : patternLength() - 1;
    CursorRow = CentreRow;
}

void TTracks::moveDown(bool shift, bool anyModifier)
{
    const int n = patternLength();
    const int C = CentreRow, F = CentreLine, R = CursorRow, V = VisibleLines;
    // n + C - F is the row just after the pattern's last line. With 20 rows, C = 10, n = 64 and F
    // = 60 the last usable row is 13. The cursor walks down until it meets the centre row or that
    // limit; on the centre row it stays put and the pattern scrolls beneath it.
    if (R < std::min(V, n + C - F) - 1 && R != C)
        ++CursorRow;
    else if (cursorLine() < n - 1)
        ++CentreLine;
    else if (!anyModifier)
        nextPositionAtEnd(true);
    afterMove(shift, true);
}

void TTracks::moveUp(bool shift, bool anyModifier)
{
    const int C = CentreRow, F = CentreLine, R = CursorRow;
    if (std::max(C - F, 0) < R && R != C)
        --CursorRow;
    else if (cursorLine() > 0)
        --CentreLine;
    else if (!anyModifier)
        nextPositionAtEnd(false);
    afterMove(shift, true);
}

void TTracks::pageUp(bool shift)
{
    const int n = patternLength();
    const int C = CentreRow, V = VisibleLines;
    if (cursorLine() != 0) {
        // Away from the centre and the top, the first press only takes the cursor to the highest
        // visible line of the pattern; scrolling starts with the next one.
        if (CursorRow != C && CursorRow != 0) {
            CursorRow = std::max(C - CentreLine, 0);
        } else {
            CentreLine = std::max(CentreLine - V, 0);
            if (cursorLine() < 0)
                CursorRow = C - CentreLine;
        }
    } else if (!shift) {
        CentreLine = n - 1;
        CursorRow = C;
    }
    afterMove(shift, true);
}

void TTracks::pageDown(bool shift)
{
    const int n = patternLength();
    const int C = CentreRow, V = VisibleLines;
    if (cursorLine() != n - 1) {
        if (CursorRow == C || CursorRow == V - 1) {
            CentreLine = std::min(CentreLine + V, n - 1);
            if (cursorLine() > n - 1)
                CursorRow = n + C - CentreLine - 1;
        } else {
            CursorRow = std::min(n + C - CentreLine - 1, V - 1);
        }
    } else if (!shift) {
        CentreLine = 0;
        CursorRow = C;
    }
    afterMove(shift, true);
}

void TTracks::goToLine(int line, bool shift)
{
    // Clamping makes any line number acceptable, and the cursor returns to the centre row.
    CentreLine = std::clamp(line, 0, patternLength() - 1);
    CursorRow = CentreRow;
    afterMove(shift, true);
}

void TTracks::jumpToPartner(bool left)
{
    emit partnerJumpRequested(left);
}

void TTracks::enterFromPartner(bool fromRight)
{
    // The cursor enters at the edge facing the view it came from. Focus is taken before afterMove
    // so that the caret is drawn.
    CursorColumn = fromRight ? LastColumn : 0;
    collapseSelection();
    setFocus();
    afterMove(false, false);
}

// Changes the column only; the caller finishes with afterMove. At the left edge the partner window
// is asked to take over and the column stays as it is.
void TTracks::moveLeft(bool ctrl)
{
    int c = CursorColumn;
    if (ctrl) {
        if (c <= 4)
            return jumpToPartner(true);
        int target = 0;
        // The last start below the cursor wins: from column 14 that is 12, and from 12 it is 8.
        for (int s : GroupStarts)
            if (s < c)
                target = s;
        CursorColumn = target;
    } else {
        if (c == 0)
            return jumpToPartner(true);
        // From a sample column, four back is the first character of the note, passing the
        // separator and the note's other two characters.
        if (c == 12 || c == 26 || c == 40) {
            c -= 4;
        } else {
            --c;
            if (isSeparator(c))
                --c;
        }
        CursorColumn = std::max(c, 0);
    }
}

void TTracks::moveRight(bool ctrl)
{
    int c = CursorColumn;
    if (ctrl) {
        // From the last field there is no further start inside the line, so the move leaves for
        // the partner.
        if (c >= 44)
            return jumpToPartner(false);
        for (int s : GroupStarts) {
            if (s > c) {
                CursorColumn = s;
                break;
            }
        }
    } else {
        if (c == LastColumn)
            return jumpToPartner(false);
        ++c;
        if (isSeparator(c))
            ++c;
        // One step right of a note's first character lies inside the note, so the cursor goes on
        // to the sample: 8 becomes 9, then 12.
        if (c == 9 || c == 23 || c == 37)
            c += 3;
        CursorColumn = std::min(c, LastColumn);
    }
}

// Moves between the notes of the channels, with column 0 as the leftmost stop. There is no
// wrapping: forwards from the third channel and backwards from the envelope and noise columns the
// cursor stays. The selection collapses in either case.
void TTracks::tabMove(bool backwards)
{
    const int c = CursorColumn;
    if (!backwards) {
        if (c >= 22 && c <= 34)
            CursorColumn = 36;
        else if (c >= 8 && c <= 20)
            CursorColumn = 22;
        else if (c < 7)
            CursorColumn = 8;
    } else {
        if (c >= 8 && c <= 20)
            CursorColumn = 0;
        else if (c >= 22 && c <= 34)
            CursorColumn = 8;
        else if (c >= 36)
            CursorColumn = 22;
    }
    afterMove(false, false);
}

// Puts the cursor at the first cell and the anchor at the last. It does not go through afterMove,
// which would collapse the selection without Shift.
void TTracks::selectAll()
{
    CentreLine = 0;
    CursorRow = CentreRow;
    CursorColumn = 0;
    AnchorColumn = LastColumn;
    AnchorLine = patternLength() - 1;
    NoteCaret = false;
    emit cursorMoved();
    update();
}

// Handles navigation and view commands here, then offers keypad keys to keypadKey, and passes
// whatever is left to the window through editKeyPressed.
void TTracks::keyPressEvent(QKeyEvent* e)
{
    if (owner_ && !owner_->patternEditorMayEdit())
        return;
    // The keypad flag is masked out, so arrows that carry it still count as unmodified and can
    // pass the ends of a pattern.
    const Qt::KeyboardModifiers mods
        = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool any = mods != Qt::NoModifier;
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const int n = patternLength();
    // The same key reports as 5 or as Clear depending on Num Lock, so both are accepted.
    if (ctrl && !shift && keypad && (e->key() == Qt::Key_5 || e->key() == Qt::Key_Clear))
        return selectAll();
    switch (e->key()) {
    case Qt::Key_Down:
        ctrl ? goToLine(n - 1, shift) : moveDown(shift, any);
        return;
    case Qt::Key_Up:
        ctrl ? goToLine(0, shift) : moveUp(shift, any);
        return;
    case Qt::Key_PageUp:
        ctrl ? goToLine(n / 2, shift) : pageUp(shift);
        return;
    case Qt::Key_PageDown:
        ctrl ? goToLine(n / 4 * 3, shift) : pageDown(shift);
        return;
    case Qt::Key_Home:
        if (ctrl)
            return goToLine(0, shift);
        CursorColumn = 0;
        return afterMove(shift, false);
    case Qt::Key_End:
        if (ctrl)
            return goToLine(n - 1, shift);
        CursorColumn = LastColumn;
        return afterMove(shift, false);
    case Qt::Key_Left:
        moveLeft(ctrl);
        return afterMove(shift, false);
    case Qt::Key_Right:
        moveRight(ctrl);
        return afterMove(shift, false);
    case Qt::Key_Tab:
        return tabMove(false);
    // Qt reports Shift+Tab as a key of its own, so the direction comes from the key and not from
    // the Shift flag.
    case Qt::Key_Backtab:
        return tabMove(true);
    case Qt::Key_A:
        // Only plain Ctrl+A selects; in other combinations the key goes on to the editing
        // handlers.
        if (mods == Qt::ControlModifier)
            return selectAll();
        break;
    case Qt::Key_Space:
        emit toggleAutoStepRequested();
        return;
    case Qt::Key_0:
        // Only the keypad's 0 is a command. The 0 of the main row is data and falls through to the
        // editing handlers.
        if (keypad) {
            emit toggleAutoEnvRequested();
            return;
        }
        break;
    case Qt::Key_QuoteLeft:
        if (mods == Qt::NoModifier) {
            emit positionListFocusRequested();
            return;
        }
        break;
    default:
        break;
    }
    if (keypad && keypadKey(e->key(), mods))
        return;
    // Data entry and the editing keys belong to the window's input handlers.
    emit editKeyPressed(e);
}

// Returns true when the key was used up by a signal; false lets keyPressEvent forward it as an
// editing key.
bool TTracks::keypadKey(int key, Qt::KeyboardModifiers mods)
{
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Minus: {
        const int d = key == Qt::Key_Plus ? 1 : -1;
        if (!shift && !ctrl) {
            emit patternStepRequested(d);
            return true;
        }
        if (ctrl && !shift) {
            emit positionStepRequested(d);
            return true;
        }
        return false; // transposing the selection is an editing command
    }
    case Qt::Key_Slash:
        if (!shift && !ctrl) {
            emit envelopeAsNoteToggleRequested();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TTracks::keyReleaseEvent(QKeyEvent* e)
{
    emit editKeyReleased(e);
}

void TTracks::focusInEvent(QFocusEvent*)
{
    // The caret shape is worked out again here because the column may have been set while the view
    // had no focus.
    NoteCaret = isNoteColumn(CursorColumn);
    const QString help = columnHelp();
    setToolTip(QString(help).replace('\r', '\n'));
    emit helpChanged(help);
    emit cursorMoved();
    update();
}

void TTracks::focusOutEvent(QFocusEvent*)
{
    MouseSelecting = false;
    emit focusLeft();
    // Cleared after focusLeft, so a directly connected slot can still read which key was held.
    HeldKey = 0;
    update();
}

void TTracks::TracksMoveCursorMouse(int x, int y, bool rightAlone, bool moving, bool shift)
{
    if (moving && !MouseSelecting)
        return;
    const int n = patternLength();
    const int C = CentreRow, F = CentreLine;
    int column = x / CharWidth - lineNumberWidth(liveSettings());
    int row = y >= 0 ? y / CharHeight : -((-y + CharHeight - 1) / CharHeight);
    const int firstRow = C - F, lastRow = n + C - F - 1;
    if (moving) {
        row = std::clamp(row, firstRow, lastRow);
        column = std::clamp(column, 0, LastColumn);
        if (isSeparator(column))
            --column;
    } else {
        MouseSelecting = row >= firstRow && row <= lastRow && column >= 0 && column <= LastColumn
            && !isSeparator(column);
    }
    if (row >= firstRow && row <= lastRow && column >= 0 && column <= LastColumn && !isSeparator(column)) {
        if (column == 9 || column == 10 || column == 23 || column == 24 || column == 37 || column == 38)
            column = column <= 10 ? 8 : column <= 24 ? 22 : 36;
        const int line = F + row - C;
        if (rightAlone && !moving) {
            const int c0 = std::min(AnchorColumn, CursorColumn), c1 = std::max(AnchorColumn, CursorColumn);
            const int l0 = std::min(AnchorLine, cursorLine()), l1 = std::max(AnchorLine, cursorLine());
            if (column >= c0 && column <= c1 && line >= l0 && line <= l1) {
                MouseSelecting = false;
                return;
            }
        }
        if (column != CursorColumn || line != cursorLine()) {
            CursorColumn = column;
            if (row >= VisibleLines) {
                CentreLine += row - VisibleLines + 1;
                CursorRow = VisibleLines - 1;
            } else if (row < 0) {
                CentreLine += row;
                CursorRow = 0;
            } else {
                CursorRow = row;
            }
            if (!shift)
                collapseSelection();
        } else if (!shift) {
            collapseSelection();
        }
    }
    NoteCaret = isNoteColumn(CursorColumn);
    emit helpChanged(columnHelp());
    emit cursorMoved();
    update();
}

void TTracks::mousePressEvent(QMouseEvent* e)
{
    // Focus comes first, since mouseMoveEvent ignores drags while the view has none.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    TracksMoveCursorMouse(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()),
        e->buttons() == Qt::RightButton, false, e->modifiers() & Qt::ShiftModifier);
}

void TTracks::mouseMoveEvent(QMouseEvent* e)
{
    // Drags are passed with shift set, so the anchor stays where the press put it and the
    // selection follows the mouse.
    if ((e->buttons() & (Qt::LeftButton | Qt::RightButton)) && hasFocus())
        TracksMoveCursorMouse(
            static_cast<int>(e->position().x()), static_cast<int>(e->position().y()), false, true, true);
}

void TTracks::wheelEvent(QWheelEvent* e)
{
    // Accepting the event keeps Qt from passing it on to a parent widget.
    e->accept();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const int n = patternLength();
    const bool down = e->angleDelta().y() < 0;
    if (down) {
        if (CentreLine < n - 1) {
            ++CentreLine;
            // Moving the cursor's row against the scroll keeps it on its line. On the centre row
            // or at the top edge it travels with the view instead, so its line changes and the
            // selection collapses unless Shift is held.
            if (CursorRow != 0 && CursorRow != CentreRow)
                --CursorRow;
            else if (!shift)
                collapseSelection();
        } else {
            nextPositionAtEnd(true);
        }
    } else {
        if (CentreLine >= 1) {
            --CentreLine;
            // The same for scrolling up, where the bottom row is the edge that carries the cursor
            // along.
            if (CursorRow != VisibleLines - 1 && CursorRow != CentreRow)
                ++CursorRow;
            else if (!shift)
                collapseSelection();
        } else {
            nextPositionAtEnd(false);
        }
    }
    emit cursorMoved();
    update();
}

} // namespace zk
