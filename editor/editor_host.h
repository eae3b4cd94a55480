// What an editor window asks of the frame that holds it: the window list,
// captions, recent files, saving, pairing, playback state and layout. The
// main window implements it; tests may implement it too.
#pragma once

#include <QString>

#include <QStringList>
#include <functional>

#include "formats/load_context.h"

namespace zk {

class TMDIChild;

// Text of the window list's fixed first entry (no partner).
inline const char* const NoPartnerText = "2nd soundchip is disabled";

class EditorHost {
public:
    virtual ~EditorHost() = default;

    // The window's caption changed: update its window list entry.
    virtual void windowCaptionChanged(TMDIChild* w) = 0;
    // The main window's caption (e.g. "1: new module - Zelvik Tracker II").
    virtual void setMainCaption(const QString& caption) = 0;
    virtual void AddFileName(const QString& file) = 0;
    // False when the user declines to overwrite an existing file.
    virtual bool AllowSave(const QString& file) = 0;
    // Writes the window's module (and its Turbo Sound partner) to `file`, as
    // text or PT3. False after telling the user why it failed.
    virtual bool SavePT3(TMDIChild* w, const QString& file, bool asText) = 0;
    // Runs the Turbo Sound selection dialog for `w`; returns the chosen window
    // list entry (0 = none) or -1 on cancel.
    virtual int selectTurboSoundEntry(TMDIChild* w, int preselected) = 0;
    // Window list: entry index of a window (0 when not listed) and the window
    // and text of an entry.
    virtual int windowListIndex(TMDIChild* w) const = 0;
    virtual TMDIChild* windowListWindow(int index) const = 0;
    virtual QString windowListText(int index) const = 0;
    // The window is closing: stop its playback, leave the window list, unpair.
    virtual void childClosing(TMDIChild* w) = 0;
    virtual void childActivated(TMDIChild* w) = 0;
    // Playback: is the whole song of `w` playing (alone or as a pair)?
    virtual bool isPlayingSong(TMDIChild* w) const = 0;
    // Any song or pattern playing (line auditions excluded).
    virtual bool isPlayingSongOrPattern() const = 0;
    virtual void RestartPlayingPos(TMDIChild* w, int position) = 0;
    virtual void StopAndRestart() = 0;
    virtual void ChangeDupNoteParams() = 0;
    virtual void ChangeBetweenPatterns() = 0;

    // ---- Pattern editor play and commands (defaults: nothing) ----
    // Sounds `line` of w's pattern until stopped (the line audition).
    virtual void RestartPlayingLine(TMDIChild* w, int line)
    {
        (void)w;
        (void)line;
    }
    // Plays w's pattern from its cursor line (Enter held).
    virtual void RestartPlayingPatternLine(TMDIChild* w) { (void)w; }
    // Stops the sound when w plays a pattern or a line audition.
    virtual void stopEditorPlay(TMDIChild* w) { (void)w; }
    // Stops the sound when w plays a line audition.
    virtual void stopLineAudition(TMDIChild* w) { (void)w; }
    // w plays its song or a pattern: its pattern editor takes no keys.
    virtual bool playsSongOrPatternOf(const TMDIChild* w) const
    {
        (void)w;
        return false;
    }
    // The Enter key of the pattern editor is held (pattern play moves on).
    virtual void setEnterHeld(bool held) { (void)held; }
    // The player's note of a channel, from which a line audition slides.
    virtual void setAuditionNote(int channel, int note)
    {
        (void)channel;
        (void)note;
    }
    // Runs the named command of the frame if it is enabled.
    virtual void runCommand(const char* name) { (void)name; }
    // A module of another format loaded with notes on what the import changed.
    virtual void showImportNotes(const QString& file, const QStringList& notes)
    {
        (void)file;
        (void)notes;
    }
    // The window's undo position or count changed.
    virtual void undoStateChanged(TMDIChild* w) { (void)w; }

    // ---- Sample and ornament pages (defaults: nothing) ----
    // A test line play of w stops sounding at once; the device stays open
    // so that the next test note starts without reopening it.
    virtual void pauseLineAudition(TMDIChild* w) { stopLineAudition(w); }
    // The note the test channel slides from (no effect during song or pattern play).
    virtual void setTestNote(int note) { (void)note; }
    // "Test Forever (Sample/Ornament)" and "Highlight Speed-rel positions for
    // sample and ornament".
    virtual bool testForever() const { return false; }
    virtual bool highlightSpeed() const { return false; }
    // A help text for the status bar.
    virtual void showHelp(const QString& text) { (void)text; }

    // ---- Module tools (defaults: none) ----
    // The note table of the module the player was last prepared with, in
    // which transpositions match envelope periods to notes; -1 for none.
    virtual int preparedNoteTable() const { return -1; }
    // SetToolsPattern: the tool windows take this pattern number.
    virtual void setToolsPattern(int pattern) { (void)pattern; }
    // Runs `change` with the playing sound held off the modules it reads.
    virtual void whilePaused(const std::function<void()>& change) { change(); }
    // The FXM importer's parameter question (the frame's parameter dialog);
    // false cancels the import. Without a dialog the proposal stands.
    virtual bool askFxmParameters(FxmParameters& params)
    {
        (void)params;
        return true;
    }
};

// A change of w's module through its host's whilePaused (directly without a host).
inline void changeModule(EditorHost* host, const std::function<void()>& change)
{
    if (host)
        host->whilePaused(change);
    else
        change();
}

} // namespace zk
