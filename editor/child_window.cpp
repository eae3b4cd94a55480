// Editor window: creation, the header controls and their handlers, closing.
#include "editor/child_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/note_tables.h"
#include "core/song_time.h"
#include "editor/cp1252.h"
#include "editor/editor_globals.h"
#include "editor/flow_layout.h"
#include "editor/ornament_editor.h"
#include "editor/ornaments_page.h"
#include "editor/pattern_commands.h"
#include "editor/pattern_input.h"
#include "editor/position_list.h"
#include "editor/sample_editor.h"
#include "editor/samples_page.h"
#include "editor/speed_spin.h"
#include "editor/test_line.h"
#include "editor/tracks_view.h"
#include "editor/undo_replay.h"

namespace zk {

namespace {

// The hint serves both as tool tip and as status text. Callers set the value afterwards, when the
// range is already in place.
QSpinBox* makeSpin(
    QWidget* parent, const char* name, const char* editName, int lo, int hi, const QString& hint)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setToolTip(hint);
    s->setStatusTip(hint);
    // The inner text field gets a name of its own, so it can be told apart from its spin box.
    if (auto* e = s->findChild<QLineEdit*>())
        e->setObjectName(editName);
    return s;
}

QToolButton* makeButton(
    QWidget* parent, const char* name, const QString& text, const QString& hint, bool checkable = false)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setCheckable(checkable);
    return b;
}

const char* const ChanNames[3] = { "A", "B", "C" };

} // namespace

// Builds the window in an order its parts depend on: the module first, because the tabs read it;
// then the patterns and options tabs, the sample and ornament pages, and last the input and MIDI
// objects that point at those views. Undo stays locked until the starting values are in place, so
// the set-up leaves no undo steps.
TMDIChild::TMDIChild(EditorHost* host, int windowId, QWidget* parent)
    : QWidget(parent)
    , WindowId(windowId)
    , host_(host)
{
    setObjectName(QString("MDIChild%1").arg(windowId));
    setAttribute(Qt::WA_DeleteOnClose, false); // the sub-window owns and deletes it
    // The module must exist before the tabs: buildSpeedBox already reads its Speed.
    Module
        = NewModule(ModuleDefaults { editorGlobals().moduleFeaturesLevel(), editorGlobals().zelvikHeader });
    setUndoLocked(true); // until the window is built
    edit_.setListener(this);
    // The edit engine calls this back for the current view. undoContext reads tracks_ without a
    // null test, so no edit may ask for it before the patterns tab is built.
    edit_.setViewSource([this] { return undoContext(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // At least its content's size; a larger window gives the pattern view more rows.
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    outer->addWidget(PageControl1);

    auto* patterns = new QWidget;
    patterns->setObjectName("PatternsSheet");
    auto* samples = new QWidget;
    samples->setObjectName("SamplesSheet");
    auto* ornaments = new QWidget;
    ornaments->setObjectName("OrnamentsSheet");
    auto* options = new QWidget;
    options->setObjectName("OptTab");
    PageControl1->addTab(patterns, "Patterns");
    PageControl1->addTab(samples, "Samples");
    PageControl1->addTab(ornaments, "Ornaments");
    PageControl1->addTab(options, "Options");
    buildPatternsTab(patterns);
    buildOptionsTab(options);
    {
        auto* l = new QVBoxLayout(samples);
        l->setContentsMargins(0, 0, 0, 0);
        samples_ = new SamplesPage(this, samples);
        l->addWidget(samples_);
        auto* o = new QVBoxLayout(ornaments);
        o->setContentsMargins(0, 0, 0, 0);
        ornaments_ = new OrnamentsPage(this, ornaments);
        o->addWidget(ornaments_);
        // Entering a page puts the focus on its test line.
        connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
            if (i == 1)
                samples_->entered();
            else if (i == 2)
                ornaments_->entered();
        });
    }
    // Needs tracks_, so it comes after the patterns tab. The key handlers connected there read
    // input_ only when a key arrives, by which time it is set.
    input_ = new PatternInput(this, tracks_, edit_);
    setMidiSink(MidiSinkSlot::Pattern, input_);
    // The sinks take pointers to the page lists and test lines, so both pages have to exist first.
    connectMidiSinks();
    undoReplay_ = std::make_unique<UndoReplay>(this, edit_);

    // Creation order of the window's state.
    setPartnerButtonText(host_ ? host_->windowListText(0) : QString(NoPartnerText));
    PatternNumber = 0;
    SampleNumber = 1;
    OrnamentNumber = 1;
    PositionNumber = 0;
    PosSpeed = Module->Speed;
    {
        // chk1's toggled handler would write the global setting back and call SetToolsPattern
        // while the window is still being built; blocking the signals prevents that.
        const QSignalBlocker b1(DuplicateNoteParams), b2(BeetweenPatterns), b3(chk1);
        DuplicateNoteParams->setChecked(editorGlobals().DupNoteParams);
        BeetweenPatterns->setChecked(editorGlobals().MoveBetweenPatrns);
        chk1->setChecked(editorGlobals().EnvelopeAsNote);
    }
    UpDown4->setValue(editorGlobals().DefaultTable); // stored while UndoLocked
    // The spin box was built at 2, so a default table of 2 emits no valueChanged. The direct call
    // covers that case; if the signal did fire, ChangeNoteTable finds the table already set and
    // returns.
    ChangeNoteTable(editorGlobals().DefaultTable);
    // Levels 0 and 2 pick their own buttons; any other level shows as button 1.
    ZkmFeaturesGrp
        ->button((Module->FeaturesLevel == 0 || Module->FeaturesLevel == 2 ? Module->FeaturesLevel : 1))
        ->setChecked(true);
    SaveHead->button(Module->ZelvikTrackerII ? 0 : 1)->setChecked(true);
    ResetChanAlloc();
    // Called directly instead of through ChangePattern, which would also update the tools window
    // and the status.
    applyPatternToView(0);
    samples_->ChangeSample(1);
    ornaments_->ChangeOrnament(1);
    setUndoLocked(false);
    // Set-up steps such as ChangeNoteTable go through the edit engine and may mark the module
    // changed, so the mark is cleared after them.
    Modified = false;
    UpdateSpeedBPM();
    setWindowTitle(QString("%1: new module").arg(WindowId));
    // The frame's status bar shows the hint of the control under the mouse.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->statusTip().isEmpty() && !w->toolTip().isEmpty())
            w->setStatusTip(w->toolTip());
        // Covers only the children that exist now. TSBut and the length field already carry this
        // filter; Qt keeps one entry per filter object, so their events still arrive once.
        w->installEventFilter(this); // FormKeyDown sees the keys first
    }
}

