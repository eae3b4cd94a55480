/*
 * Applies edits to a module held by the caller, records them for undo and plays recorded entries
 * back. A typical edit opens a Change, checks its arguments, asks AddUndo for an entry while the
 * old value is still in place, writes the new value and raises notices. The Change holds the
 * module data mutex, and the notices wait until the outermost one has released it. Replay sends
 * note and field entries through ChangeNote and ChangeTracks with recording locked, and handles
 * other kinds by swapping stored copies or writing stored values. AddUndo gives null while
 * recording is locked, so callers fill in an entry only when they got one.
 */
#include "core/module_edit.h"

#include <algorithm>
#include <utility>

#include "core/module_lock.h"

namespace zk {

namespace {

// Accepts -1, the test pattern, as well as 0..84, so that pattern is edited by the same code as
// the others.
bool validPattern(int n)
{
    return n >= TestPattern && n <= MaxPattern;
}
// The line is checked against the 256 stored lines, not the pattern's length, so cells beyond the
// visible end can be edited too.
bool validCell(int line, int channel)
{
    return line >= 0 && line < MaxPatternLength && channel >= 0 && channel <= 2;
}

// Recording stays off for the lifetime of the guard, also when a replay throws.
class LockGuard {
public:
    // Saves the earlier state instead of assuming it was unlocked, so a guard inside an already
    // locked stretch does not switch recording back on when it ends.
    explicit LockGuard(UndoList& u)
        : undo_(u)
        , was_(u.Locked)
    {
        u.Locked = true;
    }
    ~LockGuard() { undo_.Locked = was_; }
    // A copy would restore the flag a second time, at the wrong moment.
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    UndoList& undo_;
    bool was_;
};

// Exchanges ownership without copying the element: afterwards the entry holds what the slot had,
// so the same entry serves the opposite direction next time. A null pointer travels as well, which
// makes an absent element absent again. Raw pointers taken from the slot earlier now point at the
// element kept by the entry.
template <class T> void swapWith(std::unique_ptr<T>& slot, TUndoEntry& e)
{
    if (auto* copy = e.copyOf<T>())
        std::swap(slot, *copy);
}

} // namespace

// Keeps a reference to the caller's pointer, which may be null and must outlive the editor;
// adoptModule replaces the module through it.
ModuleEditor::ModuleEditor(std::unique_ptr<TModule>& module)
    : module_(module)
{
}

// Only the outermost Change locks. Edit methods call each other, and locking a std::mutex again on
// the same thread is undefined, so inner ones just raise the counter. The counter is read before
// the mutex is taken, so edits have to come from a single thread.
ModuleEditor::Change::Change(ModuleEditor& e)
    : e_(e)
{
    if (e_.changes_++ == 0)
        e_.data_ = std::unique_lock<std::mutex>(moduleDataMutex());
}

// Inner Changes only lower the counter. The last one unlocks first, then moves the pending notices
// into locals and clears them, so a listener that starts a new edit from its callback begins with
// an empty set and can take the lock again.
ModuleEditor::Change::~Change()
{
    if (--e_.changes_ > 0)
        return;
    e_.data_.unlock();
    // The listener may redraw, restart playback or ask the engine to pause:
    // never while this thread holds what the playback thread waits for.
    const auto notes = std::exchange(e_.pendingNotes_, {});
    const bool modified = std::exchange(e_.pendingModified_, false);
    const bool time = std::exchange(e_.pendingTime_, false);
    if (!e_.listener_)
        return;
    // Replaced notes are reported one by one in the order they happened, while the other two
    // notices come at most once per outermost Change.
    for (const auto& [channel, note] : notes)
        e_.listener_->noteReplaced(channel, note);
    if (modified)
        e_.listener_->moduleModified();
    if (time)
        e_.listener_->songTimeChanged();
}

void ModuleEditor::adoptModule(std::unique_ptr<TModule> m)
{
    // Locals are destroyed in reverse order, so declaring this before the Change makes the old
    // module's destructor run after the unlock. Swapping the two lines would free a whole module
    // while the playback thread waits.
    std::unique_ptr<TModule> gone; // freed outside the lock
    const Change change(*this);
    gone = std::exchange(module_, std::move(m));
}

// Call this before changing the data: the position list length is captured here as part of the
// state to return to. Null means recording is locked, not that the edit is refused, so callers
// carry on and write the value anyway.
TUndoEntry* ModuleEditor::AddUndo(UndoKind kind, int oldValue, int newValue)
{
    if (undo.Locked)
        return nullptr;
    UndoContext view = view_ ? view_() : UndoContext {};
    if (module_)
        view.positionsLength = module_->Positions.Length;
    return undo.add(kind, oldValue, newValue, view);
}

// Null covers a missing module, a pattern number out of range, an absent pattern and a bad line. A
// non-null result therefore also proves that module_ is set, which callers rely on when they read
// NoteTable afterwards.
TPatternLine* ModuleEditor::lineOf(int pattern, int line)
{
    TPattern* p = module_ && validPattern(pattern) ? module_->pattern(pattern) : nullptr;
    if (!p || line < 0 || line >= MaxPatternLength)
        return nullptr;
    return &p->Lines[static_cast<size_t>(line)];
}

// Inside a Change this only sets a flag, so a method and the methods it calls can each report and
// the listener still hears once. Outside one it reports at once.
void ModuleEditor::modified()
{
    if (changes_ > 0)
        pendingModified_ = true;
    else if (listener_)
        listener_->moduleModified();
}

void ModuleEditor::timeChanged()
{
    if (changes_ > 0)
        pendingTime_ = true;
    else if (listener_)
        listener_->songTimeChanged();
}

void ModuleEditor::replaced(int channel, int note)
{
    if (changes_ > 0)
        pendingNotes_.emplace_back(channel, note);
    else if (listener_)
        listener_->noteReplaced(channel, note);
}

// An overwritten note is reported even when the same note is entered again, but an undo entry and
// the modified notice need a real change. Releases (254) and empty cells (255) are not below
// NoteCount, so overwriting them reports nothing.
void ModuleEditor::ChangeNote(int pattern, int line, int note, int channel)
{
    const Change change(*this);
    TPatternLine* l = lineOf(pattern, line);
    if (!l || !validCell(line, channel) || !(note < NoteCount || note == NoteRelease || note == NoteEmpty))
        return;
    TChannelCell& cell = l->Channel[static_cast<size_t>(channel)];
    const int old = cell.Note;
    if (old < NoteCount)
        replaced(channel, old);
    if (note != old) {
        if (TUndoEntry* e = AddUndo(UndoKind::Note, old, note)) {
            e->Number = pattern;
            e->Line = line;
            e->Channel = channel;
        }
        cell.Note = static_cast<uint8_t>(note);
        modified();
    }
}

// Does not check the channel; callers must have done so, since it indexes both the line and
// lastNoteParams.
void ModuleEditor::rememberParams(int pattern, int line, int channel)
{
    const TPatternLine* l = lineOf(pattern, line);
    if (!l)
        return;
    const TChannelCell& c = l->Channel[static_cast<size_t>(channel)];
    lastNoteParams[static_cast<size_t>(channel)] = { line, c.Sample, c.Ornament, c.Volume, c.EnvelopeType };
}

// With partial set, value is one digit merged into the field at the cursor column; otherwise it is
// the whole new field value. Notes are refused here and go through ChangeNote. The undo entry
// stores whole values, which is why replay can pass partial as false.
void ModuleEditor::ChangeTracks(
    int pattern, int line, bool partial, int value, int column, int channel, bool decBaseNoise)
{
    const Change change(*this);
    TPatternLine* l = lineOf(pattern, line);
    const CellField f = fieldOfColumn(column);
    if (!l || !validCell(line, channel) || f == CellField::None || f == CellField::Note)
        return;
    const int old = fieldValue(*l, column, channel);
    const int now = partial ? mergeDigit(old, column, value, decBaseNoise) : value;
    if (now != old) {
        if (TUndoEntry* e = AddUndo(undoKindOfField(f), old, now)) {
            e->Number = pattern;
            e->Line = line;
            e->Channel = channel;
            e->CursorColumn = column; // replay writes the same field
        }
        modified();
    }
    // Runs even when the value is unchanged, and so does the remembering below: typing the same
    // sample number again still makes this cell the source for FillLastNoteParams.
    setFieldValue(*l, column, channel, now);
    if (f == CellField::Sample || f == CellField::EnvelopeType || f == CellField::Ornament
        || f == CellField::Volume)
        rememberParams(pattern, line, channel);
    if (f == CellField::Command || f == CellField::ParameterHigh || f == CellField::ParameterLow)
        timeChanged(); // CmdSetSpeed sets the speed
}

// Does nothing when no period can be derived or the line already has it, so no empty undo entry
// arises.
void ModuleEditor::DoAutoEnv(
    int pattern, int line, int channel, bool autoEnv, int toneRatio, int envelopeRatio)
{
    const Change change(*this);
    TPatternLine* l = lineOf(pattern, line);
    if (!autoEnv || !l || !validCell(line, channel))
        return;
    const auto period = autoEnvelope(
        module_->NoteTable, l->Channel[static_cast<size_t>(channel)], toneRatio, envelopeRatio);
    if (!period || *period == l->Envelope)
        return;
    // The envelope period is a 16-bit field, hence the clamp before it is stored. Column 0
    // addresses the envelope.
    ChangeTracks(pattern, line, false, std::clamp(*period, 0, 0xFFFF), 0, channel, false);
}

void ModuleEditor::SetEnvelopeFromNote(int pattern, int line, int note, int toneRatio, int envelopeRatio)
{
    const Change change(*this);
    if (!lineOf(pattern, line) || note < 0 || note >= NoteCount)
        return;
    const int period = envelopeOfNote(module_->NoteTable, note, toneRatio, envelopeRatio);
    // The envelope belongs to the line and not to a channel, so channel 0 is passed just to
    // satisfy the cell check.
    ChangeTracks(pattern, line, false, std::clamp(period, 0, 0xFFFF), 0, 0, false);
}

// Fills a cell only if sample, envelope type, ornament and volume are all 0; a single value
// already there leaves the whole cell alone.
void ModuleEditor::FillLastNoteParams(int pattern, int line, int channel)
{
    const Change change(*this);
    TPatternLine* l = lineOf(pattern, line);
    if (!l || !validCell(line, channel))
        return;
    const TChannelCell& c = l->Channel[static_cast<size_t>(channel)];
    if (c.Sample || c.EnvelopeType || c.Ornament || c.Volume)
        return;
    // Copied before writing: each write below updates the remembered parameters.
    const LastNoteParams p = lastNoteParams[static_cast<size_t>(channel)];
    // For channel 2 the base is 8 + 28 = 36, giving sample at column 40, envelope type at 41,
    // ornament at 42 and volume at 43.
    const int base = 8 + 14 * channel; // any display column's offsets name the same fields
    ChangeTracks(pattern, line, false, p.sample, base + 4, channel, false);
    ChangeTracks(pattern, line, false, p.envelopeType, base + 5, channel, false);
    ChangeTracks(pattern, line, false, p.ornament, base + 6, channel, false);
    ChangeTracks(pattern, line, false, p.volume, base + 7, channel, false);
}

// Writes command, delay and parameter as three separate field changes, each with its own undo
// entry if it differs. True means a slide was found, even when the cell already held those values.
bool ModuleEditor::SlideToNextNote(int pattern, int line, int channel)
{
    const Change change(*this);
    const TPattern* p = module_ && validPattern(pattern) ? module_->pattern(pattern) : nullptr;
    if (!p)
        return false;
    const auto slide = slideToNextNote(*p, line, channel, module_->NoteTable, module_->Speed);
    if (!slide)
        return false;
    const int base = 8 + 14 * channel;
    ChangeTracks(pattern, line, false, slide->command, base + 9, channel, false);
    ChangeTracks(pattern, line, false, slide->delay, base + 10, channel, false);
    ChangeTracks(pattern, line, false, slide->parameter, base + 11, channel, false);
    modified();
    return true;
}

// Unlike single cell edits, the line must lie within the pattern's length. Null can mean either
// refused arguments or locked recording, and in the second case the operation is still carried
// out.
TUndoEntry* ModuleEditor::LineOperation(LineOp op, int pattern, int line, LineScope scope, int channel)
{
    const Change change(*this);
    TPattern* p = module_ && validPattern(pattern) ? module_->pattern(pattern) : nullptr;
    if (!p || line < 0 || line >= p->Length || channel < 0 || channel > 2)
        return nullptr;
    modified();
    const UndoKind kind = op == LineOp::Insert ? UndoKind::InsertLine
        : op == LineOp::Delete                 ? UndoKind::DeleteLine
                                               : UndoKind::ClearLine;
    TUndoEntry* e = AddUndo(kind, 0, 0);
    if (e) {
        e->Number = pattern;
        // The copy has to be taken before the switch below alters the pattern, because replay
        // swaps this copy in whole.
        e->Copy = std::make_unique<TPattern>(*p);
    }
    switch (op) {
    case LineOp::Insert:
        insertLine(*p, line, scope, channel);
        break;
    case LineOp::Delete:
        deleteLine(*p, line, scope, channel);
        break;
    case LineOp::Clear:
        clearLine(*p, line, scope, channel);
        break;
    }
    timeChanged();
    return e;
}

void ModuleEditor::ClearEnvelope(int pattern, int line)
{
    const Change change(*this);
    ChangeTracks(pattern, line, false, 0, 0, 0, false);
}

namespace {

// The clearing value of one cursor column: the empty note, a zero digit in
// digit fields, else 0.
int clearedValue(const TPatternLine& line, int column, int channel, bool decBaseNoise)
{
    if (fieldOfColumn(column) == CellField::Note)
        return NoteEmpty;
    // Only the digit under this column becomes zero, so a block that cuts through a wide field
    // keeps the digits outside it.
    return mergeDigit(fieldValue(line, column, channel), column, 0, decBaseNoise);
}

} // namespace

// Clears a rectangle of lines and cursor columns, creating the pattern if it is absent. A block is
// recorded as one entry with a pattern copy. A single cell returns null because the ordinary edit
// it is passed to records its own entry.
TUndoEntry* ModuleEditor::ClearBlock(
    int pattern, int l0, int l1, int c0, int c1, const std::array<int, 3>& chanAlloc, bool decBaseNoise)
{
    const Change change(*this);
    TPattern* p = module_ && validPattern(pattern) ? &module_->ensurePattern(pattern) : nullptr;
    if (!p)
        return nullptr;
    // Clamped to the stored 256 lines, not the length, so a block may also clear lines past the
    // pattern's end.
    l0 = std::clamp(l0, 0, MaxPatternLength - 1);
    l1 = std::clamp(l1, 0, MaxPatternLength - 1);
    c0 = std::clamp(c0, 0, LastCursorColumn);
    c1 = std::clamp(c1, 0, LastCursorColumn);
    // Maps a cursor column to the channel shown there. With chanAlloc {1, 0, 2}, the first display
    // column clears channel 1. Columns outside the channels, such as the envelope, give a negative
    // display column and use channel 0.
    auto channelOf = [&](int c) {
        const int d = displayColumnOf(c);
        return d < 0 ? 0 : std::clamp(chanAlloc[static_cast<size_t>(d)], 0, 2);
    };
    modified();
    if (l0 == l1 && c0 == c1) {
        const int ch = channelOf(c0);
        if (fieldOfColumn(c0) == CellField::Note)
            ChangeNote(pattern, l0, NoteEmpty, ch);
        else
            ChangeTracks(pattern, l0, true, 0, c0, ch, decBaseNoise);
        timeChanged();
        return nullptr;
    }
    TUndoEntry* e = AddUndo(UndoKind::ClearBlock, 0, 0);
    if (e) {
        e->Number = pattern;
        e->Copy = std::make_unique<TPattern>(*p);
    }
    // Ends only because NextCursorColumn moves to a greater column, past c1 in the end.
    for (int c = c0; c <= c1; c = NextCursorColumn(c)) {
        if (fieldOfColumn(c) == CellField::None)
            continue;
        for (int l = l0; l <= l1; ++l) {
            TPatternLine& line = p->Lines[static_cast<size_t>(l)];
            // Writes directly instead of through ChangeTracks, which would add an undo entry per
            // cell and overwrite the remembered note parameters.
            setFieldValue(line, c, channelOf(c), clearedValue(line, c, channelOf(c), decBaseNoise));
        }
    }
    timeChanged();
    return e;
}

void ModuleEditor::SetSpeed(int speed)
{
    const Change change(*this);
    if (!module_ || speed < 1 || speed > 255 || speed == module_->Speed)
        return;
    AddUndo(UndoKind::Speed, module_->Speed, speed);
    module_->Speed = static_cast<uint8_t>(speed);
    modified();
    timeChanged();
}

// Changes only the length; lines cut off keep their contents and return when the pattern is
// lengthened again. An absent pattern is created before the comparison, so it can exist afterwards
// even if the result is false.
bool ModuleEditor::SetPatternLength(int pattern, int length)
{
    const Change change(*this);
    if (!module_ || !validPattern(pattern) || length < 1 || length > MaxPatternLength)
        return false;
    TPattern& p = module_->ensurePattern(pattern);
    if (p.Length == length)
        return false;
    modified();
    if (TUndoEntry* e = AddUndo(UndoKind::PatternLength, p.Length, length))
        e->Number = pattern;
    p.Length = length;
    timeChanged();
    return true;
}

void ModuleEditor::SetTitle(const std::string& text)
{
    const Change change(*this);
    if (!module_ || text == module_->Title)
        return;
    // Both texts go into the entry, so replay picks one by direction and swaps nothing.
    if (TUndoEntry* e = AddUndo(UndoKind::Title, 0, 0))
        e->Copy = UndoText { module_->Title, text };
    module_->Title = text;
    modified();
}

void ModuleEditor::SetAuthor(const std::string& text)
{
    const Change change(*this);
    if (!module_ || text == module_->Author)
        return;
    if (TUndoEntry* e = AddUndo(UndoKind::Author, 0, 0))
        e->Copy = UndoText { module_->Author, text };
    module_->Author = text;
    modified();
}

void ModuleEditor::SetNoteTable(int table)
{
    const Change change(*this);
    if (!module_ || table < 0 || table > 4 || table == module_->NoteTable)
        return;
    const int old = module_->NoteTable;
    // Rewrites the envelopes in the patterns and returns the before and after value of those it
    // changed. The entry keeps that list so that undo restores the exact periods instead of
    // converting a second time.
    auto changed = convertEnvelopesToTable(*module_, old, table);
    if (TUndoEntry* e = AddUndo(UndoKind::NoteTable, old, table))
        e->Copy = std::make_unique<UndoEnvelopes>(std::move(changed));
    module_->NoteTable = static_cast<uint8_t>(table);
    modified();
}

void ModuleEditor::SetFeaturesLevel(int level)
{
    const Change change(*this);
    if (!module_ || level < 0 || level > 2 || level == module_->FeaturesLevel)
        return;
    AddUndo(UndoKind::FeaturesLevel, module_->FeaturesLevel, level);
    module_->FeaturesLevel = level;
    modified();
}

void ModuleEditor::SetSaveHeader(bool zelvikHeader)
{
    const Change change(*this);
    if (!module_ || zelvikHeader == module_->ZelvikTrackerII)
        return;
    // The recorded values are inverted: 0 stands for the header being on and 1 for off. Replay
    // decodes them the same way, so both places must change together.
    AddUndo(UndoKind::SaveHeader, module_->ZelvikTrackerII ? 0 : 1, zelvikHeader ? 0 : 1);
    module_->ZelvikTrackerII = zelvikHeader;
    modified();
}

// Creating an element takes the lock but records no undo and raises no notice, so merely opening
// an absent pattern does not mark the module as modified. The result is const to keep changes
// going through the editor's methods.
const TPattern* ModuleEditor::EnsurePattern(int n)
{
    if (!module_ || !validPattern(n))
        return nullptr;
    const Change change(*this);
    return &module_->ensurePattern(n);
}

const TSample* ModuleEditor::EnsureSample(int n)
{
    if (!module_ || n < 1 || n > MaxSample)
        return nullptr;
    const Change change(*this);
    return &module_->ensureSample(n);
}

// Number 0 is accepted here, while samples start at 1.
const TOrnament* ModuleEditor::EnsureOrnament(int n)
{
    if (!module_ || n < 0 || n > MaxOrnament)
        return nullptr;
    const Change change(*this);
    return &module_->ensureOrnament(n);
}

ChannelToggles ModuleEditor::channelToggles() const
{
    ChannelToggles on {};
    if (module_)
        for (size_t c = 0; c < 3; ++c) {
            const TChannelState& s = module_->ChannelState[c];
            on[c] = { s.ToneToggle, s.NoiseToggle, s.EnvelopeToggle };
        }
    return on;
}

// Each channel's entries are tone, noise and envelope in that order, matching channelToggles. The
// switches are set without undo or a modified notice.
void ModuleEditor::SetChannelToggles(const ChannelToggles& on)
{
    if (!module_)
        return;
    const Change change(*this);
    for (size_t c = 0; c < 3; ++c) {
        TChannelState& s = module_->ChannelState[c];
        s.ToneToggle = on[c][0];
        s.NoiseToggle = on[c][1];
        s.EnvelopeToggle = on[c][2];
    }
}

// Position p may equal the list length, which appends; anything further would leave a gap and is
// refused. The test pattern cannot be placed in the list.
void ModuleEditor::SetPositionValue(int p, int pattern)
{
    const Change change(*this);
    if (!module_ || p < 0 || p >= MaxPositions || p > module_->Positions.Length || pattern < 0
        || pattern > MaxPattern)
        return;
    TPositionList& pl = module_->Positions;
    TUndoEntry* e = AddUndo(UndoKind::PositionValue, pl.Pattern[static_cast<size_t>(p)], pattern);
    if (e)
        e->Position = p;
    if (p == pl.Length)
        ++pl.Length;
    pl.Pattern[static_cast<size_t>(p)] = pattern;
    module_->ensurePattern(pattern);
    // AddUndo saw the length before it grew, so the new one is filled in here. Appending at p = 5
    // to a list of 5 records 6 as the later length, and redo needs it to bring the position back.
    if (e)
        e->After.PositionsLength = pl.Length;
    modified();
    timeChanged();
}

void ModuleEditor::SetLoopPosition(int p)
{
    const Change change(*this);
    if (!module_ || p < 0 || p >= module_->Positions.Length)
        return;
    modified();
    AddUndo(UndoKind::LoopPosition, module_->Positions.Loop, p);
    module_->Positions.Loop = p;
}

// Only takes the snapshot; the caller changes the list afterwards, so this must be called first.
// Replay swaps the stored list with the current one.
TUndoEntry* ModuleEditor::RecordPositionList(UndoKind kind, int position)
{
    const Change change(*this);
    if (!module_)
        return nullptr;
    TUndoEntry* e = AddUndo(kind, 0, 0);
    if (e) {
        e->Position = position;
        e->Copy = std::make_unique<TPositionList>(module_->Positions);
    }
    modified();
    return e;
}

// Called by replay, which has checked module_ and holds the Change. Elements and ranges are tested
// again, since the sample or ornament may be absent by now; such an entry is skipped.
void ModuleEditor::replayInstrument(TUndoEntry& e, const TUndoState& s)
{
    TModule& m = *module_;
    const int n = e.Number;
    switch (e.Kind) {
    case UndoKind::SampleLength:
        if (TSample* sm = m.sample(n); sm && s.Value >= 1 && s.Value <= MaxSampleLength) {
            sm->Length = static_cast<uint8_t>(s.Value);
            // The loop has to stay below the length: a stored loop of 12 with length 10 becomes 9.
            sm->Loop = static_cast<uint8_t>(std::clamp(s.Loop, 0, s.Value - 1));
        }
        break;
    case UndoKind::SampleLoop:
        if (TSample* sm = m.sample(n); sm && s.Value >= 0 && s.Value < sm->Length)
            sm->Loop = static_cast<uint8_t>(s.Value);
        break;
    case UndoKind::OrnamentLength:
        if (TOrnament* o = m.ornament(n); o && s.Value >= 1 && s.Value <= MaxOrnamentLength) {
            o->Length = s.Value;
            o->Loop = std::clamp(s.Loop, 0, s.Value - 1);
        }
        break;
    case UndoKind::OrnamentLoop:
        if (TOrnament* o = m.ornament(n); o && s.Value >= 0 && s.Value < o->Length)
            o->Loop = s.Value;
        break;
    case UndoKind::OrnamentStep:
        if (TOrnament* o = m.ornament(n); o && e.Line >= 0 && e.Line < static_cast<int>(o->Steps.size()))
            o->Steps[static_cast<size_t>(e.Line)] = static_cast<int8_t>(s.Value);
        break;
    case UndoKind::SampleTick:
        if (TSample* sm = m.sample(n); sm && e.Line >= 0 && e.Line < MaxSampleLength)
            if (auto* copy = e.copyOf<TSampleTick>(); copy && *copy)
                std::swap(sm->Ticks[static_cast<size_t>(e.Line)], **copy);
        break;
    default:
        break;
    }
}

// Entries with a stored element are swapped, which works alike for undo and redo; those with plain
// values write the side chosen by backwards. The caller must therefore alternate directions on one
// entry, or a swap would bring back the wrong content.
void ModuleEditor::replay(TUndoEntry& e, bool backwards)
{
    const Change change(*this);
    if (!module_)
        return;
    // Needed because ChangeNote and ChangeTracks below would otherwise record the replay as new
    // edits. Declared after the Change, it is destroyed first, so recording has its earlier state
    // again when the listener is told.
    LockGuard lock(undo);
    TModule& m = *module_;
    const TUndoState& s = replayState(e, backwards);
    const int n = e.Number;
    switch (e.Kind) {
    case UndoKind::LoadPattern:
    case UndoKind::PastePattern:
    case UndoKind::InsertLine:
    case UndoKind::DeleteLine:
    case UndoKind::ClearLine:
    case UndoKind::ClearBlock:
    case UndoKind::Transposition:
    case UndoKind::TracksManager:
    case UndoKind::ExpandCompress:
        if (validPattern(n))
            swapWith(m.patternSlot(n), e);
        timeChanged();
        break;
    case UndoKind::LoadSample:
    case UndoKind::CopySample:
        if (n >= 1 && n <= MaxSample) {
            swapWith(m.Samples[static_cast<size_t>(n)], e);
        }
        break;
    case UndoKind::LoadOrnament:
    case UndoKind::GeneratedOrnament:
    case UndoKind::CopyOrnament:
        if (n >= 0 && n <= MaxOrnament) {
            swapWith(m.Ornaments[static_cast<size_t>(n)], e);
        }
        break;
    case UndoKind::Note:
        ChangeNote(n, e.Line, s.Value, e.Channel);
        break;
    case UndoKind::Envelope:
        // A stored column of 4 or more would address some other field, so it falls back to column
        // 0.
        ChangeTracks(n, e.Line, false, s.Value, e.CursorColumn < 4 ? e.CursorColumn : 0, e.Channel, false);
        break;
    case UndoKind::Noise:
    case UndoKind::Sample:
    case UndoKind::EnvelopeType:
    case UndoKind::Ornament:
    case UndoKind::Volume:
    case UndoKind::Command:
    case UndoKind::Delay:
    case UndoKind::Parameter:
        ChangeTracks(n, e.Line, false, s.Value, e.CursorColumn, e.Channel, false);
        break;
    case UndoKind::Speed:
        if (s.Value >= 1 && s.Value <= 255)
            m.Speed = static_cast<uint8_t>(s.Value);
        timeChanged();
        break;
    case UndoKind::PatternLength:
        if (validPattern(n) && s.Value >= 1 && s.Value <= MaxPatternLength)
            m.ensurePattern(n).Length = s.Value;
        timeChanged();
        break;
    case UndoKind::SampleLength:
    case UndoKind::SampleLoop:
    case UndoKind::OrnamentLength:
    case UndoKind::OrnamentLoop:
    case UndoKind::OrnamentStep:
    case UndoKind::SampleTick: {
        replayInstrument(e, s);
        break;
    }
    case UndoKind::InsertPosition:
    case UndoKind::DeletePosition:
        // The entry holds either the position list alone or the list together with patterns 0..84.
        // The test pattern is not part of the song copy and stays as it is.
        if (auto* copy = e.copyOf<TPositionList>(); copy && *copy)
            std::swap(m.Positions, **copy);
        if (auto* copy = e.copyOf<UndoSongCopy>(); copy && *copy) {
            std::swap(m.Positions, (*copy)->positions);
            for (int p = 0; p <= MaxPattern; ++p)
                std::swap(m.patternSlot(p), (*copy)->patterns[static_cast<size_t>(p)]);
        }
        timeChanged();
        break;
    case UndoKind::LoopPosition:
        if (s.Value >= 0 && s.Value < m.Positions.Length)
            m.Positions.Loop = s.Value;
        break;
    case UndoKind::PositionValue: {
        TPositionList& pl = m.Positions;
        // Undoing an append at position 5 sets the length back to 5, restores the old value at
        // index 5 and creates no pattern for it, as that position is now outside the list.
        pl.Length = std::clamp(s.PositionsLength, 0, MaxPositions);
        // Past the new length the old value goes back too, so that the list is
        // exactly as it was.
        if (e.Position >= 0 && e.Position < MaxPositions && s.Value >= 0 && s.Value <= MaxPattern) {
            pl.Pattern[static_cast<size_t>(e.Position)] = s.Value;
            if (e.Position < pl.Length)
                m.ensurePattern(s.Value);
        }
        // A shorter list can leave the loop past its end; an empty list gets loop 0.
        pl.Loop = std::clamp(pl.Loop, 0, std::max(0, pl.Length - 1));
        timeChanged();
        break;
    }
    case UndoKind::NoteTable:
        if (s.Value >= 0 && s.Value <= 4 && s.Value != m.NoteTable) {
            // The values each side had; converting back would not give them.
            if (auto* kept = e.copyOf<UndoEnvelopes>(); kept && *kept) {
                for (const EnvelopeChange& c : **kept)
                    if (TPattern* p = m.pattern(c.pattern))
                        p->Lines[c.line].Envelope = backwards ? c.before : c.after;
            } else {
                convertEnvelopesToTable(m, m.NoteTable, s.Value);
            }
            m.NoteTable = static_cast<uint8_t>(s.Value);
        }
        break;
    case UndoKind::FeaturesLevel:
        if (s.Value >= 0 && s.Value <= 2)
            m.FeaturesLevel = s.Value;
        break;
    case UndoKind::SaveHeader:
        m.ZelvikTrackerII = s.Value == 0;
        break;
    case UndoKind::Author:
    case UndoKind::Title:
        if (const auto* t = std::get_if<UndoText>(&e.Copy))
            (e.Kind == UndoKind::Title ? m.Title : m.Author) = backwards ? t->before : t->after;
        break;
    }
    // Raised for whichever kind was replayed, and merged by the Change with the notices from the
    // edits above.
    modified();
}

} // namespace zk
