// Editor window: building the "Patterns" and "Options" tabs and connecting
// their controls.
#include "editor/child_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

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

namespace zk {

namespace {

// The inner line edit gets its own object name, so the number field can be found apart from the
// box. The range is set here, before a caller's setValue, because a spin box limits each value to
// the range it has at that moment.
QSpinBox* makeSpin(
    QWidget* parent, const char* name, const char* editName, int lo, int hi, const QString& hint)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setToolTip(hint);
    s->setStatusTip(hint);
    if (auto* e = s->findChild<QLineEdit*>())
        e->setObjectName(editName);
    return s;
}

// Buttons are plain unless checkable is passed; a plain one emits clicked but no toggled, which
// decides the signal a caller must connect to.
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

// Indexed by the module's channel, not by the column on screen, so a letter stays with its channel
// when ResetChanAlloc reorders the columns.
const char* const ChanNames[3] = { "A", "B", "C" };

} // namespace

// Creates the controls from top to bottom and connects most of them at the end. connectPatternsTab
// uses grid_, tracks_ and the header's boxes, so it must stay last; it also means that the
// starting values set while building reach none of its handlers and cause no edits.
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
    // The stretch of 1 gives the track view the spare height, and as focus proxy it receives the
    // keyboard when the window itself is given focus.
    v->addWidget(tracks_, 1);
    setFocusProxy(tracks_);
    v->addWidget(buildInterfaceOptions(tab));
    connectPatternsTab();
}

QWidget* TMDIChild::buildPatternBox(QWidget* tab)
{
    auto* box = new QGroupBox(tab);
    box->setObjectName("PatOptions");
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(3, 3, 3, 3);
    loadPatternButton_ = makeButton(box, "SpeedButton26", "Load", "Load pattern");
    savePatternButton_ = makeButton(box, "SpeedButton27", "Save", "Save pattern");
    connect(loadPatternButton_, &QToolButton::clicked, this,
        [this] { PatternCommands::LoadPatternClick(*this); });
    connect(savePatternButton_, &QToolButton::clicked, this,
        [this] { PatternCommands::SavePatternClick(*this); });
    // The range matches the limits that ChangePattern checks, so a number chosen here is not
    // refused there.
    patternSpin_ = makeSpin(
        box, "UpDown1", "Edit2", 0, MaxPattern, "Current pattern (press [+]/[-] on NUMpad to change)");
    lengthSpin_ = makeSpin(box, "UpDown5", "Edit8", 1, MaxPatternLength, "Pattern length");
    lengthSpin_->setKeyboardTracking(false); // a typed length applies on leaving the box, not per digit
    lengthSpin_->setValue(DefaultPatternLength);
    l->addWidget(loadPatternButton_);
    l->addWidget(savePatternButton_);
    l->addWidget(new QLabel("Pattern", box));
    l->addWidget(patternSpin_);
    l->addWidget(new QLabel("Length", box));
    l->addWidget(lengthSpin_);
    return box;
}

QWidget* TMDIChild::buildSpeedBox(QWidget* tab)
{
    auto* box = new QGroupBox("Speed/BPM", tab);
    box->setObjectName("SpeedBox");
    box->setToolTip("Initial speed");
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(3, 3, 3, 3);
    speedSpin_ = new SpeedSpinBox(box);
    speedSpin_->setObjectName("UpDown3");
    speedSpin_->setRange(1, 255);
    speedSpin_->setValue(module().Speed);
    // GetSpeedBPMString reads the interrupt frequency from the live settings at each call, so
    // after a change of that setting UpdateSpeedBPM has to run for the box to show the new tempo.
    speedSpin_->format = [this](int s) { return GetSpeedBPMString(s); };
    speedSpin_->setToolTip("Initial speed");
    if (auto* e = speedSpin_->findChild<QLineEdit*>()) {
        e->setObjectName("Edit6");
        // The field shows speed and tempo in one text, so typing is off and the value changes by
        // steps.
        e->setReadOnly(true);
    }
    speedSpin_->setMinimumWidth(90);
    l->addWidget(speedSpin_);
    return box;
}

