// TMainForm: the tracker's main window. A multi-document area of editor
// windows, the menus, tool bar and actions, the recent files, the window list
// used for Turbo Sound pairing, drag and drop, the settings (LoadOptions,
// SaveOptions) and the playback commands with their control disabling.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/render_dialog.h"
#include "app/settings.h"
#include "core/status.h"
#include "dialogs/hot_keys.h"
#include "editor/color_themes.h"
#include "editor/editor_host.h"

class QAction;
class QDockWidget;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;

namespace zk {

class AYEmulator;
class ExportZX;
class TMDIChild;
class PlaybackLink;
class ImportNotesDialog;
class TGlbTrans;
class TPositionMenu;
class TTrMng;
class TMidiInput;
class TForm1;
class TFXMParams;
class TToglSams;
class TSSelectDialog;

// How applySettings treats a value: at start-up every key is applied; a
// reload after another instance saved leaves the window, the channel
// allocations, the note-entry switches, the volume and the looping alone;
// from the options dialog only the keys it shows that differ are applied.
enum class ApplyMode { Start, Synchronise, Dialog };

class TMainForm final : public QMainWindow, public EditorHost {
    Q_OBJECT
public:
    // `configPath` empty: the user's config.ini.
    explicit TMainForm(const QString& configPath = QString());
    ~TMainForm() override;

    // ---- State ----
    int LastChildId = 0;
    // The program's live settings, which the editors read too: every value
    // in use, changed by the commands and handed to the owners that act on
    // a change by applySettings. The hot keys, the colour themes, the sound
    // dock and the window's place are held by their owners
    // (currentSettings collects them).
    Settings settings;
    bool layoutLock = false, opening = false, closing = false;
    // Set while the options dialog fills its controls: settings it applies
    // then do not redraw the editors.
    bool redrawSuspended = false;

    AYEmulator& emulator();
    QMdiArea* mdiArea() const { return mdi_; }
    QAction* action(const QString& name) const;
    TMDIChild* activeChild() const;
    std::vector<TMDIChild*> children() const;
    int GetChildsCount() const { return static_cast<int>(children().size()); }
    QString configPath() const { return configPath_; }

    // ---- Documents ----
    // Creates a window (and a second for a Turbo Sound file); null when loading failed.
    TMDIChild* CreateModuleWindow(const QString& file = QString());
    void FileNew1Execute();
    void FileOpen1Execute();
    void openFiles(const QStringList& files); // at most 17, the last first
    void OpenRecent(int index);
    void AddFileName(const QString& file) override;
    bool AllowSave(const QString& file) override;
    // As AllowSave, for a file that holds no module (an export, a render):
    // the file of a module open in a window is refused, since replacing it
    // would leave that window's module nowhere but in memory, with nothing
    // to say it needs saving.
    bool AllowExport(const QString& file);
    bool SavePT3(TMDIChild* w, const QString& file, bool asText) override;
    // File, Exports, "Save in SNDH (Atari ST)": the save dialog, then SaveSNDH.
    void SaveSNDHMenuClick();
    // Writes the window's module with the ST player to `file` (the name as
    // saved): compile failures are shown before the year box; nothing is
    // created unless the whole file is written. False when nothing was saved.
    bool SaveSNDH(TMDIChild* w, const QString& file);
    // File, Exports, "Render to file...": the render dialog (TRenderDlg) for
    // the active window's song and its Turbo Sound partner's.
    void RenderToFileClick();
    void CheckCommandLine(const QStringList& args);
    QString openDialogFolder() const { return lastOpenFolder_; }
    // "Save with ZX Spectrum player" and its kept state.
    ExportZX& exportZX();
    void RedrawChilds();

    // ---- Window list ----
    void AddWindowListItem(TMDIChild* w);
    void DeleteWindowListItem(TMDIChild* w);
    int windowListIndex(TMDIChild* w) const override;
    TMDIChild* windowListWindow(int index) const override;
    QString windowListText(int index) const override;
    void windowCaptionChanged(TMDIChild* w) override;
    void setMainCaption(const QString& caption) override;
    int selectTurboSoundEntry(TMDIChild* w, int preselected) override;
    void childClosing(TMDIChild* w) override;
    void childActivated(TMDIChild* w) override;
    bool askFxmParameters(FxmParameters& params) override;

