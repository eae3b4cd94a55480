/*
 * Turns key presses and MIDI notes aimed at one pattern view into edits, cursor steps and playback
 * requests. TracksKeyDown first tries the command keys, and what is left goes to note, envelope or
 * digit entry, chosen by the cursor column. Such an entry makes sure the pattern exists, edits
 * through edit_, then passes to finishEntry, which steps the cursor and has the edited line
 * sounded. The view's HeldKey ties the events together: an entry key stores its id there, a
 * repeated press with the same id is dropped, and the matching release or the loss of focus sets
 * it back to 0 and ends the sound.
 */
#include "editor/pattern_input.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QSpinBox>

#include "core/module_edit.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/key_codes.h"
#include "editor/tracks_view.h"

namespace zk {

namespace {

// Keys without a virtual-key code of their own are told apart by their Qt key.
constexpr int QtKeyFlag = 0x10000;

// The three groups lie 14 columns apart: 8 and 12 to 20, then 22 and 26 to 34, then 36 and 40 to
// 48. The columns between them, such as 9 to 11, are not cursor columns here and give false, so a
// MIDI note there enters nothing.
bool isChannelColumn(int c)
{
    return c == 8 || (c >= 12 && c <= 20) || c == 22 || (c >= 26 && c <= 34) || c == 36
        || (c >= 40 && c <= 48);
}

} // namespace

PatternInput::PatternInput(TMDIChild* window, TTracks* view, ModuleEditor& edit)
    : QObject(window)
    , window_(window)
    , view_(view)
    , edit_(edit)
{
}

// The flag bit lies above the 8-bit range of virtual-key codes, so the two kinds of id cannot
// collide: Qt::Key_Return, 0x01000004, would be stored as 0x01010004. TracksKeyDown tests the same
// bit to learn whether a virtual-key code is present.
int PatternInput::keyId(const QKeyEvent& e)
{
    if (const int vk = usVirtualKey(e))
        return vk;
    return QtKeyFlag | e.key();
}

// Goes from cursor column to display position and from there through ChanAlloc to the module's
// channel, so edits follow the channel order on screen. A negative position is read as 0, because
// the cast to size_t would turn it into a huge index.
int PatternInput::cursorChannel() const
{
    const int d = displayColumnOf(view_->CursorColumn);
    return editorGlobals().ChanAlloc[static_cast<size_t>(d < 0 ? 0 : d)];
}

// ValidatePattern2 has to run before the length is read, since the cursor line is checked against
// the pattern that is then in place.
bool PatternInput::preparePattern()
{
    window_->ValidatePattern2(window_->patternNumber());
    const int line = view_->cursorLine();
    return line >= 0 && line < view_->patternLength();
}

// HeldKey is set before the pattern is checked, so a key whose entry is refused still counts as
// held and its repeats are ignored until it is released.
bool PatternInput::beginEntry(int key, bool shift)
{
    view_->HeldKey = key;
    if (!preparePattern())
        return false;
    if (!shift)
        view_->collapseSelection();
    return true;
}

bool PatternInput::DoStep(int line, bool forward)
{
    const int step = window_->editStep();
    if (!window_->autoStep() || step == 0)
        return false;
    const int target = forward ? line + step : line - step;
    if (target < 0 || target >= view_->patternLength())
        return false;
    // The target becomes the centre line and the cursor goes to the centre row, so both must be
    // set together for the cursor to land on the target.
    view_->CentreLine = target;
    view_->CursorRow = view_->CentreRow;
    view_->collapseSelection();
    view_->update();
    return true;
}

// Takes the edited line as an argument because DoStep may already have moved the cursor; reading
// cursorLine() at the end would sound the next line instead. The update is needed for the case
// where no step was made.
void PatternInput::finishEntry(int line)
{
    if (DoStep(line, true))
        window_->ShowStat();
    view_->update();
    if (EditorHost* h = window_->host())
        h->RestartPlayingLine(window_, line);
}

// An octave key does its work here as a side effect and then returns nullopt like a key without a
// note, so callers stop without touching the pattern.
std::optional<int> PatternInput::noteOfKeyOrOctave(int v, bool shift, bool ctrl, bool alt)
{
    const NoteKey k = noteOfKey(v, window_->octave(), shift, ctrl, alt);
    if (k.kind == NoteKey::Octave)
        window_->setOctave(k.value);
    if (k.kind != NoteKey::Note)
        return std::nullopt;
    return k.value;
}

// The key is resolved before beginEntry, so octave keys and keys without a note neither create a
// pattern nor become the held key. DoAutoEnv runs last, when the cell already has its new note and
// whatever FillLastNoteParams put there.
void PatternInput::noteEntry(int key, int v, bool shift, bool ctrl, bool alt)
{
    const std::optional<int> note = noteOfKeyOrOctave(v, shift, ctrl, alt);
    if (!note)
        return;
    if (!beginEntry(key, shift))
        return;
    const int pattern = window_->patternNumber(), line = view_->cursorLine(), channel = cursorChannel();
    edit_.ChangeNote(pattern, line, *note, channel);
    if (liveSettings().DupNoteParams)
        edit_.FillLastNoteParams(pattern, line, channel);
    edit_.DoAutoEnv(
        pattern, line, channel, window_->autoEnv(), window_->toneRatio(), window_->envelopeRatio());
    finishEntry(line);
}

// Release and empty carry no pitch from which a period could be worked out, so they are dropped
// first. Unlike beginEntry, this sets HeldKey only after the pattern check has passed.
void PatternInput::envelopeNoteEntry(int key, int v, bool shift, bool ctrl, bool alt)
{
    if (v == NoteRelease || v == NoteEmpty)
        return;
    const std::optional<int> note = noteOfKeyOrOctave(v, shift, ctrl, alt);
    if (!note || !preparePattern())
        return;
    const int line = view_->cursorLine();
    edit_.SetEnvelopeFromNote(
        window_->patternNumber(), line, *note, window_->toneRatio(), window_->envelopeRatio());
    if (!shift)
        view_->collapseSelection();
    view_->HeldKey = key;
    finishEntry(line);
}

// The largest digit depends on the column and on whether noise is shown in decimal. A digit out of
// range is refused before beginEntry, so it leaves the selection, the pattern and HeldKey as they
// were.
void PatternInput::digitEntry(int key, int digit, bool shift)
{
    const int column = view_->CursorColumn;
    if (digit < 0 || digit > maxDigitOfColumn(column, liveSettings().DecBaseNoise))
        return;
    if (!beginEntry(key, shift))
        return;
    const int pattern = window_->patternNumber(), line = view_->cursorLine(), channel = cursorChannel();
    edit_.ChangeTracks(pattern, line, true, digit, column, channel, liveSettings().DecBaseNoise);
    // A digit in another field leaves the automatic envelope alone; only a new envelope type calls
    // for it.
    if (fieldOfColumn(column) == CellField::EnvelopeType)
        edit_.DoAutoEnv(
            pattern, line, channel, window_->autoEnv(), window_->toneRatio(), window_->envelopeRatio());
    finishEntry(line);
}

// Unlike note and digit entry, this does not create a missing pattern. HeldKey is not involved
// either, so holding the key down repeats the operation.
void PatternInput::lineOperation(ModuleEditor::LineOp op, bool wholeLine)
{
    // An operation needs the pattern and a cursor line inside it.
    const TPattern* p = window_->module().pattern(window_->patternNumber());
    const int line = view_->cursorLine();
    if (!p || line < 0 || line >= p->Length)
        return;
    const LineScope scope = wholeLine ? LineScope::WholeLine : scopeOfColumn(view_->CursorColumn);
    TUndoEntry* e = edit_.LineOperation(op, window_->patternNumber(), line, scope, cursorChannel());
    if (DoStep(line, true))
        window_->ShowStat();
    view_->update();
    // The undo entry was made before the step, so its After state is given the cursor as it stands
    // now. LineOperation may return null, and then there is nothing to amend.
    if (e) {
        e->After.CursorRow = view_->CursorRow;
        e->After.CentreLine = view_->CentreLine;
    }
}

// In columns 0 to 3 the envelope of the cursor line is cleared first; the block clear follows in
// either case. The anchor may lie on any side of the cursor, hence the sorted line and column
// bounds.
void PatternInput::clearSelectionOrEnvelope()
{
    const int pattern = window_->patternNumber();
    window_->ValidatePattern2(pattern);
    if (view_->CursorColumn <= 3)
        edit_.ClearEnvelope(pattern, view_->cursorLine());
    const int l0 = std::min(view_->AnchorLine, view_->cursorLine());
    const int l1 = std::max(view_->AnchorLine, view_->cursorLine());
    const int c0 = std::min(view_->AnchorColumn, view_->CursorColumn);
    const int c1 = std::max(view_->AnchorColumn, view_->CursorColumn);
    TUndoEntry* e
        = edit_.ClearBlock(pattern, l0, l1, c0, c1, editorGlobals().ChanAlloc, liveSettings().DecBaseNoise);
    if (e) {
        e->After.CursorRow = view_->CursorRow;
        e->After.CentreLine = view_->CentreLine;
    }
    view_->update();
    window_->ShowStat();
}

// Auto-repeat of Enter finds HeldKey already set and returns, so playback is not restarted over
// and over.
void PatternInput::playFromCursor(bool shift)
{
    const int enter = QtKeyFlag | Qt::Key_Return;
    if (view_->HeldKey == enter)
        return;
    if (!shift)
        view_->collapseSelection();
    view_->HeldKey = enter;
    window_->ValidatePattern2(window_->patternNumber());
    if (EditorHost* h = window_->host()) {
        h->setEnterHeld(true);
        h->RestartPlayingPatternLine(window_);
    }
    view_->CentreLine = std::clamp(view_->cursorLine(), 0, view_->patternLength() - 1);
    view_->CursorRow = view_->CentreRow;
    view_->update();
}

void PatternInput::toggleChannelsByColumn()
{
    ChannelToggles cs = edit_.channelToggles();
    const int column = view_->CursorColumn;
    bool restart = true;
    // Envelope columns toggle every channel's envelope, noise columns every
    // channel's noise; a channel's columns solo it (or end the solo).
    auto flipAll = [&cs](size_t k) {
        // A mixed state is first switched on everywhere: on, on, off becomes all on, and the next
        // press turns all off.
        const bool all = cs[0][k] && cs[1][k] && cs[2][k];
        for (auto& c : cs)
            c[k] = !all;
    };
    if (column <= 4) {
        flipAll(2);
    } else if (column <= 7) {
        flipAll(1);
        restart = false;
    } else {
        // The other two channels decide. If both are fully on, the cursor's channel is soloed; if
        // anything in them is off, everything is switched on. With all on and the cursor in
        // channel 1, one press leaves just channel 1 and a second brings back 0 and 2.
        const int solo = cursorChannel();
        bool othersOn = true;
        for (int c = 0; c < 3; ++c)
            if (c != solo)
                othersOn = othersOn && cs[c][0] && cs[c][1] && cs[c][2];
        for (int c = 0; c < 3; ++c) {
            const bool on = !othersOn || c == solo;
            cs[static_cast<size_t>(c)] = { on, on, on };
        }
    }
    edit_.SetChannelToggles(cs);
    window_->showChannelToggles();
    if (restart)
        if (EditorHost* h = window_->host())
            h->StopAndRestart();
}

void PatternInput::stopEditorPlay()
{
    if (EditorHost* h = window_->host())
        h->stopEditorPlay(window_);
}

void PatternInput::TracksKeyDown(QKeyEvent* e)
{
    EditorHost* host = window_->host();
    // The keypad flag is masked out, so comparisons with Qt::NoModifier also hold for keypad keys;
    // those cases read it separately.
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier,
               alt = mods & Qt::AltModifier;
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    auto command = [host](const char* name) {
        if (host)
            host->runCommand(name);
    };
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return playFromCursor(shift);
    case Qt::Key_Insert:
        if (keypad)
            break; // Numpad 0 without Num Lock: the view's AutoEnv key
        if (mods == Qt::NoModifier)
            return lineOperation(ModuleEditor::LineOp::Insert, false);
        if (mods == Qt::ShiftModifier)
            return command("EditPaste1");
        if (mods == Qt::ControlModifier)
            return command("EditCopy1");
        return;
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier)
            return clearSelectionOrEnvelope();
        if (mods == Qt::ShiftModifier)
            return command("EditCut1");
        return lineOperation(ModuleEditor::LineOp::Clear, ctrl);
    case Qt::Key_Backspace:
        if (mods == Qt::ShiftModifier) {
            if (DoStep(view_->cursorLine(), false)) {
                window_->ShowStat();
                view_->update();
            }
            return;
        }
        return lineOperation(ModuleEditor::LineOp::Delete, ctrl);
    case Qt::Key_I:
        if (mods == Qt::ControlModifier)
            return lineOperation(ModuleEditor::LineOp::Insert, true);
        break;
    case Qt::Key_Y:
        if (mods == Qt::ControlModifier)
            return lineOperation(ModuleEditor::LineOp::Delete, true);
        break;
    case Qt::Key_CapsLock:
        return toggleChannelsByColumn();
    case Qt::Key_Asterisk:
        if (!keypad)
            break;
        // Shift or Ctrl alone does nothing here, but the key is still used up and does not reach
        // field entry.
        if (!shift && !ctrl)
            return toggleChannelsByColumn();
        if (shift && ctrl)
            command("ExpandTwice1");
        return;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (!keypad)
            break;
        if (shift) {
            const bool up = e->key() == Qt::Key_Plus;
            command(
                ctrl ? (up ? "TransposeUp12" : "TransposeDown12") : (up ? "TransposeUp1" : "TransposeDown1"));
        }
        return;
    case Qt::Key_Slash:
        if (!keypad)
            break;
        if (shift && ctrl)
            command("Compresspattern1");
        return;
    // With Shift held, a US layout reports this key as Bar, so both codes are needed for the
    // Shift+Ctrl combination.
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        if (shift && ctrl) {
            if (edit_.SlideToNextNote(window_->patternNumber(), view_->cursorLine(), cursorChannel()))
                view_->update();
            return;
        }
        break;
    default:
        break;
    }
    // Entry into the field under the cursor; a held key repeats nothing.
    const int key = keyId(*e);
    if (key == view_->HeldKey)
        return;
    // A key without a virtual-key code skips the NoteKeys lookup; for the others the mask keeps
    // the index within 0 to 255.
    const int vk = key & QtKeyFlag ? 0 : key;
    const int column = view_->CursorColumn;
    const int v = vk ? editorGlobals().NoteKeys[static_cast<size_t>(vk & 0xFF)] : 253;
    // In columns 0 to 3 Shift selects the meaning: without it a key is taken as a note that sets
    // the envelope period, with it as a digit.
    if (fieldOfColumn(column) == CellField::Note)
        noteEntry(key, v, shift, ctrl, alt);
    else if (column <= 3 && !shift)
        envelopeNoteEntry(key, v, shift, ctrl, alt);
    else
        digitEntry(key, digitOfKey(vk), shift);
}