TMDIChild::~TMDIChild()
{
    // A pair points both ways; the partner must not keep a dangling link.
    if (TSPartner && TSPartner != this && TSPartner->TSPartner == this)
        TSPartner->TSPartner = nullptr;
    // closeEvent sets closed_ and tells the host itself. This covers a window deleted without a
    // close event, so the host hears of it exactly once either way.
    if (!closed_ && host_)
        host_->childClosing(this);
}

// Null while the window isn't placed in a sub-window; callers have to test for it.
QMdiSubWindow* TMDIChild::subWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TMDIChild::buildPatternsTab(QWidget* tab)
{
    auto* v = new QVBoxLayout(tab);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);
    // The header's group boxes wrap to a second row in a narrow window.
    auto* header = new FlowLayout(nullptr, 2);
    header->addWidget(buildPatternBox(tab));
    header->addWidget(buildSpeedBox(tab));
    header->addWidget(buildOctaveBox(tab));
    header->addWidget(buildStepEnvBox(tab));
    header->addWidget(buildChannelsBox(tab));
    v->addLayout(header);
    v->addWidget(buildTrackInfoBox(tab));
    grid_ = new TPositionGrid(this, tab);
    v->addWidget(grid_);
    v->addLayout(buildTimeRow(tab));
    tracks_ = new TTracks(this, tab);
    v->addWidget(tracks_, 1);
    // Focus given to the editor window as a whole goes to the pattern view.
    setFocusProxy(tracks_);
    v->addWidget(buildInterfaceOptions(tab));
    // Connected last, when the starting values are already in the boxes, so that setting them
    // calls no handlers.
    connectPatternsTab();
}

QWidget* TMDIChild::buildPatternBox(QWidget* tab)
{
    auto* box = new QGroupBox(tab);
    box->setObjectName("PatOptions");
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(3, 3, 3, 3);
    SpeedButton26 = makeButton(box, "SpeedButton26", "Load", "Load pattern");
    SpeedButton27 = makeButton(box, "SpeedButton27", "Save", "Save pattern");
    connect(SpeedButton26, &QToolButton::clicked, this, [this] { PatternCommands::LoadPatternClick(*this); });
    connect(SpeedButton27, &QToolButton::clicked, this, [this] { PatternCommands::SavePatternClick(*this); });
    UpDown1 = makeSpin(
        box, "UpDown1", "Edit2", 0, MaxPattern, "Current pattern (press [+]/[-] on NUMpad to change)");
    UpDown5 = makeSpin(box, "UpDown5", "Edit8", 1, MaxPatternLength, "Pattern length");
    UpDown5->setKeyboardTracking(false); // a typed length applies on leaving the box, not per digit
    UpDown5->setValue(DefaultPatternLength);
    l->addWidget(SpeedButton26);
    l->addWidget(SpeedButton27);
    l->addWidget(new QLabel("Pattern", box));
    l->addWidget(UpDown1);
    l->addWidget(new QLabel("Length", box));
    l->addWidget(UpDown5);
    return box;
}

QWidget* TMDIChild::buildSpeedBox(QWidget* tab)
{
    auto* box = new QGroupBox("Speed/BPM", tab);
    box->setObjectName("SpeedBox");
    box->setToolTip("Initial speed");
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(3, 3, 3, 3);
    UpDown3 = new SpeedSpinBox(box);
    UpDown3->setObjectName("UpDown3");
    UpDown3->setRange(1, 255);
    UpDown3->setValue(Module->Speed);
    // The box shows speed and BPM together. The BPM also depends on the interrupt frequency, so
    // the text can go stale without a change of value; UpdateSpeedBPM then rebuilds it.
    UpDown3->format = [this](int s) { return GetSpeedBPMString(s); };
    UpDown3->setToolTip("Initial speed");
    if (auto* e = UpDown3->findChild<QLineEdit*>()) {
        e->setObjectName("Edit6");
        e->setReadOnly(true);
    }
    UpDown3->setMinimumWidth(90);
    l->addWidget(UpDown3);
    return box;
}

QWidget* TMDIChild::buildOctaveBox(QWidget* tab)
{
    auto* box = new QGroupBox("Octave", tab);
    box->setObjectName("OctaveBox");
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(3, 3, 3, 3);
    UpDown2
        = makeSpin(box, "UpDown2", "Edit1", 1, 8, "Octave number (Numpad 1-8 when cursor in a note cell)");
    UpDown2->setValue(4);
    l->addWidget(UpDown2);
    return box;
}

QWidget* TMDIChild::buildStepEnvBox(QWidget* tab)
{
    auto* box = new QGroupBox(tab);
    box->setObjectName("StepEnvBox");
    auto* g = new QGridLayout(box);
    g->setContentsMargins(3, 3, 3, 3);
    g->setSpacing(1);
    SpeedButton22 = makeButton(
        box, "SpeedButton22", "AutoStep", "Toggle autostep (Ctrl+R or Space when editing tracks)", true);
    UpDown12 = makeSpin(box, "UpDown12", "Edit14", -256, 256, "Edit step (spacing)");
    UpDown12->setValue(1);
    SpeedButton15 = makeButton(box, "SpeedButton15", "AutoEnv",
        "Toggle autoenvelope (Ctrl+E or Numpad 0 when editing tracks)", true);
    SpeedButton16 = makeButton(box, "SpeedButton16", "1", "Tone frequency");
    SpeedButton17 = makeButton(box, "SpeedButton17", ":", "Toggle standard combinations (Ctrl+Alt+E)");
    SpeedButton18 = makeButton(box, "SpeedButton18", "1", "Envelope frequency");
    auto* ratio = new QHBoxLayout;
    ratio->setSpacing(0);
    ratio->addWidget(SpeedButton16);
    ratio->addWidget(SpeedButton17);
    ratio->addWidget(SpeedButton18);
    g->addWidget(SpeedButton22, 0, 0);
    g->addWidget(UpDown12, 0, 1);
    g->addWidget(SpeedButton15, 1, 0);
    g->addLayout(ratio, 1, 1);
    connect(SpeedButton22, &QToolButton::toggled, this, [this](bool on) { AutoStep = on; });
    connect(SpeedButton15, &QToolButton::toggled, this, [this](bool on) { AutoEnv = on; });
    // The tone and envelope ratio buttons count 1..9 and leave the standard table.
    auto ratioButton = [this](QToolButton* b, int& ratio) {
        connect(b, &QToolButton::clicked, this, [this, b, &ratio] {
            SpeedButton15->setChecked(true);
            // -1 marks a hand-set ratio; the next ToggleStdAutoEnv then starts at preset 0.
            RatioPreset = -1;
            // Counts 1 to 9 and then wraps to 1, so a ratio is never 0.
            ratio = ratio == 9 ? 1 : ratio + 1;
            b->setText(QString::number(ratio));
        });
    };
    ratioButton(SpeedButton16, ToneRatio);
    ratioButton(SpeedButton18, EnvelopeRatio);
    connect(SpeedButton17, &QToolButton::clicked, this, [this] { ToggleStdAutoEnv(); });
    return box;
}

