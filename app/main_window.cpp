// Main window: start-up, actions, menus, tool bar, commands and shutdown.
#include "app/main_window.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/export_zx.h"
#include "app/midi_input.h"
#include "app/options_dialog.h"
#include "app/playback_link.h"
#include "app/toolbar_icons.h"
#include "app/window_geometry.h"
#include "dialogs/fxm_params.h"
#include "dialogs/select_ts.h"
#include "dialogs/toggle_samples.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/position_list.h"
#include "editor/sound_view.h"
#include "editor/tracks_view.h"
#include "sound/ay_emulator.h"
#include "sound/level_tables.h"

namespace zk {

namespace {

// The text box behind a focused control: a line edit itself, or the edit part
// of a spin box (the spin box holds the focus for it).
QLineEdit* textBox(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        return spin->findChild<QLineEdit*>();
    return nullptr;
}

} // namespace

// The order of the steps matters. Actions must exist before the menus and tool bar look them up by
// name, the tool bar creates the volume slider that is read below, the emulator must exist before
// the playback link that takes a reference to it, and the sound dock needs the link's tap. An
// empty configPath selects the default settings file.
TMainForm::TMainForm(const QString& configPath)
    : configPath_(configPath.isEmpty() ? QString::fromStdString(configFilePath()) : configPath)
{
    setObjectName("MainForm");
    setWindowTitle("Zelvik Tracker II");
    setMinimumWidth(545);
    setAcceptDrops(true);

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("ClientArea");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    statusBar()->setObjectName("StatusBar");

    createActions();
    createMenus();
    createMenuKey();
    createToolBar();
    createToolCommands();

    // The newest frame stands last. The destructor relies on this when it picks the frame whose
    // settings the editors read next.
    liveForms().push_back(this);
    // Start-up state, in order.
    OpenMidiInput();
    StartSynchronisation();
    LastChildId = 0;
    lastOpenFolder_ = QCoreApplication::applicationDirPath();
    settings.Recent = {};
    // The editors read this frame's settings through a plain pointer into the object, so the
    // destructor has to redirect it before the frame goes.
    editorGlobals().settings = &settings;
    editorGlobals().ChanAlloc = { 0, 1, 2 };
    editorGlobals().patternFont = patternEditorFont("Lucida Console", 12, false);
    settings.LoopMode = 0;
    // The slider got its starting value before its signal was connected, so the setting is filled
    // by hand here.
    settings.GlobalVolume = volume_->value();
    emulator_ = std::make_unique<AYEmulator>();
    emulator_->Config().InitEmulator(44100, 2, 16);
    playback_ = std::make_unique<PlaybackLink>(this, *emulator_);
    createSoundDock();
    LoadOptions(false);
    BuildColorThemes();
    ChangeBackupTimer();
    updateRecentItems();

    // The signal also comes with a null window when none is active any more; then only the
    // commands are refreshed.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
        if (s)
            if (auto* c = qobject_cast<TMDIChild*>(s->widget()))
                childActivated(c);
        updateActions();
    });
    // eventFilter starts this timer, and starting it while it runs begins the 150 ms anew. Events
    // at 0, 100 and 200 ms therefore lead to a single check at 350 ms.
    placeCheck_ = new QTimer(this);
    placeCheck_->setSingleShot(true);
    placeCheck_->setInterval(150);
    connect(placeCheck_, &QTimer::timeout, this, &TMainForm::keepFrameOnScreen);
    // Some of what updateActions reads, such as the selection in a text box, is announced by no
    // signal connected here, so the state is also polled five times a second.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TMainForm::updateActions);
    timer->start(200);
    // Files dropped anywhere on the window open, also over controls that take
    // dropped text themselves.
    qApp->installEventFilter(this);
    // Commands that follow the focus (edit dispatch, position list) change at once.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateActions(); });
    updateActions();
}

// Builds whichever dialogs do not exist yet and leaves the others alone, so every command that
// needs one can call it first. The dialogs are then reused until the destructor deletes them.
void TMainForm::createDialogs()
{
    if (!options_)
        options_ = new TForm1(*this);
    if (!fxmParams_)
        fxmParams_ = new TFXMParams(this);
    if (!tsSelect_) {
        QStringList entries;
        // The bound is inclusive: three listed windows give four entries, numbers 0 to 3.
        for (int i = 0; i <= static_cast<int>(windowList_.size()); ++i)
            entries << windowListText(i);
        tsSelect_ = new TSSelectDialog(this, entries, 0);
    }
    if (!toggleSamples_) {
        // The window gets two callbacks instead of editor pointers, so it sees the editors open at
        // the moment it asks. The first returns null when no editor window is open.
        toggleSamples_ = new TToglSams(
            this,
            [this]() -> ModuleEditor* {
                TMDIChild* c = activeChild();
                return c ? &c->editor() : nullptr;
            },
            [this] {
                std::vector<ModuleEditor*> out;
                for (TMDIChild* c : children())
                    out.push_back(&c->editor());
                return out;
            });
    }
}