// Qt also sends releases during auto-repeat, which would cut the sound while the key is still
// down. If a second key was pressed meanwhile, it owns HeldKey, and letting go of the first
// changes nothing.
void PatternInput::TracksKeyUp(QKeyEvent* e)
{
    if (e->isAutoRepeat() || view_->HeldKey == 0 || keyId(*e) != view_->HeldKey)
        return;
    view_->HeldKey = 0;
    if (EditorHost* h = window_->host())
        h->setEnterHeld(false);
    stopEditorPlay();
}

// The release of a key still held will go to another widget, so HeldKey is reset here; otherwise
// the next press of that key would be taken for a repeat.
void PatternInput::TracksExit()
{
    if (EditorHost* h = window_->host()) {
        h->setEnterHeld(false);
        h->stopLineAudition(window_);
    }
    view_->HeldKey = 0;
}

// Follows the steps of the keyboard entries without setting HeldKey. lastMidiNote_ is stored
// before finishEntry starts the sound, so that the note off can be matched to it.
void PatternInput::TracksMidiNoteOn(int note)
{
    if (note < 0 || note >= NoteCount || !window_->patternEditorMayEdit())
        return;
    const int column = view_->CursorColumn;
    if (isChannelColumn(column)) {
        if (!preparePattern())
            return;
        lastMidiNote_ = note;
        const int pattern = window_->patternNumber(), line = view_->cursorLine(), channel = cursorChannel();
        edit_.ChangeNote(pattern, line, note, channel);
        if (liveSettings().DupNoteParams)
            edit_.FillLastNoteParams(pattern, line, channel);
        edit_.DoAutoEnv(
            pattern, line, channel, window_->autoEnv(), window_->toneRatio(), window_->envelopeRatio());
        finishEntry(line);
    } else if (column <= 3) {
        if (!preparePattern())
            return;
        const int line = view_->cursorLine();
        edit_.SetEnvelopeFromNote(
            window_->patternNumber(), line, note, window_->toneRatio(), window_->envelopeRatio());
        lastMidiNote_ = note;
        finishEntry(line);
    }
}

bool PatternInput::midiFocused() const
{
    return view_->hasFocus();
}

// Only the latest note ends the sound: after 40 on and 43 on, 40 off is ignored and 43 off stops
// it.
void PatternInput::TracksMidiNoteOff(int note)
{
    if (note != lastMidiNote_)
        return;
    stopEditorPlay();
    view_->HeldKey = 0;
}

} // namespace zk