QWidget* TMDIChild::buildChannelsBox(QWidget* tab)
{
    ChannelsBox = new QGroupBox(tab);
    ChannelsBox->setObjectName("ChannelsBox");
    // The layout stays empty here. ResetChanAlloc puts the buttons in, because their order follows
    // the channel allocation.
    new QHBoxLayout(ChannelsBox);
    ChannelsBox->layout()->setContentsMargins(3, 3, 3, 3);
    ChannelsBox->layout()->setSpacing(3);
    // Numbers run on across the channels, four to each: A has SpeedButton1 with 2..4 for tone,
    // noise and envelope, and B starts at 5, which makes its noise button SpeedButton7.
    int number = 1;
    for (int c = 0; c < 3; ++c) {
        ChanButtons[c] = makeButton(ChannelsBox, qPrintable(QString("SpeedButton%1").arg(number++)),
            QString("Chan ") + ChanNames[c], QString("Toggle channel %1 sound").arg(ChanNames[c]));
        ChanButtons[c]->setMinimumWidth(49);
        const char* what[3] = { "tone", "noise", "envelope" };
        const char* caps[3] = { "T", "N", "E" };
        for (int k = 0; k < 3; ++k) {
            ToggleButtons[c][k] = makeButton(ChannelsBox, qPrintable(QString("SpeedButton%1").arg(number++)),
                caps[k], QString("Toggle channel %1 %2").arg(ChanNames[c], what[k]), true);
            // Checked before the connection is made, so building the box doesn't reach
            // toggleClicked.
            ToggleButtons[c][k]->setChecked(true);
            connect(ToggleButtons[c][k], &QToolButton::toggled, this,
                [this, c, k](bool on) { toggleClicked(c, k, on); });
        }
        connect(ChanButtons[c], &QToolButton::clicked, this, [this, c] { channelButtonClicked(c); });
    }
    return ChannelsBox;
}

QWidget* TMDIChild::buildTrackInfoBox(QWidget* tab)
{
    auto* box = new QGroupBox(tab);
    box->setObjectName("TrackInfoBox");
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(3, 3, 3, 3);
    Edit3 = new QLineEdit(box);
    Edit3->setObjectName("Edit3");
    Edit3->setToolTip("Song title");
    Edit3->setMaxLength(32);
    Edit4 = new QLineEdit(box);
    Edit4->setObjectName("Edit4");
    Edit4->setToolTip("Author name");
    Edit4->setMaxLength(32);
    l->addWidget(Edit3, 1);
    l->addWidget(new QLabel("by", box));
    l->addWidget(Edit4, 1);
    return box;
}

QLayout* TMDIChild::buildTimeRow(QWidget* tab)
{
    auto* row = new QHBoxLayout;
    AutoHL = makeButton(tab, "AutoHL", "Auto", "Highlight step", true);
    AutoHL->setChecked(true);
    UpDown15 = makeSpin(tab, "UpDown15", "Edit17", 0, 256, "Highlight step");
    UpDown15->setKeyboardTracking(false);
    UpDown15->setValue(4);
    TSBut = new QPushButton(tab);
    TSBut->setObjectName("TSBut");
    TSBut->setToolTip("Select 2nd module for Turbo Sound mode");
    TSBut->installEventFilter(this); // the shortened text follows the button's width
    auto* timeBox = new QGroupBox(tab);
    timeBox->setObjectName("GroupBox8");
    auto* l = new QHBoxLayout(timeBox);
    l->setContentsMargins(3, 1, 3, 1);
    l->setSpacing(2);
    auto label = [&](const char* name, const QString& text, const QString& hint) {
        auto* lab = new QLabel(text, timeBox);
        lab->setObjectName(name);
        lab->setToolTip(hint);
        l->addWidget(lab);
        return lab;
    };
    CurrentTimeLabel = label("CurrentTime", "0:00", "Current time");
    label("TimeSlash", "/", QString());
    TotalTimeLabel = label("TotalTime", "0:00", "Total time");
    // The brackets are part of the numbers' own labels, so the row reads "(0/0)". Code that
    // updates the ticks has to keep them.
    CurrentTickLabel = label("CurrentTick", "(0", "Current tick");
    label("TickSlash", "/", QString());
    TotalTicksLabel = label("TotalTicks", "0)", "Total ticks");
    row->addWidget(AutoHL);
    row->addWidget(UpDown15);
    row->addWidget(TSBut, 1);
    timeBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(timeBox);
    return row;
}

QWidget* TMDIChild::buildInterfaceOptions(QWidget* tab)
{
    auto* box = new QGroupBox(tab);
    box->setObjectName("InterfaceOpts");
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(3, 1, 3, 1);
    chk1 = new QCheckBox("Envelope as Note", box);
    chk1->setObjectName("chk1");
    chk1->setToolTip("Envelope As Note (press [/] on Numpad to change)");
    DuplicateNoteParams = new QCheckBox("Use last note params", box);
    DuplicateNoteParams->setObjectName("DuplicateNoteParams");
    DuplicateNoteParams->setToolTip("Use sample, envelope, ornament and value of last note");
    BeetweenPatterns = new QCheckBox("Move between patterns", box);
    BeetweenPatterns->setObjectName("BeetweenPatterns");
    BeetweenPatterns->setToolTip("Move continuously between patterns while editing");
    l->addWidget(chk1);
    l->addStretch();
    l->addWidget(DuplicateNoteParams);
    l->addStretch();
    l->addWidget(BeetweenPatterns);
    return box;
}