void TMainForm::Options1Click()
{
    createDialogs();
    // The dialog object is reused, so it is prepared again before each showing.
    options_->prepare();
    options_->exec(); // OK saves, Cancel restores (TForm1::done)
}

void TMainForm::Togglesamples1Click()
{
    createDialogs();
    if (toggleSamples_->isVisible()) {
        toggleSamples_->hide();
    } else {
        // With no editor window open the dialog is shown with a null module.
        TMDIChild* c = activeChild();
        toggleSamples_->showModule(c ? &c->module() : nullptr);
        toggleSamples_->show();
    }
}

bool TMainForm::askFxmParameters(FxmParameters& params)
{
    createDialogs();
    return fxmParams_->ask(params);
}

// Takes things apart by hand because the base class deletes child widgets only after the members
// of this class are gone. A child calling back into the frame at that point would reach destroyed
// members, so connections, callbacks and windows are dealt with here while everything still
// exists.
TMainForm::~TMainForm()
{
    // The dock hides as the frame goes: nothing of the frame may answer it then.
    if (soundDock_)
        disconnect(soundDock_, nullptr, this, nullptr);
    // The dialogs go first: the toggle-samples window switches the samples of
    // the open modules on as it hides.
    delete toggleSamples_;
    delete options_;
    delete fxmParams_;
    delete tsSelect_;
    // Cleared so that nothing running during the remaining steps can follow a pointer to a deleted
    // dialog.
    toggleSamples_ = nullptr, options_ = nullptr, fxmParams_ = nullptr, tsSelect_ = nullptr;
    // The frame leaves the list before the settings pointer is moved on; otherwise back() could
    // return this very frame.
    liveForms().erase(std::remove(liveForms().begin(), liveForms().end(), this), liveForms().end());
    // The editors that outlive the frame read the newest other frame's settings.
    if (editorGlobals().settings == &settings)
        editorGlobals().settings = liveForms().empty() ? nullptr : &liveForms().back()->settings;
    // Deleting the editor windows sends events, which would otherwise still pass through this
    // object's eventFilter.
    qApp->removeEventFilter(this);
    // Focus moves while the editor windows go; the commands are not updated then.
    disconnect(qApp, nullptr, this, nullptr);
    // The playback link goes before the editor windows, whose patterns a playing song reads, and
    // before the emulator it refers to, which is destroyed later with the members.
    playback_.reset();
    midi_.reset();
    // Deleting the sub-windows changes the active one, and the activation handler must not run
    // during that.
    mdi_->disconnect(this);
    // Editor windows still alive (also those closed and waiting for deletion)
    // stop calling back before the frame goes.
    for (TMDIChild* c : findChildren<TMDIChild*>())
        c->detachHost();
    // subWindowList returns a list of its own, so deleting windows does not disturb the loop.
    for (QMdiSubWindow* s : mdi_->subWindowList())
        delete s;
}

// Usable once the constructor has created the emulator. Code that may run before that tests
// emulator_ instead of calling this.
AYEmulator& TMainForm::emulator()
{
    return *emulator_;
}

// Returns null for a name that was not registered. The callers here pass fixed names from
// createActions and use the result untested, so renaming a command means changing its name in the
// menus, the tool bar and updateActions as well.
QAction* TMainForm::action(const QString& name) const
{
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Creates a command and files it under its name, which is also its object name. Registering the
// same name again would replace the map entry while the earlier action stayed alive with its
// shortcut.
QAction* TMainForm::addAction(const QString& name, const QString& caption, const QKeySequence& shortcut)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // Active in the main window and its editor windows, not in dialogs.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    actions_[name] = a;
    // A shortcut works only if its action belongs to some widget. Adding it to the window makes
    // the key work whether or not a menu or bar shows the command.
    QMainWindow::addAction(a);
    return a;
}

