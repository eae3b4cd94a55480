// TMDIChild: the editor window of one module inside the main window's
// multi-document area. Owns the module, the header controls, the pattern view,
// the position list, the time display and the Turbo Sound link; loads, saves
// and closes. Sample and ornament editors, undo and the clipboard are called
// from here through their seams.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "core/module.h"
#include "core/module_edit.h"
#include "core/status.h"
#include "editor/editor_host.h"
#include "editor/midi_note_sink.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QKeyEvent;

namespace zk {

class TTracks;
class TPositionGrid;
class SpeedSpinBox;
class PatternInput;
class UndoReplay;
class SamplesPage;
class OrnamentsPage;

class TMDIChild final : public QWidget, private EditListener {
    Q_OBJECT
public:
    TMDIChild(EditorHost* host, int windowId, QWidget* parent = nullptr);
    ~TMDIChild() override;

    int windowId() const { return WindowId; }
    // The module's file; empty until it is saved or loaded.
    const QString& fileName() const { return FileName; }
    bool savesAsText() const { return SaveAsText; }
    // The module differs from its file.
    bool isModified() const { return Modified; }
    // A restored backup is unsaved work; a window that must close without
    // asking is not.
    void setModified(bool on);
    // The window now stands for `file` (a restored backup): its name, and the
    // save format its extension names.
    void standFor(const QString& file);
    // The Turbo Sound partner (the second chip's window), or null.
    TMDIChild* partner() const { return TSPartner; }
    // Pairs the two windows both ways; each button names the other.
    void pairWith(TMDIChild* other);
    // Drops the link to the partner (that window is going away).
    void forgetPartner() { TSPartner = nullptr; }
    int patternNumber() const { return PatternNumber; }
    int positionNumber() const { return PositionNumber; }
    // The samples and ornaments pages keep their current numbers here.
    int sampleNumber() const { return SampleNumber; }
    void setSampleNumber(int n) { SampleNumber = n; }
    int ornamentNumber() const { return OrnamentNumber; }
    void setOrnamentNumber(int n) { OrnamentNumber = n; }
    bool autoStep() const { return AutoStep; }
    bool autoEnv() const { return AutoEnv; }
    int toneRatio() const { return ToneRatio; }
    int envelopeRatio() const { return EnvelopeRatio; }
    // The standard tone : envelope ratio chosen, -1 after a ratio button.
    int ratioPreset() const { return RatioPreset; }
    // A typed pattern number for the position list ends here.
    void endTypedPosition() { TypedPosition = 0; }
    // The external ornament generator runs: the window must stay open.
    bool pluginRunning() const { return PluginRunning; }
    void setPluginRunning(bool on) { PluginRunning = on; }

    QString caption() const { return windowTitle(); }
    bool isClosing() const { return closed_; }
    // The "Patterns" tab's controls in reading order: the tab bar, the
    // header's boxes left to right, title and author, the position list, the
    // row under it, the pattern editor and the check boxes below it.
    std::vector<QWidget*> patternsTabOrder() const;
    TTracks* tracks() const { return tracks_; }
    TPositionGrid* positionList() const { return grid_; }
    SamplesPage* samplesPage() const { return samples_; }
    OrnamentsPage* ornamentsPage() const { return ornaments_; }
    QMdiSubWindow* subWindow() const;
    // Routes the sub-window's close requests through the unsaved-changes prompt.
    void attachToSubWindow(QMdiSubWindow* s);
    EditorHost* host() const { return host_; }
    // The frame is going away: no more calls to it.
    void detachHost() { host_ = nullptr; }
    // Asks about unsaved changes (Yes saves); false when the window must stay.
    // After a true answer the window closes without asking again.
    bool FormCloseQuery();
    // An Exit was cancelled: the next close asks again.
    void resetCloseAnswer() { answered_ = false; }
    // The last load failed: the window closes without touching the frame's layout.
    bool loadFailed() const { return loadFailed_; }