    // ---- Layout ----
    void SetNewChildPosition(QMdiSubWindow* s);
    void SetChildsPosition(int previousCount);
    void ChildsWinStateControl();
    void AutoSizeForChilds();
    // Moves and shrinks the frame, title bar and borders included, into the
    // available area of its screen (not while maximised or minimised).
    void keepFrameOnScreen();
    // Whether that check is still to come after the frame was shown or moved;
    // running it now, without the wait.
    bool frameCheckPending() const;
    void checkFrameNow();
    // Several windows that run past the frame's client area are laid out in it.
    void fitWindowsIntoFrame();
    // Tiles the windows one above the other (horizontally) or side by side.
    void tileWindows(bool horizontally);

    // ---- Settings ----
    // A settings file that cannot be read (a pipe, a device, too large) is
    // named in the status bar and on standard error; start-up goes on with
    // the defaults, a reload keeps the settings in use.
    void LoadOptions(bool synchronising = false);
    // Writes the settings file; never over one that could not be read. A failure carries the system's reason;
    // the callers hand it to the last-resort handler (ReportSettingsFailure).
    Status SaveOptions();
    // Shows a failed settings save as an error no handler took
    // (TrackerApplication::AppException), which ends the program.
    static void ReportSettingsFailure(const Status& failure);
    // The open dialog's filter list, from the format table.
    static QString openFilter();
    // The toolbar caption of standard allocation 0..6; "" for any other.
    static QString allocationCaption(int allocation);
    // Every setting in use (what SaveOptions writes): the live settings with
    // the values their owners hold.
    Settings currentSettings() const;
    // The one apply step: takes the values the mode applies into the live
    // settings and tells each owner of a taken value (the emulator,
    // playback, timers, fonts, the editors), in a fixed order.
    void applySettings(const Settings& s, ApplyMode mode);
    // The options dialog ("Options...", Ctrl+Shift+O): shown modally; OK
    // writes config.ini, Cancel restores what the dialog changed.
    void Options1Click();
    TForm1* optionsDialog() const { return options_; }
    TToglSams* toggleSamplesWindow() const { return toggleSamples_; }
    TSSelectDialog* turboSoundDialog() const { return tsSelect_; }
    // Creates the dialogs that live as long as the frame (program entry order).
    void createDialogs();

    // ---- Hot keys ----
    const HotKeyTable& hotKeys() const { return hotKeys_; }
    // Stores the key text of entry `index` and sets its command's shortcut.
    void ApplyHotKey(int index, const QString& text);

    // ---- Colour themes (user themes first, then the fifteen built-in) ----
    const std::vector<TColorTheme>& themes() const { return themes_; }
    int currentThemeIndex() const;
    // Makes the theme current; the editors are redrawn when its name differs
    // from the one applied before.
    void ApplyTheme(int index);
    // The theme of exactly that name, else "Default".
    void ApplyThemeByName(const QString& name);
    // User themes only: new colours (redrawn when current), a new name, removal
    // (the first theme becomes current). addTheme puts a theme first and applies it.
    void setThemeColors(int index, const TColorTheme& colors);
    int addTheme(TColorTheme t);
    void renameTheme(int index, const QString& name);
    void deleteTheme(int index);
    // Rewrites the audio and emulation keys with fixed values (error handler).
    // A failure carries the system's reason when the file cannot be written.
    static Status ResetOptions(const QString& configPath = QString());

    // ---- Commands ----
    void updateActions();
    void SetEmulatingChip(int chip);
    void ToggleChipExecute();
    void ToggleChanAllocExecute();
    void SetChannelsAllocationVis(int index);
    void SetIntFreqEx(int millihertz);
    void SetBar(int group, bool visible);
    void Togglesamples1Click();
    void ChangeDupNoteParams() override;
    void ChangeBetweenPatterns() override;
    void setLooping(bool on);
    void setLoopingAll(bool on);
    void syncLooping();