// Handlers that act on an editor window ask for the active one when they are triggered. None of
// them stores a window pointer, so closing a window leaves nothing stale behind.
void TMainForm::createActions()
{
    connect(addAction("FileNew1", "&New", QKeySequence("Ctrl+N")), &QAction::triggered, this,
        &TMainForm::FileNew1Execute);
    connect(addAction("FileOpen1", "&Open", QKeySequence("Ctrl+O")), &QAction::triggered, this,
        &TMainForm::FileOpen1Execute);
    // Ctrl+F4: the desktop's usual key for closing a document window.
    connect(addAction("FileClose1", "&Close", QKeySequence("Ctrl+F4")), &QAction::triggered, this, [this] {
        if (TMDIChild* c = activeChild())
            c->subWindow()->close();
    });
    connect(addAction("FileSave1", "&Save", QKeySequence("Ctrl+S")), &QAction::triggered, this, [this] {
        if (TMDIChild* c = activeChild())
            c->SaveModule();
    });
    connect(addAction("FileSaveAs1", "Save &As...", QKeySequence("Ctrl+Shift+S")), &QAction::triggered, this,
        [this] {
            if (TMDIChild* c = activeChild())
                c->SaveModuleAs();
        });
    connect(addAction("SaveSNDHMenu", "Save in SNDH (Atari ST)"), &QAction::triggered, this,
        &TMainForm::SaveSNDHMenuClick);
    connect(addAction("SaveforZXMenu", "Save with ZX Spectrum player"), &QAction::triggered, this,
        [this] { exportZX().SaveforZXMenuClick(); });
    connect(addAction("RenderToFile", "Render to file..."), &QAction::triggered, this,
        &TMainForm::RenderToFileClick);
    connect(addAction("Options1", "Options...", QKeySequence("Ctrl+Shift+O")), &QAction::triggered, this,
        &TMainForm::Options1Click);
    // The six entries are made once, with empty captions, and carry the names RFile1 to RFile6 for
    // indices 0 to 5. The index is captured by value, so each action keeps its own.
    for (int i = 0; i < 6; ++i) {
        recentItems_[i] = addAction(QString("RFile%1").arg(i + 1), QString());
        connect(recentItems_[i], &QAction::triggered, this, [this, i] { OpenRecent(i); });
    }
    connect(addAction("FileExit1", "E&xit"), &QAction::triggered, this, &QWidget::close);

    connect(addAction("Stop1", "Stop", QKeySequence(Qt::Key_Escape)), &QAction::triggered, this,
        &TMainForm::StopPlayback);
    connect(addAction("PlayFromPos1", "Play", QKeySequence(Qt::Key_F5)), &QAction::triggered, this,
        &TMainForm::PlayFromPosition);
    connect(addAction("Play1", "Play from start", QKeySequence(Qt::Key_F6)), &QAction::triggered, this,
        &TMainForm::PlayFromStart);
    connect(addAction("PlayPatFromLine", "Play pattern", QKeySequence(Qt::Key_F7)), &QAction::triggered, this,
        &TMainForm::PlayPatternFromLine);
    connect(addAction("PlayPat", "Play pattern from start", QKeySequence(Qt::Key_F8)), &QAction::triggered,
        this, &TMainForm::PlayPattern);
    QAction* loop = addAction("ToggleLooping", "Toggle looping", QKeySequence("Ctrl+L"));
    loop->setCheckable(true);
    // Connected to triggered and not to toggled: syncLooping calls setChecked, which emits toggled
    // only. With toggled the handler would be entered again from its own update.
    connect(loop, &QAction::triggered, this, [this](bool on) { setLooping(on); });
    QAction* loopAll = addAction("ToggleLoopingAll", "Toggle looping all", QKeySequence("Ctrl+Alt+L"));
    loopAll->setCheckable(true);
    connect(loopAll, &QAction::triggered, this, [this](bool on) { setLoopingAll(on); });
    connect(addAction("Togglesamples1", "Toggle samples", QKeySequence("Ctrl+M")), &QAction::triggered, this,
        &TMainForm::Togglesamples1Click);
    // The oscilloscope, meters and registers while sound plays.
    addAction("ShowSound", "Show the sound")->setCheckable(true);

    // A replay may swap a pattern the playing song reads: the sound waits for it.
    auto undoStep = [this](bool undo) {
        // whilePaused wraps the whole step, and the lambda may capture by reference because c and
        // undo outlive the call.
        if (TMDIChild* c = activeChild())
            playback_->whilePaused([&] { c->DoUndo(1, undo); });
    };
    connect(addAction("Undo", "Undo", QKeySequence("Ctrl+Z")), &QAction::triggered, this,
        [undoStep] { undoStep(true); });
    connect(addAction("Redo", "Redo", QKeySequence("Ctrl+Shift+Z")), &QAction::triggered, this,
        [undoStep] { undoStep(false); });
    connect(addAction("EditCut1", "Cu&t", QKeySequence("Ctrl+X")), &QAction::triggered, this,
        [this] { editDispatch(0); });
    connect(addAction("EditCopy1", "&Copy", QKeySequence("Ctrl+C")), &QAction::triggered, this,
        [this] { editDispatch(1); });
    connect(addAction("EditPaste1", "&Paste", QKeySequence("Ctrl+V")), &QAction::triggered, this,
        [this] { editDispatch(2); });
    addAction("Merge1", "Merge", QKeySequence("Ctrl+Alt+V"));
    addAction("Tracksmanager1", "Tracks manager", QKeySequence("Ctrl+T"));
    addAction("Globaltransposition1", "Global transposition", QKeySequence("Ctrl+Alt+T"));
    // Enabled only while the position list has the focus, where the list takes
    // Ctrl+L, Ins and Del itself; elsewhere Ctrl+L stays the looping toggle.
    connect(addAction("SetLoopPos", "Set loop position", QKeySequence("Ctrl+L")), &QAction::triggered, this,
        [this] {
            if (TMDIChild* c = activeChild())
                c->SetLoopPos(c->positionList()->selLeft());
        });
    addAction("InsertPosition", "Insert position", QKeySequence(Qt::Key_Insert));
    addAction("DeletePosition", "Delete position", QKeySequence(Qt::Key_Delete));
    // Short hint (tool tip) and long hint (status bar) of the transpositions.
    const char* const transpositions[4][4] = {
        { "TransposeUp1", "Transpose +1", "+1 semitone",
            "Transpose selected notes and envelope periods 1 semitone up" },
        { "TransposeDown1", "Transpose -1", "-1 semitone",
            "Transpose selected notes and envelope periods 1 semitone down" },
        { "TransposeUp12", "Transpose +12", "+12 semitones",
            "Transpose selected notes and envelope periods 12 semitones up" },
        { "TransposeDown12", "Transpose -12", "-12 semitones",
            "Transpose selected notes and envelope periods 12 semitones down" },
    };
    for (const auto& t : transpositions) {
        QAction* a = addAction(t[0], t[1]);
        // The tips are set here because createToolBar later passes each registered action to
        // showShortcutInToolTip.
        a->setToolTip(t[2]);
        a->setStatusTip(t[3]);
    }
    addAction("ExpandTwice1", "Expand pattern");
    addAction("Compresspattern1", "Compress pattern");
    addAction("RenumberPatterns", "Renumber patterns");
    addAction("AutoNumeratePatterns", "Fill empty positions");
    // The caption doubles as the state display: SetEmulatingChip rewrites it to "AY" or "YM".
    connect(addAction("ToggleChip", "YM", QKeySequence("Ctrl+Alt+C")), &QAction::triggered, this,
        &TMainForm::ToggleChipExecute);
    connect(addAction("ToggleChanAlloc", "ABC", QKeySequence("Ctrl+Alt+A")), &QAction::triggered, this,
        &TMainForm::ToggleChanAllocExecute);
    connect(addAction("DuplicateLastNoteParams", "Duplicate Last Note Params", QKeySequence("Shift+Esc")),
        &QAction::triggered, this, &TMainForm::ChangeDupNoteParams);
    connect(addAction("MoveBetwnPatrns", "Move Between Patterns", QKeySequence("Shift+`")),
        &QAction::triggered, this, &TMainForm::ChangeBetweenPatterns);
    connect(addAction("HelpAbout1", "&About..."), &QAction::triggered, this, [this] {
        QMessageBox::about(this, "About",
            "Zelvik Tracker II\nVersion 2.0\n\nA music tracker for the AY-3-8910/12 and "
            "YM2149F sound chips.");
    });
}