QWidget* TMDIChild::buildOctaveBox(QWidget* tab)
{
    auto* box = new QGroupBox("Octave", tab);
    box->setObjectName("OctaveBox");
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(3, 3, 3, 3);
    octaveSpin_
        = makeSpin(box, "UpDown2", "Edit1", 1, 8, "Octave number (Numpad 1-8 when cursor in a note cell)");
    octaveSpin_->setValue(4);
    l->addWidget(octaveSpin_);
    return box;
}

QWidget* TMDIChild::buildStepEnvBox(QWidget* tab)
{
    auto* box = new QGroupBox(tab);
    box->setObjectName("StepEnvBox");
    auto* g = new QGridLayout(box);
    g->setContentsMargins(3, 3, 3, 3);
    g->setSpacing(1);
    autoStepButton_ = makeButton(
        box, "SpeedButton22", "AutoStep", "Toggle autostep (Ctrl+R or Space when editing tracks)", true);
    // A negative step is allowed, and so is zero.
    stepSpin_ = makeSpin(box, "UpDown12", "Edit14", -256, 256, "Edit step (spacing)");
    stepSpin_->setValue(1);
    autoEnvButton_ = makeButton(box, "SpeedButton15", "AutoEnv",
        "Toggle autoenvelope (Ctrl+E or Numpad 0 when editing tracks)", true);
    toneRatioButton_ = makeButton(box, "SpeedButton16", "1", "Tone frequency");
    ratioPresetButton_ = makeButton(box, "SpeedButton17", ":", "Toggle standard combinations (Ctrl+Alt+E)");
    envelopeRatioButton_ = makeButton(box, "SpeedButton18", "1", "Envelope frequency");
    auto* ratio = new QHBoxLayout;
    ratio->setSpacing(0);
    ratio->addWidget(toneRatioButton_);
    ratio->addWidget(ratioPresetButton_);
    ratio->addWidget(envelopeRatioButton_);
    g->addWidget(autoStepButton_, 0, 0);
    g->addWidget(stepSpin_, 0, 1);
    g->addWidget(autoEnvButton_, 1, 0);
    g->addLayout(ratio, 1, 1);
    // The button holds the state and AutoStep follows it, and the same goes for AutoEnv below.
    // Code that wants to change either must go through the button, as ToggleAutoStep does, or the
    // two will disagree.
    connect(autoStepButton_, &QToolButton::toggled, this, [this](bool on) { AutoStep = on; });
    connect(autoEnvButton_, &QToolButton::toggled, this, [this](bool on) { AutoEnv = on; });
    // The tone and envelope ratio buttons count 1..9 and leave the standard table.
    auto ratioButton = [this](QToolButton* b, int& ratio) {
        // Here ratio refers to a member, ToneRatio or EnvelopeRatio, so the captured reference
        // stays valid after this function returns, for as long as the window lives.
        connect(b, &QToolButton::clicked, this, [this, b, &ratio] {
            autoEnvButton_->setChecked(true);
            // Marks the pair as no longer a standard combination; ToggleStdAutoEnv adds one to
            // this and so goes on with entry 0.
            RatioPreset = -1;
            // Counts up and wraps: 8 becomes 9, and 9 becomes 1.
            ratio = ratio == 9 ? 1 : ratio + 1;
            b->setText(QString::number(ratio));
        });
    };
    ratioButton(toneRatioButton_, ToneRatio);
    ratioButton(envelopeRatioButton_, EnvelopeRatio);
    connect(ratioPresetButton_, &QToolButton::clicked, this, [this] { ToggleStdAutoEnv(); });
    return box;
}

