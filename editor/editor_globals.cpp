// Program-wide editor state and the default colours.
#include "editor/editor_globals.h"

#include <QFontDatabase>

namespace zk {

namespace {

// Colours as stored by the theme rules: a signed integer, red in the low byte.
QColor fromWinColor(long v)
{
    return QColor(
        static_cast<int>(v & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>((v >> 16) & 0xff));
}

} // namespace

TrackColors defaultTrackColors()
{
    const long bk = 0xf0f0f0, txt = 0x2d2319, hl = 0xe0e0e0, selBk = 0x735532, selTxt = 0xfff5eb;
    long alt = bk - 3355443;
    if (alt < 0)
        alt = 0;
    long altTxt = bk < txt ? alt + 5395026 : alt - 5395026;
    if (altTxt < 0)
        altTxt = 0;
    long altHl;
    if (bk < hl) {
        altHl = alt + 1513239;
    } else {
        altHl = alt - 1513239;
        if (altHl < 0)
            altHl = alt + 1513239;
    }
    TrackColors c;
    c.TrkClBk = fromWinColor(bk);
    c.TrkClTxt = fromWinColor(txt);
    c.TrkClHlBk = fromWinColor(hl);
    c.TrkClSelBk = fromWinColor(selBk);
    c.TrkClSelTxt = fromWinColor(selTxt);
    c.AltTrkClBk = fromWinColor(alt);
    c.AltTrkClTxt = fromWinColor(altTxt);
    c.AltTrkClHlBk = fromWinColor(altHl);
    return c;
}

EditorGlobals& editorGlobals()
{
    static EditorGlobals g;
    return g;
}

QFont patternEditorFont(const QString& family, int pointSize, bool bold)
{
    const QStringList families = QFontDatabase::families();
    QFont f;
    if (families.contains(family))
        f = QFont(family);
    else if (families.contains("Lucida Console"))
        f = QFont("Lucida Console");
    else if (families.contains("Courier New"))
        f = QFont("Courier New");
    else
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

} // namespace zk