// The menus hold the same action objects as the tool bar, so enabling, checking or renaming a
// command in one place shows in both.
void TMainForm::createMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    for (const char* n : { "FileNew1", "FileOpen1", "FileClose1", "FileSave1", "FileSaveAs1" })
        file->addAction(action(n));
    QMenu* exports = file->addMenu("Ex&ports");
    exports->addAction(action("SaveSNDHMenu"));
    exports->addAction(action("SaveforZXMenu"));
    exports->addAction(action("RenderToFile"));
    file->addSeparator();
    file->addAction(action("Options1"));
    file->addSeparator();
    for (QAction* a : recentItems_)
        file->addAction(a);
    recentSeparator_ = file->addSeparator();
    file->addAction(action("FileExit1"));

    QMenu* play = menuBar()->addMenu("&Play");
    play->setObjectName("Play2");
    for (const char* n : { "Stop1", "PlayFromPos1", "Play1", "PlayPatFromLine", "PlayPat", "ToggleLooping",
             "ToggleLoopingAll" })
        play->addAction(action(n));
    play->addSeparator();
    play->addAction(action("Togglesamples1"));
    play->addAction(action("ShowSound"));

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("Edit1");
    edit->addAction(action("Undo"));
    edit->addAction(action("Redo"));
    edit->addSeparator();
    edit->addAction(action("EditCut1"));
    edit->addAction(action("EditCopy1"));
    edit->addAction(action("EditPaste1"));
    edit->addSeparator();
    edit->addAction(action("Tracksmanager1"));
    edit->addAction(action("Globaltransposition1"));

    windowMenu_ = menuBar()->addMenu("&Window");
    windowMenu_->setObjectName("Window1");
    windowMenu_->addAction("Cascade", mdi_, &QMdiArea::cascadeSubWindows);
    windowMenu_->addAction("Tile horizontally", this, [this] { tileWindows(true); });
    windowMenu_->addAction("Tile vertically", this, [this] { tileWindows(false); });
    windowMenu_->addAction("Minimize all", this, [this] {
        for (QMdiSubWindow* s : mdi_->subWindowList())
            s->showMinimized();
    });
    windowMenu_->addAction("Arrange all", mdi_, &QMdiArea::cascadeSubWindows);
    // No editor window exists yet at start-up, so the menu begins hidden.
    windowMenu_->menuAction()->setVisible(false);

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("Help1");
    help->addAction(action("HelpAbout1"));
}