void TMDIChild::connectPatternsTab()
{
    connect(tracks_, &TTracks::cursorMoved, this, [this] { ShowStat(); });
    // Key events are passed on by pointer and are valid only during the call.
    connect(tracks_, &TTracks::editKeyPressed, this, [this](QKeyEvent* e) { input_->TracksKeyDown(e); });
    connect(tracks_, &TTracks::editKeyReleased, this, [this](QKeyEvent* e) { input_->TracksKeyUp(e); });
    connect(tracks_, &TTracks::focusLeft, this, [this] { input_->TracksExit(); });
    connect(tracks_, &TTracks::toggleAutoStepRequested, this, [this] { ToggleAutoStep(); });
    connect(tracks_, &TTracks::toggleAutoEnvRequested, this, [this] { ToggleAutoEnv(); });
    connect(tracks_, &TTracks::envelopeAsNoteToggleRequested, this, [this] { chk1->toggle(); });
    connect(tracks_, &TTracks::positionListFocusRequested, this,
        [this] { grid_->setFocus(Qt::ShortcutFocusReason); });
    connect(tracks_, &TTracks::patternStepRequested, this, [this](int d) {
        const int p = PatternNumber + d;
        // Setting the box is enough: its valueChanged handler calls ChangePattern. Steps beyond
        // the first or last pattern are ignored, not wrapped.
        if (p >= 0 && p <= MaxPattern)
            UpDown1->setValue(p);
    });
    connect(tracks_, &TTracks::neighbourPositionRequested, this, [this](bool forward) {
        const int p = PositionNumber + (forward ? 1 : -1);
        // Stops at the ends of the position list instead of wrapping round.
        if (Module && p >= 0 && p < Module->Positions.Length) {
            SelectPosition2(p); // the position and its time too
            ChangePattern(Module->Positions.Pattern[static_cast<size_t>(p)]);
        }
    });
    connect(tracks_, &TTracks::partnerJumpRequested, this, [this](bool left) {
        TMDIChild* partner = TSPartner;
        // A window paired with itself has nowhere to jump to.
        if (!partner || partner == this || !partner->tracks())
            return;
        // The patterns page has to be in front before the view on it can take the focus, so the
        // page and the sub-window are switched before enterFromPartner.
        partner->showPatternsTab();
        if (QMdiSubWindow* s = partner->subWindow(); s && s->mdiArea())
            s->mdiArea()->setActiveSubWindow(s); // to the front, active
        partner->activateWindow();
        partner->tracks()->enterFromPartner(left);
    });
    connect(tracks_, &TTracks::positionStepRequested, this, [this](int d) {
        const int p = grid_->selLeft() + d;
        // Limited by the grid's cells, not by the song's length, so the selection can move past
        // the last used position.
        if (Module && p >= 0 && p < TPositionGrid::Cells)
            grid_->selectByUser(p);
    });
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int n) {
        if (n != PatternNumber)
            ChangePattern(n);
    });
    connect(UpDown5, &QSpinBox::valueChanged, this, [this](int n) { ChangePatternLength(n); });
    UpDown5->findChild<QLineEdit*>()->installEventFilter(this);
    connect(UpDown3, &QSpinBox::valueChanged, this, [this](int s) { SetInitDelay(s); });
    // textEdited fires only for typing, so filling the field from code doesn't come back as an
    // edit of the module. The author field works the same way.
    connect(Edit3, &QLineEdit::textEdited, this, [this](const QString& t) { edit_.SetTitle(toCp1252(t)); });
    connect(Edit4, &QLineEdit::textEdited, this, [this](const QString& t) { edit_.SetAuthor(toCp1252(t)); });
    connect(AutoHL, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            CalcHLStep();
    });
    connect(UpDown15, &QSpinBox::valueChanged, this, [this](int s) {
        // A step chosen by the user switches Auto off. CalcHLStep sets the settingHL property
        // around its own change, so an automatic step leaves Auto on.
        if (!property("settingHL").toBool() && AutoHL->isChecked()) {
            const QSignalBlocker b(AutoHL);
            AutoHL->setChecked(false);
        }
        ChangeHLStep(s);
    });
    connect(TSBut, &QPushButton::clicked, this, [this] { TSButClick(); });
    // Reacts to toggled, so the keypad shortcut from the pattern view works as well as the mouse.
    // The separate clicked handler returns the focus to the tracks only after a click on the box.
    connect(chk1, &QCheckBox::toggled, this, [this](bool on) {
        editorGlobals().EnvelopeAsNote = on;
        tracks_->update();
        SetToolsPattern();
    });
    connect(chk1, &QCheckBox::clicked, this, [this] { focusTracks(); });
    // Uses clicked, so setting the box from code doesn't call the host back.
    connect(DuplicateNoteParams, &QCheckBox::clicked, this, [this] {
        if (host_)
            host_->ChangeDupNoteParams();
        focusTracks();
    });
    connect(BeetweenPatterns, &QCheckBox::clicked, this, [this] {
        if (host_)
            host_->ChangeBetweenPatterns();
        focusTracks();
    });
}

void TMDIChild::buildOptionsTab(QWidget* tab)
{
    auto* v = new QVBoxLayout(tab);
    auto* features = new QGroupBox("Features Level ", tab);
    features->setObjectName("ZkmFeaturesGrp");
    ZkmFeaturesGrp = new QButtonGroup(this);
    {
        auto* l = new QVBoxLayout(features);
        const char* items[3] = { "Pro Tracker 3.5", "Zelvik Tracker II (PT 3.6)", "Pro Tracker 3.7" };
        for (int i = 0; i < 3; ++i) {
            auto* r = new QRadioButton(items[i], features);
            r->setObjectName(QString("ZkmFeaturesGrp%1").arg(i));
            ZkmFeaturesGrp->addButton(r, i);
            l->addWidget(r);
        }
    }
    auto* head = new QGroupBox("Save With Header ", tab);
    head->setObjectName("SaveHead");
    SaveHead = new QButtonGroup(this);
    {
        auto* l = new QVBoxLayout(head);
        const char* items[2] = { "\"Zelvik Tracker II 2.0 module:\" where possible",
            "\"ProTracker 3.x compilation of\" always" };
        for (int i = 0; i < 2; ++i) {
            auto* r = new QRadioButton(items[i], head);
            r->setObjectName(QString("SaveHead%1").arg(i));
            SaveHead->addButton(r, i);
            l->addWidget(r);
        }
    }
    auto* table = new QGroupBox("Frequency Table for Current Track ", tab);
    table->setObjectName("TableBox");
    {
        auto* l = new QHBoxLayout(table);
        l->addWidget(new QLabel("Number of Table:", table));
        UpDown4 = makeSpin(table, "UpDown4", "Edit7", 0, 4, "Note table");
        // Set before the handler is connected, so the module's table is left alone until the
        // constructor applies the default.
        UpDown4->setValue(2);
        l->addWidget(UpDown4);
        l->addStretch();
    }
    v->addWidget(features);
    v->addWidget(head);
    v->addWidget(table);
    v->addStretch();

    // idClicked comes only from the user, so checking the buttons from code makes no edit.
    connect(ZkmFeaturesGrp, &QButtonGroup::idClicked, this, [this](int id) { edit_.SetFeaturesLevel(id); });
    // Button 0 is the header that names this tracker, so id 0 passes true.
    connect(SaveHead, &QButtonGroup::idClicked, this, [this](int id) { edit_.SetSaveHeader(id == 0); });
    connect(UpDown4, &QSpinBox::valueChanged, this, [this](int t) { ChangeNoteTable(t); });
}

