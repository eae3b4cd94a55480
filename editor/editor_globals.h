// Program-wide state that every editor window reads: the pattern editor font
// and line count, the channel display order, the editing switches, the
// current pattern colours and the interrupt frequency. The main window owns
// and changes it; editors only read it (and clear the change flags).
#pragma once

#include <QColor>
#include <QFont>

#include <array>
#include <cstdint>

#include "editor/key_codes.h"

namespace zk {

// The eight pattern editor colours of the current colour theme.
struct TrackColors {
    QColor TrkClBk, TrkClTxt, TrkClHlBk, TrkClSelBk, TrkClSelTxt, AltTrkClBk, AltTrkClTxt, AltTrkClHlBk;
};

// The colours of the first built-in theme, "Default", drawn until a theme is applied.
TrackColors defaultTrackColors();

struct EditorGlobals {
    QFont patternFont;
    int TrackNumberOfLines = 31;
    std::array<int, 3> ChanAlloc { 0, 1, 2 }; // chip channel shown in display column 0..2
    int ChanAllocIndex = 0;
    bool EnvelopeAsNote = false;
    bool DupNoteParams = false;
    bool MoveBetweenPatterns = false;
    bool DecBaseLines = false;
    bool DecBaseNoise = false;
    bool DisableSeparators = false;
    bool fontsChanged = false;
    bool linesChanged = false;
    int lineNumberWidth() const { return DecBaseLines ? 4 : 3; }
    int interruptFreq = 48828; // millihertz
    int DefaultTable = 2;
    int featuresLevel = 3; // setting FeaturesLevel, given to new modules
    // The level a module gets from the setting: 0 and 2 as they are, anything
    // else (the default 3 included) the program's own level 1, as the player
    // treats unknown levels.
    int moduleFeaturesLevel() const { return featuresLevel == 0 || featuresLevel == 2 ? featuresLevel : 1; }
    bool zelvikHeader = true; // setting ZelvikModuleHeader
    bool detectFeaturesLevel = true;
    bool detectModuleHeader = true;
    TrackColors colors = defaultTrackColors();
    // What each key means in a note column (usNoteKeys).
    const std::array<uint8_t, 256>& NoteKeys = usNoteKeys();
};

EditorGlobals& editorGlobals();

// The system's monospaced font of that family name, or of the fallbacks
// "Lucida Console" and "Courier New", or the system's fixed font; the name
// stays the configured one so it is written back unchanged.
QFont patternEditorFont(const QString& family, int pointSize, bool bold);

} // namespace zk