    // Header and pattern operations.
    void ChangePattern(int n);
    void CheckTracksAfterSizeChanged(int length);
    void ValidatePattern2(int n);
    QString GetSpeedBPMString(int speed) const;
    void UpdateSpeedBPM();
    void SetToolsPattern();
    void ResetChanAlloc();
    // Shows the module's header fields, position list, pattern and times.
    void showModule();
    // Applies pending font and line-count changes, redraws and refits.
    void redrawAll();
    void AutoResizeForm();

    // Position list operations.
    void SelectPosition(int p);
    void SelectPosition2(int p);
    void ChangePositionValue(int p, int pattern);
    void ChangePositionValueNoUndo(int p, int pattern);
    // A new window's song: one position of pattern 0, shown; not a change.
    void startWithOnePosition();
    void SetLoopPos(int p);
    void StringGrid1KeyPress(int digit);
    void StringGrid1DragDrop(int S, int R, int T, bool ctrl, bool shift);
    // Insert (true) or delete position from the list's keys.
    void positionCommand(bool insert);

    // Time display.
    void CalcTotLen();
    void CalculatePos0();
    void ShowStat();
    void ReCalcTimes();
    void GoToTime(int ticks);
    // Moves the view to a playing position (the redraw message's handler).
    void RedrawPlWindow(int position, int pattern, int line);

    // Files.
    void SetFileName(const QString& name);
    // True once the module (and a partner) is in its file, also when there was
    // nothing to save; false after a cancelled dialog or a failed save.
    bool SaveModule();
    // The dialog's filter gives the format, unless the name typed ends in
    // ".zk2" or ".pt3": then that format is written.
    bool SaveModuleAs();
    // The backup beside the module's file: its whole name and ".bak"
    // (song.stc.bak, song.pt3.bak, song.bak), so modules of one stem in one
    // folder never share a backup, whatever format each one saves in.
    static QString BackupFileName(const QString& file);
    // Writes the backup in the window's save format (a module too large for
    // PT3 as text), the partner with it; leaves the file name, Modified and
    // the recent files alone. A window without a file name writes nothing.
    // Returns the file written ("" for a window without a file name) or why
    // it could not be.
    Result<QString> SaveModuleBackup();
    // Loads `file`; `second` in: a module to adopt instead of reading; out: a
    // second module the file held. False when loading failed (window closing).
    bool LoadTrackerModule(const QString& file, std::unique_ptr<TModule>& second);
    // After a successful save: the format written, Modified cleared, partner too.
    void savedAs(const QString& file, bool asText);

    // Turbo Sound pairing.
    void TSButClick();
    void setPartnerButtonText(const QString& text);
    QString PrepareTSString(QWidget* control, const QString& text) const;

    // Playback support.
    bool playsSongOrPattern() const;
    bool patternEditorMayEdit() const;
    // Disables what must not change while playing; `partnerButton` for the
    // second chip's window. The control with the keyboard is remembered and
    // restoreAfterPlay gives it back (the pattern view when it is gone),
    // unless the user has taken the keyboard elsewhere meanwhile.
    void disableForPlay(bool partnerButton);
    void restoreAfterPlay(bool centreCursor);
    void setTSButtonEnabled(bool on);
    // A pattern editor test play: only the three switches of the options row.
    void disableEditorSwitches();
    void focusTracks();
    // Ctrl+`: the Patterns tab and its pattern view; while playback holds the
    // view, it takes the keyboard as soon as the sound stops.
    void focusPatternView();
    void showPatternsTab();
    // The page shown: 0 "Patterns", 1 "Samples", 2 "Ornaments", 3 "Options".
    int shownPage() const;
    void showPage(int page);
    // Shows the module's value of the header field an undo entry of `kind`
    // changed (speed, note table, features level, save header, title, author);
    // returns the control that shows it.
    QWidget* showHeaderField(UndoKind kind);
    // Shows a pattern length in the header without applying it.
    void showPatternLength(int length);
    // The pattern editor's switches follow the shared settings.
    bool editorSwitchesEnabled() const;
    void showEditorSwitches();
    // The header's octave and edit step, as the pattern editor uses them.
    int octave() const;
    void setOctave(int octave);
    int editStep() const;