// Registers one sink for each place on the sample and ornament pages that takes notes. The focus
// test is made when the sink is asked, not now.
void TMDIChild::connectMidiSinks()
{
    // Each page's editor and test line take notes while they have the focus;
    // on the ornaments page both go through the chord rule.
    auto add
        = [this](MidiSinkSlot slot, QWidget* w, std::function<void(int)> on, std::function<void(int)> off) {
              // pageSinks_ owns the objects while setMidiSink gets a plain pointer. Holding them
              // by unique_ptr keeps those addresses fixed as the vector grows.
              pageSinks_.push_back(std::make_unique<MidiSinkFunctions>(
                  [w] { return w->hasFocus(); }, std::move(on), std::move(off)));
              setMidiSink(slot, pageSinks_.back().get());
          };
    add(
        MidiSinkSlot::Sample, samples_->list(), [this](int n) { samples_->SamplesMidiNoteOn(n); },
        [this](int n) { samples_->SamplesMidiNoteOff(n); });
    add(
        MidiSinkSlot::SampleTestLine, samples_->testLine(),
        [this](int n) { samples_->testLine()->midiNoteOn(n); },
        [this](int n) { samples_->testLine()->midiNoteOff(n); });
    add(
        MidiSinkSlot::Ornament, ornaments_->grid(), [this](int n) { ornaments_->OrnamentsMidiNoteOn(n); },
        [this](int n) { ornaments_->OrnamentsMidiNoteOff(n); });
    add(
        MidiSinkSlot::OrnamentTestLine, ornaments_->testLine(),
        [this](int n) { ornaments_->OrnamentsMidiNoteOn(n); },
        [this](int n) { ornaments_->OrnamentsMidiNoteOff(n); });
}

void TMDIChild::moduleModified()
{
    Modified = true;
    answered_ = false; // a change after the close question asks again
    emit modifiedChanged();
}

void TMDIChild::songTimeChanged()
{
    CalcTotLen();
}

void TMDIChild::noteReplaced(int channel, int note)
{
    if (host_)
        host_->setAuditionNote(channel, note);
}

// Records where the user is looking, for use by undo. Either page may still be missing while the
// window is being built, so each is tested for null.
UndoContext TMDIChild::undoContext() const
{
    UndoContext c;
    c.pattern = PatternNumber;
    // The position counts only if it plays the shown pattern. With position 3 holding pattern 7
    // and pattern 7 on screen the result is 3; once pattern 8 is shown it is -1.
    c.position = Module && PositionNumber < Module->Positions.Length
            && Module->Positions.Pattern[static_cast<size_t>(PositionNumber)] == PatternNumber
        ? PositionNumber
        : -1;
    c.cursorColumn = tracks_->CursorColumn;
    c.centreLine = tracks_->CentreLine;
    c.cursorRow = tracks_->CursorRow;
    c.centreRow = tracks_->CentreRow;
    c.sample = SampleNumber;
    c.ornament = OrnamentNumber;
    if (samples_) {
        const TSamples* l = samples_->list();
        c.sampleView.SampleFirstRow = l->FirstRow;
        c.sampleView.SampleCaretRow = l->CaretRow;
        c.sampleView.SampleCaretColumn = l->CaretColumn;
    }
    if (ornaments_) {
        const TOrnaments* g = ornaments_->grid();
        c.ornamentView.OrnamentCaret = g->caretStep();
        c.ornamentView.OrnamentScroll = g->FirstStep;
    }
    return c;
}

void TMDIChild::DoUndo(int steps, bool undo)
{
    undoReplay_->DoUndo(steps, undo);
}

void TMDIChild::undoStateChanged()
{
    emit undoChanged();
    if (host_)
        host_->undoStateChanged(this);
}

void TMDIChild::ToggleAutoStep()
{
    // Goes through the button, whose toggled handler stores AutoStep, so the flag and the button's
    // look can't drift apart.
    SpeedButton22->toggle();
}

void TMDIChild::ToggleAutoEnv()
{
    SpeedButton15->toggle();
}

// Steps through the eight standard ratios and switches the automatic envelope on, whatever its
// state was.
void TMDIChild::ToggleStdAutoEnv()
{
    SpeedButton15->setChecked(true);
    // 7 wraps to 0, and -1, left by a hand-set ratio, also leads to 0.
    RatioPreset = RatioPreset == 7 ? 0 : RatioPreset + 1;
    ToneRatio = StandardRatios[RatioPreset].tone;
    EnvelopeRatio = StandardRatios[RatioPreset].envelope;
    SpeedButton16->setText(QString::number(ToneRatio));
    SpeedButton18->setText(QString::number(EnvelopeRatio));
}

// Copies the module's channel flags to the buttons. Signals are blocked because toggleClicked
// would otherwise write the flags back and restart playback. Needs a module, as there is no null
// test.
void TMDIChild::showChannelToggles()
{
    for (int c = 0; c < 3; ++c) {
        const TChannelState& s = Module->ChannelState[static_cast<size_t>(c)];
        const bool on[3] = { s.ToneToggle, s.NoiseToggle, s.EnvelopeToggle };
        for (int k = 0; k < 3; ++k) {
            const QSignalBlocker b(ToggleButtons[c][k]);
            ToggleButtons[c][k]->setChecked(on[k]);
        }
    }
    tracks_->update();
}