    // ---- Playback ----
    bool isPlayingSong(TMDIChild* w) const override;
    bool isPlayingSongOrPattern() const override;
    bool isPlaying() const;
    void RestartPlayingPos(TMDIChild* w, int position) override;
    void StopAndRestart() override;
    void PlayFromStart(); // F6
    void PlayFromPosition(); // F5
    void PlayPattern(); // F8, from line 0
    void PlayPatternFromLine(); // F7
    void StopPlayback();
    // The pattern editor's plays (EditorHost).
    void RestartPlayingLine(TMDIChild* w, int line) override;
    void RestartPlayingPatternLine(TMDIChild* w) override;
    void stopEditorPlay(TMDIChild* w) override;
    void stopLineAudition(TMDIChild* w) override;
    bool playsSongOrPatternOf(const TMDIChild* w) const override;
    void setEnterHeld(bool held) override;
    void setAuditionNote(int channel, int note) override;
    void runCommand(const char* name) override;
    void undoStateChanged(TMDIChild* w) override;
    void showImportNotes(const QString& file, const QStringList& notes) override;
    ImportNotesDialog* importNotes() const { return importNotes_; }
    void pauseLineAudition(TMDIChild* w) override;
    void setTestNote(int note) override;
    bool testForever() const override { return settings.TestForever; }
    bool highlightSpeed() const override { return settings.HighlightSpeed; }
    void showHelp(const QString& text) override;
    void DisableControls();
    void CheckSecondWindow();
    void RestoreControls(bool centreCursor = true);
    // Packed playing positions of chips 1 and 2 (the redraw message).
    void umredrawtracks(uint32_t chip1, uint32_t chip2);
    void umplayingoff();
    void umfinalizewo();
    TMDIChild* playingWindow(int i) const { return playing_[static_cast<size_t>(i)]; }
    void setPlayingWindows(TMDIChild* first, TMDIChild* second);
    PlaybackLink* playbackLink() const { return playback_.get(); }

    // ---- Module tools (main_window_tools.cpp) ----
    int preparedNoteTable() const override;
    void setToolsPattern(int pattern) override;
    void whilePaused(const std::function<void()>& change) override;
    TTrMng* tracksManager() const { return trMng_; }
    TGlbTrans* globalTransposition() const { return glbTrans_; }
    TPositionMenu* positionMenu() const { return positionMenu_; }

    // ---- MIDI keyboard ----
    TMidiInput* midiInput() const { return midi_.get(); }
    int MidiDeviceCount() const;
    int MidiDevice() const;
    QString MidiDeviceName() const;
    // The options dialog's buttons: the next device if there is one (errors
    // ignored); the previous one unless the current is the first, false when
    // opening it failed; stop and close, ignoring errors.
    void MidiNextDevice();
    bool MidiPreviousDevice();
    void MidiStop();
    // Takes the waiting messages and hands their notes to the active window.
    void midiin1MidiInput();

    // ---- Backups and instance synchronisation ----
    void ChangeBackupTimer();
    void SaveBackups();
    QTimer* backupTimer() const { return backupTimer_; }
    QTimer* syncCheckTimer() const { return syncCheck_; }
    QTimer* syncFinishTimer() const { return syncFinish_; }
    QString syncFilePath() const { return syncFile_; }
    // What this instance writes into the notice: unique per main window.
    QString instanceId() const { return instanceId_; }
    void SyncCheckTimerTimer();
    void SyncFinishTimerTimer();

