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
            RatioPreset = -1;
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
    new QHBoxLayout(ChannelsBox);
    ChannelsBox->layout()->setContentsMargins(3, 3, 3, 3);
    ChannelsBox->layout()->setSpacing(3);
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
        if (p >= 0 && p <= MaxPattern)
            UpDown1->setValue(p);
    });
    connect(tracks_, &TTracks::neighbourPositionRequested, this, [this](bool forward) {
        const int p = PositionNumber + (forward ? 1 : -1);
        if (Module && p >= 0 && p < Module->Positions.Length) {
            SelectPosition2(p); // the position and its time too
            ChangePattern(Module->Positions.Pattern[static_cast<size_t>(p)]);
        }
    });
    connect(tracks_, &TTracks::partnerJumpRequested, this, [this](bool left) {
        TMDIChild* partner = TSPartner;
        if (!partner || partner == this || !partner->tracks())
            return;
        partner->showPatternsTab();
        if (QMdiSubWindow* s = partner->subWindow(); s && s->mdiArea())
            s->mdiArea()->setActiveSubWindow(s); // to the front, active
        partner->activateWindow();
        partner->tracks()->enterFromPartner(left);
    });
    connect(tracks_, &TTracks::positionStepRequested, this, [this](int d) {
        const int p = grid_->selLeft() + d;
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
    connect(Edit3, &QLineEdit::textEdited, this, [this](const QString& t) { edit_.SetTitle(toCp1252(t)); });
    connect(Edit4, &QLineEdit::textEdited, this, [this](const QString& t) { edit_.SetAuthor(toCp1252(t)); });
    connect(AutoHL, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            CalcHLStep();
    });
    connect(UpDown15, &QSpinBox::valueChanged, this, [this](int s) {
        if (!property("settingHL").toBool() && AutoHL->isChecked()) {
            const QSignalBlocker b(AutoHL);
            AutoHL->setChecked(false);
        }
        ChangeHLStep(s);
    });
    connect(TSBut, &QPushButton::clicked, this, [this] { TSButClick(); });
    connect(chk1, &QCheckBox::toggled, this, [this](bool on) {
        editorGlobals().EnvelopeAsNote = on;
        tracks_->update();
        SetToolsPattern();
    });
    connect(chk1, &QCheckBox::clicked, this, [this] { focusTracks(); });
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
        UpDown4->setValue(2);
        l->addWidget(UpDown4);
        l->addStretch();
    }
    v->addWidget(features);
    v->addWidget(head);
    v->addWidget(table);
    v->addStretch();

    connect(ZkmFeaturesGrp, &QButtonGroup::idClicked, this, [this](int id) { edit_.SetFeaturesLevel(id); });
    connect(SaveHead, &QButtonGroup::idClicked, this, [this](int id) { edit_.SetSaveHeader(id == 0); });
    connect(UpDown4, &QSpinBox::valueChanged, this, [this](int t) { ChangeNoteTable(t); });
}

void TMDIChild::connectMidiSinks()
{
    // Each page's editor and test line take notes while they have the focus;
    // on the ornaments page both go through the chord rule.
    auto add
        = [this](MidiSinkSlot slot, QWidget* w, std::function<void(int)> on, std::function<void(int)> off) {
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

} // namespace zk