// Has to run after the playback link is created, since the view is built on its tap, and after
// createActions, since it is tied to the ShowSound command.
void TMainForm::createSoundDock()
{
    soundDock_ = new QDockWidget("Sound", this);
    soundDock_->setObjectName("SoundDock");
    auto* view = new TSoundView(playback_->tap(), soundDock_);
    soundDock_->setWidget(view);
    // The view is the context object of the connection, so the handler disappears together with
    // it.
    connect(this, &TMainForm::playingChanged, view, [view](bool on) {
        if (!on)
            view->clear();
    });
    soundDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::BottomDockWidgetArea, soundDock_);
    QAction* show = action("ShowSound");
    soundDock_->setVisible(show->isChecked()); // the settings may have shown it already
    // This and the next connection tie the check mark and the dock together in both directions.
    // The exchange ends by itself, because setChecked emits nothing when the state stays the same.
    connect(show, &QAction::toggled, soundDock_, &QWidget::setVisible);
    connect(soundDock_, &QDockWidget::visibilityChanged, this, [this, show](bool) {
        // Minimising the frame hides the dock too; only a closed dock clears the check.
        if (!isMinimized())
            show->setChecked(soundDock_->isVisible());
    });
}

void TMainForm::createMenuKey()
{
    // F10 opens the menu bar, as on other desktops.
    auto* key = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(key, &QShortcut::activated, this, [this] {
        // The test guards front(), which must not be called on an empty list.
        if (!menuBar()->actions().isEmpty())
            menuBar()->setActiveAction(menuBar()->actions().front());
    });
    // Ctrl+` reaches the pattern view from anywhere in the frame, also when no
    // control of the editor window has the keyboard.
    auto* toPatterns = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_QuoteLeft), this);
    connect(toPatterns, &QShortcut::activated, this, [this] {
        if (TMDIChild* c = activeChild())
            c->focusPatternView();
    });
}

// Fills the bar from actions that already exist, and creates the volume slider and the right-click
// menu that shows or hides button groups. The group numbers 0, 1 and 2 are shared by barGroups_,
// barItems_, the menu captions and settings.ToolBar, so their order has to stay the same in all
// four.
void TMainForm::createToolBar()
{
    toolBar_ = addToolBar("ToolBar");
    toolBar_->setObjectName("ToolBar1");
    toolBar_->setMovable(false);
    // A group of -1 adds a button that belongs to no group, so SetBar cannot hide it.
    auto add = [&](const char* name, int group) {
        QAction* a = action(name);
        toolBar_->addAction(a);
        if (group >= 0)
            barGroups_[static_cast<size_t>(group)].push_back(a);
    };
    // Icons for the commands (the chip and allocation toggles show their state as text).
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const char* n : { "FileNew1", "FileOpen1", "FileSave1", "Stop1", "PlayFromPos1", "Play1",
             "PlayPatFromLine", "PlayPat", "ToggleLooping", "ToggleLoopingAll", "Togglesamples1",
             "Tracksmanager1", "Globaltransposition1", "Options1" })
        action(n)->setIcon(commandIcon(n));
    // Goes through all actions registered so far, including those without a button on the bar.
    for (auto& [name, a] : actions_)
        showShortcutInToolTip(a);
    add("FileNew1", 0);
    add("FileOpen1", 0);
    add("FileSave1", 0);
    for (const char* n : { "Stop1", "PlayFromPos1", "Play1", "PlayPatFromLine", "PlayPat", "ToggleLooping",
             "ToggleLoopingAll", "Togglesamples1" })
        add(n, 1);
    add("Tracksmanager1", 2);
    add("Globaltransposition1", 2);
    add("ToggleChip", -1);
    add("ToggleChanAlloc", -1);
    add("Options1", -1);
    volume_ = new QSlider(Qt::Horizontal, toolBar_);
    volume_->setObjectName("TrackBar1");
    volume_->setRange(0, 64);
    volume_->setPageStep(8);
    volume_->setValue(56);
    volume_->setToolTip("Volume control");
    volume_->setStatusTip("Volume control");
    volume_->setMaximumWidth(100);
    toolBar_->addWidget(volume_);
    // Each movement of the slider stores the volume and rebuilds the emulator's level tables for
    // it. The test covers the time before the constructor has created the emulator.
    connect(volume_, &QSlider::valueChanged, this, [this](int v) {
        settings.GlobalVolume = v;
        if (emulator_)
            emulator_->Config().RebuildLevelTables(v);
    });

    toolBar_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* barMenu = new QMenu(toolBar_);
    barMenu->setObjectName("ToolBarMenu");
    connect(toolBar_, &QWidget::customContextMenuRequested, this,
        [this, barMenu](const QPoint& at) { barMenu->exec(toolBar_->mapToGlobal(at)); });
    const char* names[3] = { "File", "Play", "Track tools" };
    for (int g = 0; g < 3; ++g) {
        auto* item = new QAction(names[g], toolBar_);
        item->setObjectName(QString("BarItem%1").arg(g));
        item->setCheckable(true);
        item->setChecked(true);
        // Uses triggered because SetBar sets the check mark itself; a toggled connection would
        // call it a second time.
        connect(item, &QAction::triggered, this, [this, g](bool on) { SetBar(g, on); });
        barItems_[static_cast<size_t>(g)] = item;
        barMenu->addAction(item);
    }
}