    // ---- Emergency backups ----
    // The program is about to end on an error: every modified module of every
    // main window is written in the text format into the settings folder's
    // "Emergency" folder. Returns the files written; never throws.
    static QStringList WriteEmergencyBackups();
    QString emergencyFolder() const;
    // At start-up: offers to open the emergency backups newer than their
    // modules; either way they are offered only once.
    void OfferEmergencyBackups();
signals:
    // A theme became current (the options dialog shows its colours).
    void themeApplied(int index);
    void playingChanged(bool playing);

protected:
    void closeEvent(QCloseEvent* e) override;
    // Keeps the caption setMainCaption gave: a maximised editor window with
    // a close box would append its own title to it.
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void OpenMidiInput();
    // Play needs a position; without one the status bar says so.
    bool hasPositions(TMDIChild* c);
    // A note of the line just played whose sample is empty: the status bar
    // names the sample and where to shape it.
    void hintEmptySample(TMDIChild* w, int line);
    void BuildColorThemes();
    // Instance synchronisation: the sync file and its timers at start-up, and
    // the notice to other instances after a save.
    void StartSynchronisation();
    Status SendSyncMessage();
    // Sets every command's shortcut from the hot-key table.
    void ApplyHotKeys();
    void createActions();
    void createMenus();
    void createMenuKey();
    void createSoundDock();
    void createToolBar();
    QAction* addAction(const QString& name, const QString& caption, const QKeySequence& shortcut = {});
    void updateRecentItems();
    void FormClose();
    template <class F> void runPlayCommand(F command);
    // Equal sample rate, bits, channels, buffers and device.
    static bool sameAudio(const Settings& a, const Settings& b);
    void editDispatch(int which); // 0 cut, 1 copy, 2 paste
    // Module tools: the commands, their enabling, the position list's menu,
    // the tool windows, and the window whose module the player took last.
    void createToolCommands();
    void updateToolActions(TMDIChild* c, QWidget* focus);
    void attachPositionMenu(TMDIChild* c);
    bool patternDispatch(int which);
    void notePrepared(TMDIChild* c);

    QString configPath_;
    QString mainCaption_; // the caption of the frame, as setMainCaption set it
    QMdiArea* mdi_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QSlider* volume_ = nullptr;
    std::map<QString, QAction*> actions_;
    std::array<QAction*, 6> recentItems_ {};
    QAction* recentSeparator_ = nullptr;
    std::array<std::vector<QAction*>, 3> barGroups_;
    std::array<QAction*, 3> barItems_ {};
    QMenu* windowMenu_ = nullptr;
    std::vector<TMDIChild*> windowList_; // entry i + 1
    std::unique_ptr<AYEmulator> emulator_;
    std::unique_ptr<PlaybackLink> playback_;
    std::array<TMDIChild*, 2> playing_ { nullptr, nullptr };
    QString lastOpenFolder_;
    ImportNotesDialog* importNotes_ = nullptr;
    QDockWidget* soundDock_ = nullptr;
    std::unique_ptr<ExportZX> exportZX_;
    QString sndhFolder_; // the SNDH save dialog's folder, once it has one
    QString renderFile_; // the last file rendered to, offered next
    RenderChoices renderChoices_; // and the quality and passes it had
    QPointer<TMDIChild> lastPrepared_;
    TTrMng* trMng_ = nullptr;
    TGlbTrans* glbTrans_ = nullptr;
    TPositionMenu* positionMenu_ = nullptr;
    std::unique_ptr<TMidiInput> midi_;
    QTimer* backupTimer_ = nullptr;
    QTimer* syncCheck_ = nullptr;
    QTimer* syncFinish_ = nullptr;
    QString syncFile_, instanceId_;
    bool savingBackups_ = false;
    std::map<TMDIChild*, QString> backupErrors_; // the last failure shown per window
    QStringList writeEmergencyBackups();
    // The main windows alive, for the error handler's emergency backups.
    static std::vector<TMainForm*>& liveForms();
    HotKeyTable hotKeys_;
    std::vector<TColorTheme> themes_;
    // The window manager's borders as last seen: when they change, the
    // window has just been placed (or decorated anew) and is kept on screen.
    QMargins frameMargins_;
    QTimer* placeCheck_ = nullptr;
    // Looks left for the borders after the window is shown (none without a
    // window manager), each a check's interval apart.
    static constexpr int PlaceLooks = 10;
    int placeLooks_ = 0;
    QString appliedThemeName_;
    TForm1* options_ = nullptr;
    TToglSams* toggleSamples_ = nullptr;
    TFXMParams* fxmParams_ = nullptr;
    TSSelectDialog* tsSelect_ = nullptr; // its list mirrors windowList_
    std::optional<Settings> workingAudio_; // the settings sound last started with
};

// Program entry steps after QApplication exists: the main window, then the
// command-line files. Returns the window.
TMainForm* createMainForm(const QStringList& files);

// The status bar's texts for a song that cannot play, a file opened twice and
// a note whose sample is empty.
extern const char* const NoPositionsText;
QString openTwiceText(const QString& file, int windowId);
QString emptySampleText(int sample);

} // namespace zk