void TMDIChild::channelButtonClicked(int c)
{
    if (!Module)
        return;
    TChannelState& s = Module->ChannelState[c];
    // A partly muted channel is first switched fully on: with tone on and noise off, one click
    // turns all three on and the next turns all three off.
    const bool allOn = s.ToneToggle && s.NoiseToggle && s.EnvelopeToggle;
    s.ToneToggle = s.NoiseToggle = s.EnvelopeToggle = !allOn;
    for (int k = 0; k < 3; ++k) {
        // Without the blocker each button that changes would call toggleClicked, and the host
        // would restart up to three extra times.
        const QSignalBlocker b(ToggleButtons[c][k]);
        ToggleButtons[c][k]->setChecked(!allOn);
    }
    tracks_->update(); // a muted channel's column is drawn faded
    if (host_)
        host_->StopAndRestart();
}

void TMDIChild::toggleClicked(int c, int which, bool on)
{
    if (!Module)
        return;
    TChannelState& s = Module->ChannelState[c];
    (which == 0 ? s.ToneToggle : which == 1 ? s.NoiseToggle : s.EnvelopeToggle) = on;
    tracks_->update();
    if (host_)
        host_->StopAndRestart();
}

QString TMDIChild::GetSpeedBPMString(int s) const
{
    const int bpm = TempoBpm(s, editorGlobals().interruptFreq);
    const QString a = QString::number(s), b = QString::number(bpm);
    // The wide separator is used only when both numbers have at most four digits together: 3 and
    // 120 give "3 / 120", 10 and 120 give "10/120".
    return a + (a.size() + b.size() <= 4 ? " / " : "/") + b;
}

void TMDIChild::UpdateSpeedBPM()
{
    UpDown3->refreshText();
}

void TMDIChild::SetInitDelay(int speed)
{
    // The text is rebuilt before the early return, so it is right even when the speed is the
    // module's own and no edit is made.
    UpDown3->refreshText();
    if (!Module || speed == Module->Speed)
        return;
    edit_.SetSpeed(speed);
    // The new speed changes the time at the current position, and a song playing in this window is
    // restarted from that position to take it up.
    CalculatePos0();
    if (host_ && host_->isPlayingSong(this))
        host_->RestartPlayingPos(this, PositionNumber);
}

void TMDIChild::SetToolsPattern()
{
    if (host_)
        host_->setToolsPattern(PatternNumber);
}

void TMDIChild::ChangeHLStep(int step)
{
    // 0 in the box becomes the box's maximum, 256, so HighlightStep is never set to 0 here.
    if (step == 0)
        step = 256;
    if (step != tracks_->HighlightStep) {
        tracks_->HighlightStep = step;
        tracks_->update();
    }
}

void TMDIChild::CalcHLStep()
{
    const TPattern* p = Module ? Module->pattern(PatternNumber) : nullptr;
    const int n = p ? p->Length : DefaultPatternLength;
    // 5 is tried before 3, and 4 is the fallback: 64 gives 4, 48 gives 3, 30 gives 5 and 7 gives
    // 4.
    const int step = n % 5 == 0 ? 5 : n % 3 == 0 ? 3 : 4;
    if (step != tracks_->HighlightStep) {
        setProperty("settingHL", true);
        UpDown15->setValue(step);
        setProperty("settingHL", false);
        // The box may already hold this step and then emits nothing, so the view is set directly
        // as well.
        ChangeHLStep(step);
    }
}

// Lays the channel buttons out again in the order of ChanAlloc. It can be called repeatedly, since
// it first empties the layout.
void TMDIChild::ResetChanAlloc()
{
    tracks_->collapseSelection();
    tracks_->update();
    // The channel columns stand above the display columns that show them.
    auto* l = qobject_cast<QHBoxLayout*>(ChannelsBox->layout());
    // This deletes the nested layouts but not the buttons, which are children of ChannelsBox and
    // are put into new layouts below.
    while (l->count())
        delete l->takeAt(0);
    for (int d = 0; d < 3; ++d) {
        // d is the place on screen and c the channel shown there: an allocation of 1, 0, 2 puts B
        // first, then A and C.
        const int c = editorGlobals().ChanAlloc[static_cast<size_t>(d)];
        auto* col = new QVBoxLayout;
        col->setSpacing(1);
        col->addWidget(ChanButtons[c]);
        auto* tne = new QHBoxLayout;
        tne->setSpacing(0);
        for (int k = 0; k < 3; ++k) {
            // Three toggles share the channel button's width: 49 / 3 gives 16, which is also the
            // smallest width allowed.
            ToggleButtons[c][k]->setFixedWidth(std::max(16, ChanButtons[c]->minimumWidth() / 3));
            tne->addWidget(ToggleButtons[c][k]);
        }
        col->addLayout(tne);
        l->addLayout(col);
    }
}

// An unchanged table returns early, so repeated calls add no edit.
void TMDIChild::ChangeNoteTable(int b)
{
    if (!Module || b == Module->NoteTable)
        return;
    edit_.SetNoteTable(b); // envelope periods follow the table
    tracks_->update();
    SetToolsPattern();
}

// Shows pattern n without touching the pattern box or the tools window. A pattern not yet created
// leaves ShownPattern null, and the view's patternLength supplies the length to show.
void TMDIChild::applyPatternToView(int n)
{
    PatternNumber = n;
    tracks_->ShownPattern = Module ? Module->pattern(n) : nullptr;
    const int length = tracks_->patternLength();
    {
        // Unblocked, the new value would run ChangePatternLength and turn a mere change of view
        // into an edit.
        const QSignalBlocker b(UpDown5);
        UpDown5->setValue(length);
    }
    if (AutoHL->isChecked())
        CalcHLStep();
    // The view goes to line 0; the cursor keeps its screen row where that row shows a line.
    tracks_->CentreLine = 0;
    const int C = tracks_->CentreRow;
    tracks_->CursorRow
        = std::clamp(tracks_->CursorRow, C, std::min(tracks_->VisibleLines - 1, C + length - 1));
    tracks_->collapseSelection();
    tracks_->update();
}

// The usual way to switch patterns; a number out of range is ignored.
void TMDIChild::ChangePattern(int n)
{
    if (n < 0 || n > MaxPattern)
        return;
    {
        // Keeps the box's own handler from calling ChangePattern a second time.
        const QSignalBlocker b(UpDown1);
        UpDown1->setValue(n);
    }
    applyPatternToView(n);
    // The host's tools follow only the window in front; a pattern change in a background window
    // must not redirect them.
    if (isActiveWindow())
        SetToolsPattern();
    ShowStat();
}