// Also sets the menu's check mark, so it can be called from code as well as from the menu. A group
// outside 0 to 2 is ignored and changes nothing.
void TMainForm::SetBar(int group, bool visible)
{
    if (group < 0 || group > 2)
        return;
    barItems_[static_cast<size_t>(group)]->setChecked(visible);
    // Hides the button and not the action. The action is shared with the menus, and hiding it
    // would take the command out of them too.
    for (QAction* a : barGroups_[static_cast<size_t>(group)])
        if (QWidget* w = toolBar_->widgetForAction(a))
            w->setVisible(visible);
    settings.ToolBar[static_cast<size_t>(group)] = visible;
}

// The MDI area may report no active window although some are open. The most recently active one,
// which stands last in the activation history, is used then, so commands still have a target.
// Returns null when no editor window is open.
TMDIChild* TMainForm::activeChild() const
{
    QMdiSubWindow* s = mdi_->activeSubWindow();
    if (!s) {
        const auto list = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
        s = list.isEmpty() ? nullptr : list.last();
    }
    return s ? qobject_cast<TMDIChild*>(s->widget()) : nullptr;
}

// Returns a snapshot in creation order. Callers can loop over it while windows change, but should
// not keep the pointers afterwards.
std::vector<TMDIChild*> TMainForm::children() const
{
    std::vector<TMDIChild*> out;
    for (QMdiSubWindow* s : mdi_->subWindowList())
        if (auto* c = qobject_cast<TMDIChild*>(s->widget()))
            out.push_back(c);
    return out;
}

// Works out every state afresh from the active window, the focus and the player, so it can be
// called at any time and in any number. The repeating timer, focus changes and window activation
// all lead here.
void TMainForm::updateActions()
{
    if (QApplication::activePopupWidget())
        return; // a menu is open: its commands keep the state they were shown with
    TMDIChild* c = activeChild();
    const bool any = c != nullptr;
    const bool playing = isPlaying();
    action("FileClose1")->setEnabled(any);
    // Save is also offered when only the partner's module has changed. The test of any comes first
    // in these conditions because c may be null.
    action("FileSave1")->setEnabled(any && (c->isModified() || (c->partner() && c->partner()->isModified())));
    action("FileSaveAs1")->setEnabled(any);
    action("SaveSNDHMenu")->setEnabled(any);
    for (const char* n :
        { "PlayFromPos1", "Play1", "PlayPatFromLine", "PlayPat", "ToggleLooping", "ToggleLoopingAll" })
        action(n)->setEnabled(any);
    action("Stop1")->setEnabled(any && playing);
    action("SaveforZXMenu")->setEnabled(any);
    action("RenderToFile")->setEnabled(any);
    action("Undo")->setEnabled(any && c->canUndo());
    action("Redo")->setEnabled(any && c->canRedo());
    QWidget* f = QApplication::focusWidget();
    // True when the focus lies inside the active editor window; a control in a dock or tool bar
    // does not count.
    const bool inChild = any && f && c->isAncestorOf(f);
    // The selected place must hold a position: with a length of 10, places 0 to 9 pass and 10 does
    // not.
    action("SetLoopPos")
        ->setEnabled(inChild && f == static_cast<QWidget*>(c->positionList())
            && c->positionList()->selLeft() < c->module().Positions.Length);
    // Edit dispatch: a text box with a selection (cut, copy) or any text box (paste).
    QLineEdit* edit = textBox(f);
    const bool editable = inChild && edit && !edit->isReadOnly();
    action("EditCut1")->setEnabled(editable && edit->hasSelectedText());
    // Copying leaves the text alone, so unlike cut and paste it is allowed in a read-only box.
    action("EditCopy1")->setEnabled(inChild && edit && edit->hasSelectedText());
    action("EditPaste1")->setEnabled(editable);
    // The focus widget is passed on only if it belongs to the active editor window, otherwise
    // null.
    updateToolActions(c, inChild ? f : nullptr);
}

// The codes are 0 for cut, 1 for copy and 2 for paste. A focused text box handles the command
// itself; with any other focus the same code goes to patternDispatch.
void TMainForm::editDispatch(int which)
{
    QLineEdit* edit = textBox(QApplication::focusWidget());
    if (!edit) {
        patternDispatch(which);
        return;
    }
    if (which == 0)
        edit->cut();
    else if (which == 1)
        edit->copy();
    else
        edit->paste();
}

// Chip 1 is the AY and 2 the YM; other values are ignored and the current choice stays.
void TMainForm::SetEmulatingChip(int chip)
{
    if (chip != 1 && chip != 2)
        return;
    settings.ChipType = chip;
    action("ToggleChip")->setText(chip == 1 ? "AY" : "YM");
    // Compares with the emulator's own chip type and not with the setting, which was just
    // overwritten. Setting the type and rebuilding the level tables are skipped when the emulator
    // already has that chip.
    if (emulator_ && emulator_->Config().Settings().ChipType != chip) {
        emulator_->Config().SetChipType(chip);
        emulator_->Config().RebuildLevelTables();
    }
}

