// Editor window: construction, the window's keys and focus, the undo
// context, playback states and redrawing.
#include "editor/child_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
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

// Builds the window in dependent steps: the module, then the tabs, then the input and undo helpers
// that are handed tracks_ and edit_, and last the values shown in the controls. Undo stays locked
// throughout, so filling the controls leaves no undo entries.
TMDIChild::TMDIChild(EditorHost* host, int windowId, QWidget* parent)
    : QWidget(parent)
    , WindowId(windowId)
    , host_(host)
{
    setObjectName(QString("MDIChild%1").arg(windowId));
    setAttribute(Qt::WA_DeleteOnClose, false); // the sub-window owns and deletes it
    // Comes before everything that calls module(), which dereferences module_ without a check;
    // Speed, FeaturesLevel and ZelvikTrackerII are read from it further down.
    module_ = NewModule(
        ModuleDefaults { moduleFeaturesLevel(liveSettings()), liveSettings().ZelvikModuleHeader });
    setUndoLocked(true); // until the window is built
    edit_.setListener(this);
    // The source runs when it is called, not here. undoContext() uses tracks_ unchecked, so
    // nothing may ask for a context before the pattern view exists.
    edit_.setViewSource([this] { return undoContext(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // At least its content's size; a larger window gives the pattern view more rows.
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    outer->addWidget(pages_);

    auto* patterns = new QWidget;
    patterns->setObjectName("PatternsSheet");
    auto* samples = new QWidget;
    samples->setObjectName("SamplesSheet");
    auto* ornaments = new QWidget;
    ornaments->setObjectName("OrnamentsSheet");
    auto* options = new QWidget;
    options->setObjectName("OptTab");
    // The order of these four calls fixes the page numbers 0 to 3 that shownPage(), showPage(),
    // FormKeyDown() and the currentChanged handler rely on.
    pages_->addTab(patterns, "Patterns");
    pages_->addTab(samples, "Samples");
    pages_->addTab(ornaments, "Ornaments");
    pages_->addTab(options, "Options");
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
        connect(pages_, &QTabWidget::currentChanged, this, [this](int i) {
            if (i == 1)
                samples_->entered();
            else if (i == 2)
                ornaments_->entered();
        });
    }
    // Needs tracks_ already set, so it must stay after the tabs are built.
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
    PosSpeed = module().Speed;
    {
        // With signals blocked, copying the shared settings into the boxes is not taken for a
        // click by the user.
        const QSignalBlocker b1(lastNoteParams_), b2(betweenPatterns_), b3(envelopeAsNote_);
        lastNoteParams_->setChecked(liveSettings().DupNoteParams);
        betweenPatterns_->setChecked(liveSettings().MoveBetweenPatterns);
        envelopeAsNote_->setChecked(liveSettings().EnvelopeAsNote);
    }
    tableSpin_->setValue(liveSettings().DefaultTable); // stored while UndoLocked
    // Called directly as well, because setValue emits nothing when the spin box already holds that
    // value.
    ChangeNoteTable(liveSettings().DefaultTable);
    // Levels 0 and 2 pick their own button and anything else picks button 1, so a level of 5 still
    // finds a button to check.
    featuresGroup_
        ->button((module().FeaturesLevel == 0 || module().FeaturesLevel == 2 ? module().FeaturesLevel : 1))
        ->setChecked(true);
    saveHeaderGroup_->button(module().ZelvikTrackerII ? 0 : 1)->setChecked(true);
    ResetChanAlloc();
    applyPatternToView(0);
    samples_->ChangeSample(1);
    ornaments_->ChangeOrnament(1);
    setUndoLocked(false);
    // Cleared only after the setup calls, since any edit among them that reached moduleModified()
    // would have marked the new module as changed.
    Modified = false;
    UpdateSpeedBPM();
    setWindowTitle(newModuleCaption());
    // The frame's status bar shows the hint of the control under the mouse.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->statusTip().isEmpty() && !w->toolTip().isEmpty())
            w->setStatusTip(w->toolTip());
        w->installEventFilter(this); // FormKeyDown sees the keys first
    }
}

// The partner's link is cleared only if it points back here, so a partner since paired with
// another window keeps that pairing. The host is told only when closed_ is not set and
// detachHost() has not cleared host_.
TMDIChild::~TMDIChild()
{
    // A pair points both ways; the partner must not keep a dangling link.
    if (TSPartner && TSPartner != this && TSPartner->TSPartner == this)
        TSPartner->TSPartner = nullptr;
    if (!closed_ && host_)
        host_->childClosing(this);
}

// Gives null while the parent is missing or is not a sub-window, so callers test the result before
// using it.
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

// Collects the cursor, the scroll state and the current numbers for the undo layer. The pages are
// checked for null because a context can be asked for before they are created.
UndoContext TMDIChild::undoContext() const
{
    UndoContext c;
    c.pattern = PatternNumber;
    // The position counts only if it lies inside the list and holds the pattern shown. With
    // position 3 holding pattern 5 while pattern 7 is on screen, the entry gets -1.
    c.position = PositionNumber < module().Positions.Length
            && module().Positions.Pattern[static_cast<size_t>(PositionNumber)] == PatternNumber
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

// Serves the sub-window and every child found at construction. The window's own keys are tried
// before the length field's paging keys, and whatever is not taken goes on to its receiver.
bool TMDIChild::eventFilter(QObject* o, QEvent* e)
{
    // The sub-window's close request is the window's own close request.
    if (e->type() == QEvent::Resize && o == partnerButton_) {
        // Fitted again from the full text kept in the property, not from the text on the button,
        // so a wider button can show more of the name again.
        partnerButton_->setText(
            PrepareTSString(partnerButton_, partnerButton_->property("fullText").toString()));
        return false;
    }
    if (e->type() == QEvent::Close && o == subWindow()) {
        closeEvent(static_cast<QCloseEvent*>(e));
        // Returning true for a refused close keeps the event from the sub-window, which would
        // otherwise go on closing. An accepted close passes through to it.
        return !e->isAccepted();
    }
    if (e->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(e)))
        return true;
    if (e->type() == QEvent::KeyPress && lengthSpin_ && o == lengthSpin_->findChild<QLineEdit*>()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown) {
            const int step = tracks_->HighlightStep;
            const int v = lengthSpin_->value();
            // Pages by the highlight step, clamped to 1..256: with a step of 8, a length of 250
            // goes up to 256 and a length of 5 goes down to 1.
            lengthSpin_->setValue(
                k->key() == Qt::Key_PageUp ? std::min(256, v + step) : std::max(1, v - step));
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

std::vector<QWidget*> TMDIChild::patternsTabOrder() const
{
    // Yields 35 entries: 13 header controls, then a channel button with its three toggles for each
    // of three channels, then 10 more. A new control on this tab is reached by Tab only if it is
    // added here.
    std::vector<QWidget*> order { pages_->tabBar(), loadPatternButton_, savePatternButton_, patternSpin_,
        lengthSpin_, speedSpin_, octaveSpin_, autoStepButton_, stepSpin_, autoEnvButton_, toneRatioButton_,
        ratioPresetButton_, envelopeRatioButton_ };
    for (int c = 0; c < 3; ++c) {
        order.push_back(channelButtons_[c]);
        for (QToolButton* b : toggleButtons_[c])
            order.push_back(b);
    }
    for (QWidget* w : std::initializer_list<QWidget*> { titleEdit_, authorEdit_, grid_, autoHighlight_,
             highlightSpin_, partnerButton_, tracks_, envelopeAsNote_, lastNoteParams_, betweenPatterns_ })
        order.push_back(w);
    return order;
}

// Finds the focused control in patternsTabOrder() and moves to the next one that can take the
// focus. Without a match in the list it returns false and leaves the focus where it is.
bool TMDIChild::focusNextPrevChild(bool next)
{
    if (!pages_ || pages_->currentIndex() != 0)
        return false;
    const std::vector<QWidget*> order = patternsTabOrder();
    const auto n = static_cast<int>(order.size());
    // The entry holding the focus: a spin box's text field stands for its box.
    int at = -1;
    // Climbs from the focused widget through its parents and stops at the first one listed, or at
    // this window.
    for (QWidget* w = focusWidget(); w && w != this && at < 0; w = w->parentWidget())
        for (int i = 0; i < n; ++i)
            if (order[static_cast<size_t>(i)] == w)
                at = i;
    if (at < 0)
        return false;
    // Stops at n - 1 steps, so the starting control is never chosen again; if no other control
    // qualifies, the result is false.
    for (int step = 1; step < n; ++step) {
        // The second modulo corrects the negative remainder of C++: from entry 0 going back, -1 %
        // 35 is -1, and adding 35 gives 34, the last entry.
        QWidget* w = order[static_cast<size_t>(((at + (next ? step : -step)) % n + n) % n)];
        if (w && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

QString TMDIChild::newModuleCaption() const
{
    return QString("%1: new module").arg(WindowId);
}

void TMDIChild::focusTracks()
{
    if (tracks_ && tracks_->isEnabled() && tracks_->isVisible())
        tracks_->setFocus();
}

// A disabled view cannot take the focus, so it is put in focusBeforePlay_ instead, where
// restoreFocusAfterPlay() picks it up when playback ends.
void TMDIChild::focusPatternView()
{
    showPatternsTab();
    if (tracks_->isEnabled())
        focusTracks();
    else
        focusBeforePlay_ = tracks_;
}

void TMDIChild::showPatternsTab()
{
    pages_->setCurrentIndex(0);
}

int TMDIChild::shownPage() const
{
    return pages_->currentIndex();
}

void TMDIChild::showPage(int page)
{
    pages_->setCurrentIndex(page);
}

bool TMDIChild::playsSongOrPattern() const
{
    return host_ && host_->isPlayingSongOrPattern();
}

// Two separate conditions: the view must be enabled, and the host must not be playing a song or
// pattern of this window. Without a host only the first one counts.
bool TMDIChild::patternEditorMayEdit() const
{
    return tracks_->isEnabled() && !(host_ && host_->playsSongOrPatternOf(this));
}

bool TMDIChild::FormKeyDown(QKeyEvent* e)
{
    // The keypad flag is masked out of mods and tested separately, so Ctrl with a keypad key still
    // compares equal to plain Ctrl.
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
        // Keypad 1 and 2 are left to the focused control; only the main row's digits switch pages.
        if (keypad)
            return false;
        pages_->setCurrentIndex(e->key() == Qt::Key_1 ? 1 : 2);
        if (e->key() == Qt::Key_1)
            samples_->list()->setFocus(Qt::ShortcutFocusReason);
        else
            ornaments_->grid()->setFocus(Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_QuoteLeft:
        focusPatternView();
        return true;
    case Qt::Key_E:
        ToggleAutoEnv();
        return true;
    case Qt::Key_0:
    case Qt::Key_Insert: // Numpad 0 without Num Lock
        // The reverse of the case above: only the keypad's key counts, so Ctrl+0 on the main row
        // and Ctrl+Insert on the Insert key pass on.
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
    QWidget* had = QApplication::focusWidget();
    // Read before anything is disabled, because Qt moves the focus away from a control that gets
    // disabled. A focus outside this window is stored as null.
    focusBeforePlay_ = had && isAncestorOf(had) ? had : nullptr;
    patternSpin_->setEnabled(false);
    tracks_->setEnabled(false);
    betweenPatterns_->setEnabled(false);
    lastNoteParams_->setEnabled(false);
    envelopeAsNote_->setEnabled(false);
    grid_->setRangeSelectionEnabled(false);
    if (partnerButton)
        partnerButton_->setEnabled(false);
    // Read after the disabling, to record where the focus ended up; restoreFocusAfterPlay()
    // compares against it to tell Qt's move from the user's.
    focusDuringPlay_ = QApplication::focusWidget();
}

void TMDIChild::restoreAfterPlay(bool centreCursor)
{
    patternSpin_->setEnabled(true);
    tracks_->setEnabled(true);
    betweenPatterns_->setEnabled(true);
    lastNoteParams_->setEnabled(true);
    envelopeAsNote_->setEnabled(true);
    grid_->setRangeSelectionEnabled(true);
    partnerButton_->setEnabled(true);
    // Puts the cursor on the centre row, where the playing line was shown, and drops the selection
    // so that none stretches from the old cursor place.
    if (centreCursor) {
        tracks_->CursorRow = tracks_->CentreRow;
        tracks_->collapseSelection();
        tracks_->update();
    }
    // Must follow the enabling above, since a control that is still disabled would be passed over
    // as the place to return to.
    restoreFocusAfterPlay();
}

void TMDIChild::restoreFocusAfterPlay()
{
    // Both remembered pointers are emptied even if the focus is not moved, so the next playback
    // starts fresh. They are QPointers, so a control deleted meanwhile reads as null.
    QWidget* back = focusBeforePlay_;
    focusBeforePlay_ = nullptr;
    // The keyboard stays where the user took it meanwhile (another window, a
    // dialog); an inactive window gets its pattern view's focus on activation.
    QWidget* now = QApplication::focusWidget();
    // The focus counts as untouched when there is none, when it is inside this window, or when it
    // is still where it landed at the start of playback.
    const bool untouched = !now || isAncestorOf(now) || now == focusDuringPlay_;
    focusDuringPlay_ = nullptr;
    QMdiSubWindow* s = subWindow();
    if (!untouched || !s || !s->mdiArea() || s->mdiArea()->activeSubWindow() != s)
        return;
    // Falls back to the pattern view when the old control is gone, hidden or disabled, but only
    // while the Patterns tab is shown.
    if (back && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
    else if (shownPage() == 0)
        focusTracks();
}

void TMDIChild::setTSButtonEnabled(bool on)
{
    partnerButton_->setEnabled(on);
}

void TMDIChild::disableEditorSwitches()
{
    betweenPatterns_->setEnabled(false);
    lastNoteParams_->setEnabled(false);
    envelopeAsNote_->setEnabled(false);
}

void TMDIChild::redrawAll()
{
    EditorGlobals& g = editorGlobals();
    // The font is measured before the line count is reset, and both come before AutoResizeForm(),
    // which fits the window to the resulting sizes.
    if (g.fontsChanged)
        tracks_->measure();
    if (g.linesChanged)
        tracks_->resetLines(liveSettings().TrackNumberOfLines);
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
    // This event comes both when the window becomes active and when it stops being so; only the
    // first is reported to the host.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && host_)
        host_->childActivated(this);
}

} // namespace zk