// Creates the twelve channel buttons but puts none of them into the layout. ResetChanAlloc does
// that, and must run before they stand in their columns.
QWidget* TMDIChild::buildChannelsBox(QWidget* tab)
{
    channelsBox_ = new QGroupBox(tab);
    channelsBox_->setObjectName("ChannelsBox");
    // ResetChanAlloc casts this layout to QHBoxLayout and uses the result unchecked, so the type
    // must stay the same in both places.
    new QHBoxLayout(channelsBox_);
    channelsBox_->layout()->setContentsMargins(3, 3, 3, 3);
    channelsBox_->layout()->setSpacing(3);
    int number = 1;
    for (int c = 0; c < 3; ++c) {
        // The counter names the buttons in order, four to a channel: channel A has SpeedButton1
        // and its toggles 2 to 4, B starts at 5 and C at 9. A button added in this loop would
        // shift the later names. The pointer from qPrintable lasts only until the statement ends,
        // so makeButton must not keep it.
        channelButtons_[c] = makeButton(channelsBox_, qPrintable(QString("SpeedButton%1").arg(number++)),
            QString("Chan ") + ChanNames[c], QString("Toggle channel %1 sound").arg(ChanNames[c]));
        channelButtons_[c]->setMinimumWidth(49);
        const char* what[3] = { "tone", "noise", "envelope" };
        const char* caps[3] = { "T", "N", "E" };
        for (int k = 0; k < 3; ++k) {
            toggleButtons_[c][k]
                = makeButton(channelsBox_, qPrintable(QString("SpeedButton%1").arg(number++)), caps[k],
                    QString("Toggle channel %1 %2").arg(ChanNames[c], what[k]), true);
            // Checked before the connection is made, so this starting state does not reach
            // toggleClicked and the module's flags stay untouched.
            toggleButtons_[c][k]->setChecked(true);
            // toggled also fires on setChecked, not just on a click. Code that only shows the
            // module's flags therefore has to block the button's signals, as showChannelToggles
            // does.
            connect(toggleButtons_[c][k], &QToolButton::toggled, this,
                [this, c, k](bool on) { toggleClicked(c, k, on); });
        }
        connect(channelButtons_[c], &QToolButton::clicked, this, [this, c] { channelButtonClicked(c); });
    }
    return channelsBox_;
}

QWidget* TMDIChild::buildTrackInfoBox(QWidget* tab)
{
    auto* box = new QGroupBox(tab);
    box->setObjectName("TrackInfoBox");
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(3, 3, 3, 3);
    titleEdit_ = new QLineEdit(box);
    titleEdit_->setObjectName("Edit3");
    titleEdit_->setToolTip("Song title");
    // The limit holds for setText as well as for typing: a longer title from a module is shown cut
    // to 32 characters, and the next keystroke stores the shortened text.
    titleEdit_->setMaxLength(32);
    authorEdit_ = new QLineEdit(box);
    authorEdit_->setObjectName("Edit4");
    authorEdit_->setToolTip("Author name");
    authorEdit_->setMaxLength(32);
    l->addWidget(titleEdit_, 1);
    l->addWidget(new QLabel("by", box));
    l->addWidget(authorEdit_, 1);
    return box;
}

QLayout* TMDIChild::buildTimeRow(QWidget* tab)
{
    auto* row = new QHBoxLayout;
    autoHighlight_ = makeButton(tab, "AutoHL", "Auto", "Highlight step", true);
    // Set before the handler is connected, so no step is worked out yet; that happens when a
    // pattern is shown.
    autoHighlight_->setChecked(true);
    // Zero is a valid entry, which ChangeHLStep turns into 256.
    highlightSpin_ = makeSpin(tab, "UpDown15", "Edit17", 0, 256, "Highlight step");
    // Typing 16 applies 16 once, instead of 1 first and then 16.
    highlightSpin_->setKeyboardTracking(false);
    highlightSpin_->setValue(4);
    partnerButton_ = new QPushButton(tab);
    partnerButton_->setObjectName("TSBut");
    partnerButton_->setToolTip("Select 2nd module for Turbo Sound mode");
    partnerButton_->installEventFilter(this); // the shortened text follows the button's width
    auto* timeBox = new QGroupBox(tab);
    timeBox->setObjectName("GroupBox8");
    auto* l = new QHBoxLayout(timeBox);
    l->setContentsMargins(3, 1, 3, 1);
    l->setSpacing(2);
    // Each call appends its label to the row, so the order of the calls below is the order on
    // screen: "0:00/0:00(0/0)". The lambda captures locals by reference and may only be used
    // inside this function.
    auto label = [&](const char* name, const QString& text, const QString& hint) {
        auto* lab = new QLabel(text, timeBox);
        lab->setObjectName(name);
        lab->setToolTip(hint);
        l->addWidget(lab);
        return lab;
    };
    currentTime_ = label("CurrentTime", "0:00", "Current time");
    label("TimeSlash", "/", QString());
    totalTime_ = label("TotalTime", "0:00", "Total time");
    // The bracket is part of the label's text, as is the closing one of the total, so whoever sets
    // a new tick count has to write it again.
    currentTick_ = label("CurrentTick", "(0", "Current tick");
    label("TickSlash", "/", QString());
    totalTicks_ = label("TotalTicks", "0)", "Total ticks");
    row->addWidget(autoHighlight_);
    row->addWidget(highlightSpin_);
    row->addWidget(partnerButton_, 1);
    // The time box keeps its preferred width, and the partner button beside it takes the spare
    // room.
    timeBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(timeBox);
    return row;
}