void TMainForm::ToggleChipExecute()
{
    SetEmulatingChip(settings.ChipType == 1 ? 2 : 1);
    // The channel allocation is applied again after the chip change and before playback restarts.
    if (emulator_)
        emulator_->Config().SetChannelAllocation(settings.StdChannelsAllocation);
    StopAndRestart();
}

// A number outside the known allocations gives a null string.
QString TMainForm::allocationCaption(int allocation)
{
    if (allocation < 0 || allocation >= StandardAllocations)
        return {};
    const std::string_view name = AllocationNames[static_cast<size_t>(allocation)];
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

void TMainForm::ToggleChanAllocExecute()
{
    int& allocation = settings.StdChannelsAllocation;
    // Steps 0, 1, 2, 3 and back to 0. Any other stored value also falls to 0, so a setting out of
    // range mends itself at the next click.
    allocation = allocation >= 1 && allocation <= 2 ? allocation + 1 : allocation == 0 ? 1 : 0;
    if (emulator_)
        emulator_->Config().SetChannelAllocation(allocation);
    action("ToggleChanAlloc")->setText(allocationCaption(allocation));
    // Allocations 0 and 1 both show the order with index 0, while 2 gives index 1 and 3 gives
    // index 2.
    SetChannelsAllocationVis(allocation == 0 ? 0 : allocation - 1);
    StopAndRestart();
}

// Changes the order in which the editors show the channels, and moves each cursor so that it stays
// on the channel it was on.
void TMainForm::SetChannelsAllocationVis(int index)
{
    // All six orders of three channels. The position in an entry is the place on screen, the value
    // is the channel shown there.
    static const std::array<int, 3> Orders[6]
        = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 } };
    // An index out of range falls back to the plain order 0, 1, 2.
    if (index < 0 || index > 5)
        index = 0;
    EditorGlobals& g = editorGlobals();
    // Copied before the change, because the loop needs the old order to tell which channel each
    // cursor stood on.
    const std::array<int, 3> old = g.ChanAlloc;
    settings.ChanAllocIndex = index;
    g.ChanAlloc = Orders[index];
    for (TMDIChild* c : children()) {
        TTracks* t = c->tracks();
        // Columns 0 to 7 lie before the channels, and a cursor there stays put. From column 8 each
        // channel takes 14 columns. Example: column 24 with the order 0, 1, 2 is place 1, offset
        // 2, so channel 1. In the order 1, 0, 2 that channel has place 0, and the cursor moves to
        // 0 + 2 + 8 = 10.
        if (t->CursorColumn >= 8) {
            const int x = t->CursorColumn;
            const int ch = old[static_cast<size_t>(std::min((x - 8) / 14, 2))];
            const int j = g.ChanAlloc[0] == ch ? 0 : g.ChanAlloc[1] == ch ? 1 : 2;
            t->CursorColumn = (x - 8) % 14 + 14 * j + 8;
        }
        // Called after the cursor has been moved, and also for windows whose cursor did not need
        // to move.
        c->ResetChanAlloc();
    }
}

void TMainForm::SetIntFreqEx(int millihertz)
{
    if (playback_)
        playback_->control().SetIntFreq(millihertz);
    // The setting accepts 1000 to 2000000 millihertz, that is 1 to 2000 Hz; 50000 stands for 50
    // Hz. Any other value leaves the stored frequency as it was.
    if (millihertz >= 1000 && millihertz <= 2000000)
        settings.Interrupt_Freq = millihertz;
    // Times and tempo depend on the interrupt frequency, so every open window works them out
    // again.
    for (TMDIChild* c : children()) {
        c->ReCalcTimes();
        c->UpdateSpeedBPM();
    }
}

void TMainForm::ChangeDupNoteParams()
{
    TMDIChild* a = activeChild();
    // If the active window has its editor switches disabled, the key does nothing. With no window
    // open the setting still changes.
    if (a && !a->editorSwitchesEnabled())
        return;
    settings.DupNoteParams = !settings.DupNoteParams;
    // The setting belongs to the frame and not to one window, so all windows must show the new
    // state.
    for (TMDIChild* c : children())
        c->showEditorSwitches();
}

void TMainForm::ChangeBetweenPatterns()
{
    TMDIChild* a = activeChild();
    // The same condition as in ChangeDupNoteParams: a disabled switch in the active window blocks
    // the key too.
    if (a && !a->editorSwitchesEnabled())
        return;
    settings.MoveBetweenPatterns = !settings.MoveBetweenPatterns;
    for (TMDIChild* c : children())
        c->showEditorSwitches();
}