    PatternInput* patternInput() const { return input_; }
    // The editors that take MIDI notes, each in its slot (null: none there).
    void setMidiSink(MidiSinkSlot slot, MidiNoteSink* sink) { midiSinks_[static_cast<size_t>(slot)] = sink; }
    MidiNoteSink* midiSink(MidiSinkSlot slot) const { return midiSinks_[static_cast<size_t>(slot)]; }
    // Shows the module's tone, noise and envelope toggles on their buttons.
    void showChannelToggles();

    // The window's module, read-only: every change goes through editor().
    const TModule& module() const { return *module_; }
    // The editing layer: every change of the module goes through it.
    ModuleEditor& editor() { return edit_; }
    // DoUndo: replays up to `steps` entries back (undo) or forward.
    void DoUndo(int steps, bool undo);
    bool canUndo() const { return edit_.undo.canUndo(); }
    bool canRedo() const { return edit_.undo.canRedo(); }
    // The undo position or count changed: the frame updates Undo and Redo.
    void undoStateChanged();

signals:
    void modifiedChanged();
    void undoChanged();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // On the "Patterns" tab Tab and Shift+Tab walk patternsTabOrder(), round
    // from the last control to the first; a control that takes Tab itself
    // (the pattern editor) keeps it. Elsewhere the tab's own order holds.
    bool focusNextPrevChild(bool next) override;

private:
    void ChangePatternLength(int length);
    void SetInitDelay(int speed);
    void CalcHLStep();
    void ChangeHLStep(int step);
    void ChangeNoteTable(int table);
    void ShowAllTots();
    void CalculatePos(int line);
    void SinchronizeModules();
    // The window's own keys, seen before the focused control; true when taken.
    bool FormKeyDown(QKeyEvent* e);
    void ToggleAutoStep();
    void ToggleAutoEnv();
    // Next standard tone : envelope ratio (AutoEnv goes on).
    void ToggleStdAutoEnv();
    // UndoLocked: while set, changes are not recorded (creation, loading, replay).
    bool undoLocked() const { return edit_.undo.Locked; }
    void setUndoLocked(bool on) { edit_.undo.Locked = on; }

    // EditListener.
    void moduleModified() override;
    void songTimeChanged() override;
    void noteReplaced(int channel, int note) override;
    // The view recorded with each undo entry.
    UndoContext undoContext() const;
    // The caption of a window without a file.
    QString newModuleCaption() const;
    // After playback: the keyboard back to the control that had it before.
    void restoreFocusAfterPlay();
    // The partner's module is saved in this window's file (both have it).
    bool sharesFileWithPartner() const;

    // The sample and ornament pages' editors and test lines as MIDI sinks.
    void connectMidiSinks();
    void buildPatternsTab(QWidget* tab);
    QWidget* buildPatternBox(QWidget* tab);
    QWidget* buildSpeedBox(QWidget* tab);
    QWidget* buildOctaveBox(QWidget* tab);
    QWidget* buildStepEnvBox(QWidget* tab);
    QWidget* buildChannelsBox(QWidget* tab);
    QWidget* buildTrackInfoBox(QWidget* tab);
    QLayout* buildTimeRow(QWidget* tab);
    QWidget* buildInterfaceOptions(QWidget* tab);
    void connectPatternsTab();
    void buildOptionsTab(QWidget* tab);
    // A load failure's box: the loader's caption and text, and the file.
    void showLoadError(const QString& file, const QString& caption, const QString& text);
    // Shows a position's new pattern value: selection, pattern, time, grid.
    void showPositionValue(int p, int pattern);
    void applyPatternToView(int n);
    void channelButtonClicked(int channel);
    void toggleClicked(int channel, int which, bool on);