// The switches are created unchecked. showEditorSwitches copies the live settings into the last
// two.
QWidget* TMDIChild::buildInterfaceOptions(QWidget* tab)
{
    auto* box = new QGroupBox(tab);
    box->setObjectName("InterfaceOpts");
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(3, 1, 3, 1);
    envelopeAsNote_ = new QCheckBox("Envelope as Note", box);
    envelopeAsNote_->setObjectName("chk1");
    envelopeAsNote_->setToolTip("Envelope As Note (press [/] on Numpad to change)");
    lastNoteParams_ = new QCheckBox("Use last note params", box);
    lastNoteParams_->setObjectName("DuplicateNoteParams");
    lastNoteParams_->setToolTip("Use sample, envelope, ornament and value of last note");
    betweenPatterns_ = new QCheckBox("Move between patterns", box);
    betweenPatterns_->setObjectName("BeetweenPatterns");
    betweenPatterns_->setToolTip("Move continuously between patterns while editing");
    l->addWidget(envelopeAsNote_);
    l->addStretch();
    l->addWidget(lastNoteParams_);
    l->addStretch();
    l->addWidget(betweenPatterns_);
    return box;
}

// The track view reports what the user asked for, and the window carries it out, since it knows
// the position list, the partner and the module. The lambdas read members such as input_ when a
// signal arrives, not when they are connected, so these need to exist by the first key press.
void TMDIChild::connectPatternsTab()
{
    connect(tracks_, &TTracks::cursorMoved, this, [this] { ShowStat(); });
    connect(tracks_, &TTracks::editKeyPressed, this, [this](QKeyEvent* e) { input_->TracksKeyDown(e); });
    connect(tracks_, &TTracks::editKeyReleased, this, [this](QKeyEvent* e) { input_->TracksKeyUp(e); });
    connect(tracks_, &TTracks::focusLeft, this, [this] { input_->TracksExit(); });
    connect(tracks_, &TTracks::toggleAutoStepRequested, this, [this] { ToggleAutoStep(); });
    connect(tracks_, &TTracks::toggleAutoEnvRequested, this, [this] { ToggleAutoEnv(); });
    connect(tracks_, &TTracks::envelopeAsNoteToggleRequested, this, [this] { envelopeAsNote_->toggle(); });
    connect(tracks_, &TTracks::positionListFocusRequested, this,
        [this] { grid_->setFocus(Qt::ShortcutFocusReason); });
    // Steps by way of the spin box, whose valueChanged handler calls ChangePattern. A step below 0
    // or above MaxPattern is ignored, not wrapped.
    connect(tracks_, &TTracks::patternStepRequested, this, [this](int d) {
        const int p = PatternNumber + d;
        if (p >= 0 && p <= MaxPattern)
            patternSpin_->setValue(p);
    });
    // Moves inside the song's used positions only: with a length of 8, going forward from position
    // 7 gives 8, which is refused.
    connect(tracks_, &TTracks::neighbourPositionRequested, this, [this](bool forward) {
        const int p = PositionNumber + (forward ? 1 : -1);
        if (p >= 0 && p < module().Positions.Length) {
            SelectPosition2(p); // the position and its time too
            ChangePattern(module().Positions.Pattern[static_cast<size_t>(p)]);
        }
    });
    connect(tracks_, &TTracks::partnerJumpRequested, this, [this](bool left) {
        // Without a partner, or with the window as its own partner, there is nowhere to jump.
        TMDIChild* partner = TSPartner;
        if (!partner || partner == this || !partner->tracks())
            return;
        // The partner's Patterns tab is shown and its window activated before the cursor enters,
        // so that enterFromPartner acts on a view that is already in front.
        partner->showPatternsTab();
        if (QMdiSubWindow* s = partner->subWindow(); s && s->mdiArea())
            s->mdiArea()->setActiveSubWindow(s); // to the front, active
        partner->activateWindow();
        partner->tracks()->enterFromPartner(left);
    });
    // Unlike the neighbour request above, this may reach a cell past the end of the song, up to
    // the last cell of the grid.
    connect(tracks_, &TTracks::positionStepRequested, this, [this](int d) {
        const int p = grid_->selLeft() + d;
        if (p >= 0 && p < TPositionGrid::Cells)
            grid_->selectByUser(p);
    });
    // ChangePattern blocks this box while setting it, so this handler runs for changes made in the
    // box or through patternStepRequested.
    connect(patternSpin_, &QSpinBox::valueChanged, this, [this](int n) {
        if (n != PatternNumber)
            ChangePattern(n);
    });
    // Each change of the value edits the pattern, so code that merely displays a length blocks the
    // box first, as showPatternLength does.
    connect(lengthSpin_, &QSpinBox::valueChanged, this, [this](int n) { ChangePatternLength(n); });
    lengthSpin_->findChild<QLineEdit*>()->installEventFilter(this);
    connect(speedSpin_, &QSpinBox::valueChanged, this, [this](int s) { SetInitDelay(s); });
    // textEdited comes from the user's typing and not from setText, so showing a module's title
    // does not record an edit. The author field works the same way.
    connect(
        titleEdit_, &QLineEdit::textEdited, this, [this](const QString& t) { edit_.SetTitle(toCp1252(t)); });
    connect(authorEdit_, &QLineEdit::textEdited, this,
        [this](const QString& t) { edit_.SetAuthor(toCp1252(t)); });
    // Switching automatic highlighting on works out the step at once; switching it off keeps the
    // step in use.
    connect(autoHighlight_, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            CalcHLStep();
    });
    connect(highlightSpin_, &QSpinBox::valueChanged, this, [this](int s) {
        // A step set by the user ends automatic highlighting, while one set by CalcHLStep carries
        // the property and does not. If a pattern's length gives 5, the button stays on; if the
        // user then enters 7, it goes off and 7 is used.
        if (!property("settingHL").toBool() && autoHighlight_->isChecked()) {
            const QSignalBlocker b(autoHighlight_);
            autoHighlight_->setChecked(false);
        }
        ChangeHLStep(s);
    });
    connect(partnerButton_, &QPushButton::clicked, this, [this] { TSButClick(); });
    // toggled also covers the request from the track view, which calls toggle() on the box, so the
    // setting and the picture follow in both cases.
    connect(envelopeAsNote_, &QCheckBox::toggled, this, [this](bool on) {
        liveSettings().EnvelopeAsNote = on;
        tracks_->update();
        SetToolsPattern();
    });
    // clicked comes only from using the box itself, so the focus goes back to the tracks after a
    // click and is not touched by a toggle from code.
    connect(envelopeAsNote_, &QCheckBox::clicked, this, [this] { focusTracks(); });
    // clicked rather than toggled, so that showEditorSwitches can set the box without calling the
    // host again. The same holds for the box below.
    connect(lastNoteParams_, &QCheckBox::clicked, this, [this] {
        if (host_)
            host_->ChangeDupNoteParams();
        focusTracks();
    });
    connect(betweenPatterns_, &QCheckBox::clicked, this, [this] {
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
    featuresGroup_ = new QButtonGroup(this);
    {
        auto* l = new QVBoxLayout(features);
        const char* items[3] = { "Pro Tracker 3.5", "Zelvik Tracker II (PT 3.6)", "Pro Tracker 3.7" };
        for (int i = 0; i < 3; ++i) {
            auto* r = new QRadioButton(items[i], features);
            r->setObjectName(QString("ZkmFeaturesGrp%1").arg(i));
            // The id is the features level itself: a click passes it to SetFeaturesLevel, and
            // showHeaderField finds the button by it. The order of the items must therefore follow
            // the levels 0 to 2.
            featuresGroup_->addButton(r, i);
            l->addWidget(r);
        }
    }
    auto* head = new QGroupBox("Save With Header ", tab);
    head->setObjectName("SaveHead");
    saveHeaderGroup_ = new QButtonGroup(this);
    {
        auto* l = new QVBoxLayout(head);
        const char* items[2] = { "\"Zelvik Tracker II 2.0 module:\" where possible",
            "\"ProTracker 3.x compilation of\" always" };
        for (int i = 0; i < 2; ++i) {
            auto* r = new QRadioButton(items[i], head);
            r->setObjectName(QString("SaveHead%1").arg(i));
            // Id 0 stands for a true ZelvikTrackerII flag and id 1 for a false one; showModule,
            // showHeaderField and the handler below all rely on this order.
            saveHeaderGroup_->addButton(r, i);
            l->addWidget(r);
        }
    }
    auto* table = new QGroupBox("Frequency Table for Current Track ", tab);
    table->setObjectName("TableBox");
    {
        auto* l = new QHBoxLayout(table);
        l->addWidget(new QLabel("Number of Table:", table));
        tableSpin_ = makeSpin(table, "UpDown4", "Edit7", 0, 4, "Note table");
        // Set before the connection below, so this starting value does not change the module's
        // table.
        tableSpin_->setValue(2);
        l->addWidget(tableSpin_);
        l->addStretch();
    }
    v->addWidget(features);
    v->addWidget(head);
    v->addWidget(table);
    v->addStretch();

    // idClicked reports clicks only. setChecked, used to show a module's level, does not emit it,
    // so showing records no edit; the header group relies on this too.
    connect(featuresGroup_, &QButtonGroup::idClicked, this, [this](int id) { edit_.SetFeaturesLevel(id); });
    connect(
        saveHeaderGroup_, &QButtonGroup::idClicked, this, [this](int id) { edit_.SetSaveHeader(id == 0); });
    // valueChanged does fire on setValue, so showModule and showHeaderField block the box;
    // ChangeNoteTable also returns early when the table is already the module's.
    connect(tableSpin_, &QSpinBox::valueChanged, this, [this](int t) { ChangeNoteTable(t); });
}

// Uses the widgets of both pages at once, so samples_ and ornaments_ must have been created before
// this is called.
void TMDIChild::connectMidiSinks()
{
    // Each page's editor and test line take notes while they have the focus;
    // on the ornaments page both go through the chord rule.
    auto add
        = [this](MidiSinkSlot slot, QWidget* w, std::function<void(int)> on, std::function<void(int)> off) {
              // The window owns each sink through pageSinks_ and hands out only a plain pointer.
              // The pointer stays good when the vector grows, because the sink itself does not
              // move, but it must not be used after pageSinks_ is cleared.
              pageSinks_.push_back(std::make_unique<MidiSinkFunctions>(
                  [w] { return w->hasFocus(); }, std::move(on), std::move(off)));
              setMidiSink(slot, pageSinks_.back().get());
          };
    add(
        MidiSinkSlot::Sample, samples_->list(), [this](int n) { samples_->SamplesMidiNoteOn(n); },
        [this](int n) { samples_->SamplesMidiNoteOff(n); });
    // This test line plays its notes itself, so a note here does not pass through the sample
    // page's own note methods.
    add(
        MidiSinkSlot::SampleTestLine, samples_->testLine(),
        [this](int n) { samples_->testLine()->midiNoteOn(n); },
        [this](int n) { samples_->testLine()->midiNoteOff(n); });
    add(
        MidiSinkSlot::Ornament, ornaments_->grid(), [this](int n) { ornaments_->OrnamentsMidiNoteOn(n); },
        [this](int n) { ornaments_->OrnamentsMidiNoteOff(n); });
    // Calls the same page methods as the ornament grid; only the widget whose focus is checked
    // differs.
    add(
        MidiSinkSlot::OrnamentTestLine, ornaments_->testLine(),
        [this](int n) { ornaments_->OrnamentsMidiNoteOn(n); },
        [this](int n) { ornaments_->OrnamentsMidiNoteOff(n); });
}

} // namespace zk
