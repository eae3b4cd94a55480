// Editor window: construction, the window's keys and focus, the undo
// context, playback states and redrawing.
#include "editor/child_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "editor/editor_globals.h"
#include "editor/ornament_editor.h"
#include "editor/ornaments_page.h"
#include "editor/pattern_input.h"
#include "editor/position_list.h"
#include "editor/sample_editor.h"
#include "editor/samples_page.h"
#include "editor/speed_spin.h"
#include "editor/tracks_view.h"
#include "editor/undo_replay.h"

namespace zk {

TMDIChild::TMDIChild(EditorHost* host, int windowId, QWidget* parent)
    : QWidget(parent)
    , WindowId(windowId)
    , host_(host)
{
    setObjectName(QString("MDIChild%1").arg(windowId));
    setAttribute(Qt::WA_DeleteOnClose, false); // the sub-window owns and deletes it
    Module
        = NewModule(ModuleDefaults { editorGlobals().moduleFeaturesLevel(), editorGlobals().zelvikHeader });
    setUndoLocked(true); // until the window is built
    edit_.setListener(this);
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
    input_ = new PatternInput(this, tracks_, edit_);
    setMidiSink(MidiSinkSlot::Pattern, input_);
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
        const QSignalBlocker b1(DuplicateNoteParams), b2(BeetweenPatterns), b3(chk1);
        DuplicateNoteParams->setChecked(editorGlobals().DupNoteParams);
        BeetweenPatterns->setChecked(editorGlobals().MoveBetweenPatrns);
        chk1->setChecked(editorGlobals().EnvelopeAsNote);
    }
    UpDown4->setValue(editorGlobals().DefaultTable); // stored while UndoLocked
    ChangeNoteTable(editorGlobals().DefaultTable);
    ZkmFeaturesGrp
        ->button((Module->FeaturesLevel == 0 || Module->FeaturesLevel == 2 ? Module->FeaturesLevel : 1))
        ->setChecked(true);
    SaveHead->button(Module->ZelvikTrackerII ? 0 : 1)->setChecked(true);
    ResetChanAlloc();
    applyPatternToView(0);
    samples_->ChangeSample(1);
    ornaments_->ChangeOrnament(1);
    setUndoLocked(false);
    Modified = false;
    UpdateSpeedBPM();
    setWindowTitle(QString("%1: new module").arg(WindowId));
    // The frame's status bar shows the hint of the control under the mouse.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->statusTip().isEmpty() && !w->toolTip().isEmpty())
            w->setStatusTip(w->toolTip());
        w->installEventFilter(this); // FormKeyDown sees the keys first
    }
}

TMDIChild::~TMDIChild()
{
    // A pair points both ways; the partner must not keep a dangling link.
    if (TSPartner && TSPartner != this && TSPartner->TSPartner == this)
        TSPartner->TSPartner = nullptr;
    if (!closed_ && host_)
        host_->childClosing(this);
}

QMdiSubWindow* TMDIChild::subWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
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

UndoContext TMDIChild::undoContext() const
{
    UndoContext c;
    c.pattern = PatternNumber;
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

void TMDIChild::attachToSubWindow(QMdiSubWindow* s)
{
    s->installEventFilter(this);
}

bool TMDIChild::eventFilter(QObject* o, QEvent* e)
{
    // The sub-window's close request is the window's own close request.
    if (e->type() == QEvent::Resize && o == TSBut) {
        TSBut->setText(PrepareTSString(TSBut, TSBut->property("fullText").toString()));
        return false;
    }
    if (e->type() == QEvent::Close && o == subWindow()) {
        closeEvent(static_cast<QCloseEvent*>(e));
        return !e->isAccepted();
    }
    if (e->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(e)))
        return true;
    if (e->type() == QEvent::KeyPress && UpDown5 && o == UpDown5->findChild<QLineEdit*>()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown) {
            const int step = tracks_->HighlightStep;
            const int v = UpDown5->value();
            UpDown5->setValue(k->key() == Qt::Key_PageUp ? std::min(256, v + step) : std::max(1, v - step));
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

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
    if (!PageControl1 || PageControl1->currentIndex() != 0)
        return false;
    const std::vector<QWidget*> order = patternsTabOrder();
    const auto n = static_cast<int>(order.size());
    // The entry holding the focus: a spin box's text field stands for its box.
    int at = -1;
    for (QWidget* w = focusWidget(); w && w != this && at < 0; w = w->parentWidget())
        for (int i = 0; i < n; ++i)
            if (order[static_cast<size_t>(i)] == w)
                at = i;
    if (at < 0)
        return false;
    for (int step = 1; step < n; ++step) {
        QWidget* w = order[static_cast<size_t>(((at + (next ? step : -step)) % n + n) % n)];
        if (w && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void TMDIChild::focusTracks()
{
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

bool TMDIChild::patternEditorMayEdit() const
{
    return tracks_->isEnabled() && !(host_ && host_->playsSongOrPatternOf(this));
}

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
        if (keypad)
            return false;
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
    TSBut->setEnabled(true);
    if (centreCursor) {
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
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && host_)
        host_->childActivated(this);
}

} // namespace zk