    int WindowId = 0;
    QString FileName;
    bool SaveAsText = true;
    bool Modified = false;
    TMDIChild* TSPartner = nullptr;
    int PatternNumber = 0;
    int SampleNumber = 1;
    int OrnamentNumber = 1;
    int PositionNumber = 0;
    bool AutoStep = false;
    bool AutoEnv = false;
    int ToneRatio = 1, EnvelopeRatio = 1;
    int RatioPreset = 0;
    int TypedPosition = 0;
    bool PluginRunning = false;
    bool Synchronizing = false;
    // Time display cache (ticks).
    int PosTicks = 0, PosSpeed = 3, LineTicks = 0, TotalTicks = 0;

    EditorHost* host_;
    bool closed_ = false;
    std::array<MidiNoteSink*, static_cast<size_t>(MidiSinkSlot::Count)> midiSinks_ {};
    std::vector<std::unique_ptr<MidiNoteSink>> pageSinks_;
    bool answered_ = false; // the close question was asked and answered
    // The control with the keyboard when playback started, and where Qt put
    // the keyboard when playback disabled that control.
    QPointer<QWidget> focusBeforePlay_, focusDuringPlay_;
    bool loadFailed_ = false;
    TTracks* tracks_ = nullptr;
    TPositionGrid* grid_ = nullptr;
    std::unique_ptr<TModule> module_;
    ModuleEditor edit_ { module_ };
    PatternInput* input_ = nullptr;
    std::unique_ptr<UndoReplay> undoReplay_;
    SamplesPage* samples_ = nullptr;
    OrnamentsPage* ornaments_ = nullptr;

    // Controls by role; each objectName is the layout's name (UpDown1 ...).
    QTabWidget* pages_ = nullptr;
    QSpinBox* patternSpin_ = nullptr; // UpDown1: pattern 0..84 (its line edit is Edit2)
    QSpinBox* lengthSpin_ = nullptr; // UpDown5: length 1..256 (Edit8)
    SpeedSpinBox* speedSpin_ = nullptr; // UpDown3: speed 1..255 (Edit6 shows the speed/BPM text)
    QSpinBox* octaveSpin_ = nullptr; // UpDown2: octave 1..8 (Edit1)
    QSpinBox* stepSpin_ = nullptr; // UpDown12: edit step -256..256 (Edit14)
    QSpinBox* highlightSpin_ = nullptr; // UpDown15: highlight step 0..256 (Edit17)
    QSpinBox* tableSpin_ = nullptr; // UpDown4: note table 0..4 (Edit7)
    QLineEdit* titleEdit_ = nullptr; // Edit3
    QLineEdit* authorEdit_ = nullptr; // Edit4
    QToolButton* autoHighlight_ = nullptr; // AutoHL
    QToolButton* autoStepButton_ = nullptr; // SpeedButton22
    QToolButton* autoEnvButton_ = nullptr; // SpeedButton15
    QToolButton* toneRatioButton_ = nullptr; // SpeedButton16
    QToolButton* ratioPresetButton_ = nullptr; // SpeedButton17
    QToolButton* envelopeRatioButton_ = nullptr; // SpeedButton18
    QToolButton* loadPatternButton_ = nullptr; // SpeedButton26
    QToolButton* savePatternButton_ = nullptr; // SpeedButton27
    QToolButton* channelButtons_[3] = {}; // SpeedButton1, 5, 9
    QToolButton* toggleButtons_[3][3] = {}; // [channel][tone, noise, envelope]: SpeedButton2-4, 6-8, 10-12
    QPushButton* partnerButton_ = nullptr; // TSBut
    QLabel* currentTime_ = nullptr; // CurrentTime
    QLabel* totalTime_ = nullptr; // TotalTime
    QLabel* currentTick_ = nullptr; // CurrentTick
    QLabel* totalTicks_ = nullptr; // TotalTicks
    QCheckBox* envelopeAsNote_ = nullptr; // chk1
    QCheckBox* lastNoteParams_ = nullptr; // DuplicateNoteParams
    QCheckBox* betweenPatterns_ = nullptr; // BeetweenPatterns
    QButtonGroup* featuresGroup_ = nullptr; // ZkmFeaturesGrp
    QButtonGroup* saveHeaderGroup_ = nullptr; // SaveHead
    QGroupBox* channelsBox_ = nullptr; // ChannelsBox
};

} // namespace zk
