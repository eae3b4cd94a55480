// Program-wide editor state and the default colours.
#include "editor/editor_globals.h"

#include <QFontDatabase>

#include "editor/color_themes.h"

namespace zk {

TrackColors defaultTrackColors()
{
    // front() needs at least one built-in theme in the list.
    return builtInThemes().front().trackColors();
}

EditorGlobals& editorGlobals()
{
    // Built on the first call, so the colours' initialiser reads the themes then and not during
    // static start-up.
    static EditorGlobals g;
    return g;
}

Settings& liveSettings()
{
    // Shared by the calls made while no settings are set; a change written to it stays here and
    // isn't carried into the settings set later.
    static Settings defaults;
    EditorGlobals& g = editorGlobals();
    return g.settings ? *g.settings : defaults;
}

int lineNumberWidth(const Settings& s)
{
    return s.DecBaseLines ? 4 : 3;
}

int moduleFeaturesLevel(const Settings& s)
{
    return s.FeaturesLevel == 0 || s.FeaturesLevel == 2 ? s.FeaturesLevel : 1;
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
    // Qt takes only sizes above zero here, so zero or less keeps the font's own size.
    if (pointSize > 0)
        f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

} // namespace zk
