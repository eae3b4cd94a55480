// Program-wide state that every editor window reads: the live settings, the
// pattern editor font, the channel display order and the current pattern
// colours. The main window owns and changes it; editors only read it (and
// clear the change flags).
#pragma once

#include <QColor>
#include <QFont>

#include <array>
#include <cstdint>

#include "editor/key_codes.h"
#include "editor/settings_values.h"

namespace zk {

// The eight pattern editor colours of the current colour theme.
struct TrackColors {
    QColor TrkClBk, TrkClTxt, TrkClHlBk, TrkClSelBk, TrkClSelTxt, AltTrkClBk, AltTrkClTxt, AltTrkClHlBk;
};

// The colours of the first built-in theme, "Default", drawn until a theme is applied.
TrackColors defaultTrackColors();

struct EditorGlobals {
    // The program's live settings: the main window's (a default set while
    // there is none). The main window changes them; the envelope-as-note
    // switch of an editor window sets its own key.
    Settings* settings = nullptr;
    QFont patternFont;
    std::array<int, 3> ChanAlloc { 0, 1, 2 }; // chip channel shown in display column 0..2
    bool fontsChanged = false;
    bool linesChanged = false;
    TrackColors colors = defaultTrackColors();
    // What each key means in a note column (usNoteKeys).
    const std::array<uint8_t, 256>& NoteKeys = usNoteKeys();
};

EditorGlobals& editorGlobals();

// The live settings (editorGlobals().settings).
Settings& liveSettings();

// Line numbers take four characters in decimal, three in hexadecimal.
int lineNumberWidth(const Settings& s);
// The level a module gets from the setting FeaturesLevel: 0 and 2 as they
// are, anything else (the default 3 included) the program's own level 1, as
// the player treats unknown levels.
int moduleFeaturesLevel(const Settings& s);

// The system's monospaced font of that family name, or of the fallbacks
// "Lucida Console" and "Courier New", or the system's fixed font; the name
// stays the configured one so it is written back unchanged.
QFont patternEditorFont(const QString& family, int pointSize, bool bold);

} // namespace zk