// LoopMode holds a single value, 0 for none, 1 for looping and 2 for looping all, so switching one
// on replaces the other. Switching off clears only its own mode: with mode 2 set,
// setLooping(false) changes nothing.
void TMainForm::setLooping(bool on)
{
    if (on)
        settings.LoopMode = 1;
    else if (settings.LoopMode == 1)
        settings.LoopMode = 0;
    syncLooping();
}

// Copies LoopMode to both check marks and to the player. Call it after any change of the mode, or
// the buttons and the sound will disagree with the setting.
void TMainForm::syncLooping()
{
    const bool looping = settings.LoopMode == 1, all = settings.LoopMode == 2;
    action("ToggleLooping")->setChecked(looping);
    action("ToggleLoopingAll")->setChecked(all);
    if (playback_) {
        playback_->control().SetLooping(looping);
        playback_->control().SetLoopingAll(all);
    }
}

void TMainForm::setLoopingAll(bool on)
{
    if (on)
        settings.LoopMode = 2;
    else if (settings.LoopMode == 2)
        settings.LoopMode = 0;
    syncLooping();
}

void TMainForm::tileWindows(bool horizontally)
{
    QList<QMdiSubWindow*> list;
    // Minimised and hidden windows are left out and take up no share of the area.
    for (QMdiSubWindow* s : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (!s->isMinimized() && s->isVisible())
            list << s;
    // The return also keeps the divisions by n below from dividing by zero.
    if (list.isEmpty())
        return;
    const QRect area = mdi_->viewport()->rect();
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
        // Takes a maximised window back to its normal state before it gets its share of the area.
        list[i]->showNormal();
        // Horizontally: one above the other, each the full width; vertically: side by side.
        if (horizontally) {
            const int h = area.height() / n;
            // The last window takes the rounding remainder. For a height of 500 and three windows
            // h is 166, and the last one starts at 332 and is 168 high.
            list[i]->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            list[i]->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
    }
}

void TMainForm::FormClose()
{
    // Raised first, so whatever the following steps set off can see that the program is closing.
    closing = true;
    StopPlayback();
    // A failed save is reported but does not stop the shutdown.
    if (const Status saved = SaveOptions(); !saved.ok())
        ReportSettingsFailure(saved);
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // Every editor window asks about its unsaved module before anything closes;
    // a Cancel keeps everything open.
    for (TMDIChild* c : children()) {
        if (!c->FormCloseQuery()) {
            // Every window is reset, including those that had already agreed, so an answer given
            // for this attempt is not carried over to the next one.
            for (TMDIChild* asked : children())
                asked->resetCloseAnswer();
            e->ignore();
            return;
        }
    }
    // Stops the sound and saves the settings while the editor windows are still open; they close
    // only after that.
    FormClose();
    for (QMdiSubWindow* s : mdi_->subWindowList())
        s->close();
    e->accept();
}

namespace {

// One local file among the addresses is enough; dropEvent passes over the others.
bool hasLocalFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& u : data->urls())
        if (u.isLocalFile())
            return true;
    return false;
}

} // namespace

// Being installed on the application object, it sees the events of all widgets, so each branch
// first checks that the event concerns this window. It serves two purposes: watching the frame's
// placement and catching files dropped on child controls.
bool TMainForm::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type t = e->type();
    // The frame is known once the window manager has placed the window: its
    // borders change from none to its own. The manager may still answer an
    // earlier request after that, so the check waits until the moves settle.
    if (watched == this && (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show)) {
        const QMargins m = frameMarginsOf(frameGeometry(), geometry());
        // Borders that leave the client area where it was bring no event of
        // their own: after showing, the check looks for them a few times.
        if (t == QEvent::Show)
            placeLooks_ = PlaceLooks;
        // Once a check is pending, any further move or resize postpones it, even if the borders
        // stay the same.
        if (m != frameMargins_ || placeCheck_->isActive() || t == QEvent::Show) {
            frameMargins_ = m;
            placeCheck_->start();
        }
    }
    // The window itself is left out because its own drag and drop handlers receive these events.
    if ((t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop) && watched != this
        && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        // Drag enter and drag move events derive from QDropEvent, so one cast covers all three
        // types.
        auto* d = static_cast<QDropEvent*>(e);
        if (hasLocalFiles(d->mimeData())) {
            if (t == QEvent::Drop)
                dropEvent(d);
            else
                d->acceptProposedAction();
            // Returning true keeps the event from the control, which might insert the file's
            // address as text. Drags without a local file, such as plain text, fall through to the
            // control as usual.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e)
{
    // Any address is let in here; those that are not local files are sorted out in dropEvent.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e)
{
    for (const QUrl& u : e->mimeData()->urls()) {
        if (!u.isLocalFile())
            continue;
        // Both flags are up while one file is opened and the windows are arranged, and are lowered
        // again before the next file.
        layoutLock = opening = true;
        CreateModuleWindow(u.toLocalFile());
        ChildsWinStateControl();
        AutoSizeForChilds();
        layoutLock = opening = false;
    }
    e->acceptProposedAction();
}

} // namespace zk