// Makes sure pattern n exists before it is edited. If n is on screen, the view's pointer is set
// again, as it was null while the pattern was missing.
void TMDIChild::ValidatePattern2(int n)
{
    if (!Module || n < TestPattern || n > MaxPattern)
        return;
    Module->ensurePattern(n);
    if (n == PatternNumber)
        tracks_->ShownPattern = Module->pattern(n);
}

void TMDIChild::ChangePatternLength(int length)
{
    if (!Module)
        return;
    // The pattern has to exist before its length can be set.
    ValidatePattern2(PatternNumber);
    // When the engine reports no change, the view and the times stay as they are.
    if (!edit_.SetPatternLength(PatternNumber, length))
        return;
    // The undo entry was recorded before the cursor is moved to fit the new length, so its After
    // view is corrected below. No entry may have been added, and the kind is checked so that
    // another edit's entry isn't altered.
    TUndoEntry* e = edit_.undo.justAdded();
    CheckTracksAfterSizeChanged(length);
    if (e && e->Kind == UndoKind::PatternLength) {
        e->After.CentreLine = tracks_->CentreLine;
        e->After.CursorRow = tracks_->CursorRow;
    }
}

void TMDIChild::CheckTracksAfterSizeChanged(int length)
{
    if (AutoHL->isChecked())
        CalcHLStep();
    // The view is moved only while undo is unlocked; the highlight step and the times are brought
    // up to date in both cases.
    if (!undoLocked()) {
        TTracks* t = tracks_;
        t->CentreLine = std::min(t->CentreLine, length - 1);
        const int lastRow = length - 1 - t->CentreLine + t->CentreRow;
        if (t->CursorRow > lastRow)
            t->CursorRow = lastRow;
        t->collapseSelection();
        t->update();
    }
    CalcTotLen();
    CalculatePos0();
}

// Lets eventFilter see the sub-window's close request, through which the question about unsaved
// changes is asked.
void TMDIChild::attachToSubWindow(QMdiSubWindow* s)
{
    s->installEventFilter(this);
}

bool TMDIChild::eventFilter(QObject* o, QEvent* e)
{
    // The sub-window's close request is the window's own close request.
    if (e->type() == QEvent::Resize && o == TSBut) {
        // The text is shortened again from the full text kept in the property, not from what is
        // shown, so a wider button gets its words back. Returning false lets the button handle the
        // resize itself.
        TSBut->setText(PrepareTSString(TSBut, TSBut->property("fullText").toString()));
        return false;
    }
    if (e->type() == QEvent::Close && o == subWindow()) {
        closeEvent(static_cast<QCloseEvent*>(e));
        // A refused close is swallowed here, so the sub-window stays open; an accepted one goes on
        // to the sub-window.
        return !e->isAccepted();
    }
    // The window's shortcuts come before the focused control's own keys; a key not used here goes
    // on to the control.
    if (e->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(e)))
        return true;
    if (e->type() == QEvent::KeyPress && UpDown5 && o == UpDown5->findChild<QLineEdit*>()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown) {
            const int step = tracks_->HighlightStep;
            const int v = UpDown5->value();
            // Page Up and Page Down change the length by one highlight step, kept within 1..256:
            // with a step of 4, 64 becomes 68 or 60, and 2 goes down to 1.
            UpDown5->setValue(k->key() == Qt::Key_PageUp ? std::min(256, v + step) : std::max(1, v - step));
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// The channel buttons are listed as A, B, C whatever order they have on screen. The position of an
// entry is its place in the Tab order, so a new control has to be added here to be reached by Tab.
std::vector<QWidget*> TMDIChild::patternsTabOrder() const
{
    std::vector<QWidget*> order { PageControl1->tabBar(), SpeedButton26, SpeedButton27, UpDown1, UpDown5,
        UpDown3, UpDown2, SpeedButton22, UpDown12, SpeedButton15, SpeedButton16, SpeedButton17,
        SpeedButton18 };
    for (int c = 0; c < 3; ++c) {
        order.push_back(ChanButtons[c]);
        for (QToolButton* b : ToggleButtons[c])
            order.push_back(b);
    }
    for (QWidget* w : std::initializer_list<QWidget*> { Edit3, Edit4, grid_, AutoHL, UpDown15, TSBut, tracks_,
             chk1, DuplicateNoteParams, BeetweenPatterns })
        order.push_back(w);
    return order;
}

bool TMDIChild::focusNextPrevChild(bool next)
{
    // On the other pages this window moves no focus itself.
    if (!PageControl1 || PageControl1->currentIndex() != 0)
        return false;
    const std::vector<QWidget*> order = patternsTabOrder();
    const auto n = static_cast<int>(order.size());
    // The entry holding the focus: a spin box's text field stands for its box.
    int at = -1;
    // Climbs from the focused widget through its parents until one is in the list, so the text
    // field inside UpDown5 counts as UpDown5.
    for (QWidget* w = focusWidget(); w && w != this && at < 0; w = w->parentWidget())
        for (int i = 0; i < n; ++i)
            if (order[static_cast<size_t>(i)] == w)
                at = i;
    if (at < 0)
        return false;
    for (int step = 1; step < n; ++step) {
        // The second modulo keeps the index positive when going back: from entry 0 of 35, one step
        // back gives (-1 + 35) % 35 = 34, the last entry.
        QWidget* w = order[static_cast<size_t>(((at + (next ? step : -step)) % n + n) % n)];
        // Hidden and disabled controls, and those that don't take Tab, are passed over. The loop
        // ends before it returns to the starting entry.
        if (w && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void TMDIChild::focusTracks()
{
    // The view is disabled during playback of this window, and then the focus stays where it is.
    if (tracks_ && tracks_->isEnabled() && tracks_->isVisible())
        tracks_->setFocus();
}

void TMDIChild::showPatternsTab()
{
    PageControl1->setCurrentIndex(0);
}

bool TMDIChild::playsSongOrPattern() const
{
    return host_ && host_->isPlayingSongOrPattern();
}

// Playback that belongs to another window doesn't prevent editing here.
bool TMDIChild::patternEditorMayEdit() const
{
    return tracks_->isEnabled() && !(host_ && host_->playsSongOrPatternOf(this));
}

// Returns true when the key was used, which stops it from reaching the control. The keypad flag is
// kept apart from the other modifiers, because some digits mean different things on the keypad and
// on the main row.
bool TMDIChild::FormKeyDown(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    if (mods == (Qt::ControlModifier | Qt::AltModifier) && e->key() == Qt::Key_E) {
        ToggleStdAutoEnv();
        return true;
    }
    if (mods != Qt::ControlModifier)
        return false;
    switch (e->key()) {
    case Qt::Key_1:
    case Qt::Key_2:
        // Only the main row's 1 and 2 switch pages; with Ctrl on the keypad they pass on to the
        // control.
        if (keypad)
            return false;
        // Changing the page runs entered(), which puts the focus on the test line, so moving it to
        // the list or grid must come afterwards.
        PageControl1->setCurrentIndex(e->key() == Qt::Key_1 ? 1 : 2);
        if (e->key() == Qt::Key_1)
            samples_->list()->setFocus(Qt::ShortcutFocusReason);
        else
            ornaments_->grid()->setFocus(Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_QuoteLeft:
        showPatternsTab();
        focusTracks();
        return true;
    case Qt::Key_E:
        ToggleAutoEnv();
        return true;
    case Qt::Key_0:
    case Qt::Key_Insert: // Numpad 0 without Num Lock
        // Ctrl+0 on the main row is left to other handlers.
        if (!keypad)
            return false;
        ToggleAutoEnv();
        return true;
    case Qt::Key_R:
        ToggleAutoStep();
        return true;
    default:
        return false;
    }
}

// Locks the controls that would move the view or change editing while this window plays;
// restoreAfterPlay undoes it.
void TMDIChild::disableForPlay(bool partnerButton)
{
    UpDown1->setEnabled(false);
    tracks_->setEnabled(false);
    BeetweenPatterns->setEnabled(false);
    DuplicateNoteParams->setEnabled(false);
    chk1->setEnabled(false);
    grid_->setRangeSelectionEnabled(false);
    if (partnerButton)
        TSBut->setEnabled(false);
}

void TMDIChild::restoreAfterPlay(bool centreCursor)
{
    UpDown1->setEnabled(true);
    tracks_->setEnabled(true);
    BeetweenPatterns->setEnabled(true);
    DuplicateNoteParams->setEnabled(true);
    chk1->setEnabled(true);
    grid_->setRangeSelectionEnabled(true);
    // Enabled in every case, even if disableForPlay left the button alone.
    TSBut->setEnabled(true);
    if (centreCursor) {
        // Puts the cursor on the row where the centre line is drawn, so it stands on the line the
        // view shows there.
        tracks_->CursorRow = tracks_->CentreRow;
        tracks_->collapseSelection();
        tracks_->update();
    }
}

void TMDIChild::setTSButtonEnabled(bool on)
{
    TSBut->setEnabled(on);
}

void TMDIChild::disableEditorSwitches()
{
    BeetweenPatterns->setEnabled(false);
    DuplicateNoteParams->setEnabled(false);
    chk1->setEnabled(false);
}

// Applies changed settings to the whole window. Fonts and line count come first because they alter
// the view's size, which AutoResizeForm then fits the window to. The change flags are only read
// here, not cleared.
void TMDIChild::redrawAll()
{
    EditorGlobals& g = editorGlobals();
    if (g.fontsChanged)
        tracks_->measure();
    if (g.linesChanged)
        tracks_->resetLines(g.TrackNumberOfLines);
    tracks_->update();
    samples_->refreshLook();
    ornaments_->refreshLook();
    AutoResizeForm();
    // The BPM part of the text depends on the interrupt frequency, which is a global setting.
    UpdateSpeedBPM();
}

void TMDIChild::AutoResizeForm()
{
    // The layouts fit the window around its controls; the sub-window follows.
    layout()->activate();
    adjustSize();
    if (QMdiSubWindow* s = subWindow())
        if (!s->isMaximized())
            s->adjustSize();
}

void TMDIChild::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The event comes both on gaining and on losing activation, so only the gain is reported.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && host_)
        host_->childActivated(this);
}

// Tells whether the window may close, asking about changes if there are any. A yes is remembered
// in answered_ until the next edit, so asking on program exit and again on the close event shows
// the question once.
bool TMDIChild::FormCloseQuery()
{
    if (answered_)
        return true;
    // A running plug-in blocks the close outright, without a question.
    if (PluginRunning)
        return false;
    // Changes in the partner also raise the question, even if this module is unchanged.
    const bool partnerModified = TSPartner && TSPartner != this && TSPartner->Modified;
    if (!Modified && !partnerModified)
        return true;
    const auto answer = QMessageBox::question(this, "Zelvik Tracker II",
        "Edition " + caption() + " is changed. Save it now?",
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes && answer != QMessageBox::No)
        return false; // Cancel, or the box closed without an answer
    if (answer == QMessageBox::Yes) {
        // A pair is saved in one file; the partner's changes go with it.
        if (!Modified)
            Modified = true;
        // Cleared first, so that an earlier failed save isn't taken for this one.
        saveFailed_ = false;
        SaveModule();
        // A save that failed (not a cancelled dialog) keeps the window and its changes.
        if (saveFailed_)
            return false;
    }
    // Modified is cleared only when the window really closes: a cancelled
    // Exit leaves the changes marked, and the question is asked again.
    answered_ = true;
    if (TSPartner && TSPartner != this && TSPartner->FileName == FileName)
        TSPartner->answered_ = true; // the pair is saved in one file
    return true;
}

// Accepts or refuses the close and, on accepting, tells the host. It is reached both from Qt and
// from eventFilter for the sub-window, so a second call must do no harm: closed_ makes it accept
// at once.
void TMDIChild::closeEvent(QCloseEvent* e)
{
    if (closed_) {
        e->accept();
        return;
    }
    if (!answered_ && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    // Set before the host is told, so a close arriving during that call, and the destructor later,
    // don't report the window again.
    closed_ = true;
    if (answered_) {
        // The user has now saved or given up the changes, so nothing remains to ask about; a
        // partner kept in the same file is cleared with it.
        Modified = false;
        if (TSPartner && TSPartner != this && TSPartner->FileName == FileName)
            TSPartner->Modified = false;
    }
    if (host_)
        host_->childClosing(this); // the frame's caption follows the window that becomes active
    e->accept();
}

} // namespace zk
