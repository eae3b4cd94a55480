// The editing layer's module tools: transposition, pattern size, the
// position list commands, the tracks manager, the global transposition and
// the clipboard paste, each recorded as one undo step.
#include <algorithm>
#include <utility>

#include "core/module_edit.h"

namespace zk {

namespace {

// Carries out the larger edits of patterns and the position list: transposing, resizing,
// inserting, dragging, renumbering, track copying and pasting. A typical edit opens a Change,
// refuses bad arguments before touching anything, saves a copy of the old pattern or list for
// undo, lets a helper rewrite the data in place, and reports through modified() or timeChanged().
// Edits call one another freely, because nested Change scopes share one lock. Moving or swapping
// tracks and transposing the module ask for confirmation first and clear the undo history instead
// of adding to it.
bool songPattern(int n)
{
    return n >= 0 && n <= MaxPattern;
}

// An entry made for `pattern` keeps its position only when that position
// plays this pattern (the view may show another one).
void keepPositionOf(const TModule& m, TUndoEntry& e, int pattern)
{
    // The Length test comes first, so a position past the end of the list is dropped without
    // looking up its pattern.
    if (e.Position >= 0
        && (e.Position >= m.Positions.Length
            || m.Positions.Pattern[static_cast<size_t>(e.Position)] != pattern))
        e.Position = -1;
}

} // namespace

// A negative `first` is raised to 0, and the call is refused when no line is left between it and
// `last`. The pattern is never created here: an absent one gives false, which TransposeModule
// relies on to pass over gaps.
bool ModuleEditor::TransposeColumns(int pattern, bool recordUndo, int semitones, int first, int last,
    const ChannelSet& channels, bool envelope, int lookupTable)
{
    const Change change(*this);
    TPattern* p = module_ && songPattern(pattern) ? module_->pattern(pattern) : nullptr;
    first = std::max(first, 0);
    if (!p || semitones == 0 || (!channels[0] && !channels[1] && !channels[2] && !envelope)
        || first > std::min(last, MaxPatternLength - 1))
        return false;
    modified();
    // Copied before TransposeLines, which changes the pattern in place. If undo is locked, AddUndo
    // gives null and the copy is simply dropped.
    auto copy = recordUndo ? std::make_unique<TPattern>(*p) : nullptr;
    TransposeLines(*p, semitones, first, last, channels, envelope, lookupTable, module_->NoteTable);
    if (recordUndo)
        if (TUndoEntry* e = AddUndo(UndoKind::Transposition, pattern, pattern)) {
            e->Copy = std::move(copy);
            keepPositionOf(*module_, *e, pattern);
        }
    return true;
}

// Corners may come in any order and are sorted first. One volume column is handled here; any other
// block is turned into a channel set and left to TransposeColumns, which also does the recording.
bool ModuleEditor::TransposeSelection(int pattern, int semitones, int x1, int x2, int y1, int y2,
    const std::array<int, 3>& order, int lookupTable)
{
    const Change change(*this);
    if (!module_ || semitones == 0 || !songPattern(pattern))
        return false;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x1 == x2 && fieldOfColumn(x1) == CellField::Volume) {
        // Volumes: recorded and marked as a change like every other edit.
        TPattern* p = module_->pattern(pattern);
        if (!p)
            return false;
        modified();
        auto copy = std::make_unique<TPattern>(*p);
        TransposeVolumes(
            *p, semitones, y1, y2, std::clamp(order[static_cast<size_t>(displayColumnOf(x1))], 0, 2));
        if (TUndoEntry* e = AddUndo(UndoKind::Transposition, pattern, pattern)) {
            e->Copy = std::move(copy);
            keepPositionOf(*module_, *e, pattern);
        }
        return true;
    }
    ChannelSet channels {};
    // The note columns are 8, 22 and 36. A block over columns 10..36 misses the first and takes
    // display columns 1 and 2, which `order` then maps to chip channels.
    for (int k = 0; k < 3; ++k)
        if (x1 <= 8 + 14 * k && 8 + 14 * k <= x2)
            channels[static_cast<size_t>(std::clamp(order[static_cast<size_t>(k)], 0, 2))] = true;
    // The envelope goes along when the block starts in columns 0..3. If neither a note column nor
    // the envelope is covered, TransposeColumns refuses.
    return TransposeColumns(pattern, true, semitones, y1, y2, channels, x1 <= 3, lookupTable);
}

// Length 64 becomes 128; 129 would need 258 lines and is refused.
bool ModuleEditor::ExpandPattern(int pattern)
{
    return resizePattern(
        pattern, [](int length) { return 2 * length; }, ExpandLines);
}

// Integer division: 65 lines become 32, and a single line would become 0, which is refused.
bool ModuleEditor::CompressPattern(int pattern)
{
    return resizePattern(
        pattern, [](int length) { return length / 2; }, CompressLines);
}

// The new length is checked before anything is created or recorded, so a refusal leaves the module
// as it was.
bool ModuleEditor::resizePattern(int pattern, int (*newLength)(int), void (*moveLines)(TPattern&, int))
{
    const Change change(*this);
    if (!module_ || !songPattern(pattern))
        return false;
    const TPattern* old = module_->pattern(pattern);
    const int length = old ? old->Length : DefaultPatternLength;
    const int resized = newLength(length);
    if (resized < 1 || resized > MaxPatternLength)
        return false;
    modified();
    TPattern& p = module_->ensurePattern(pattern);
    // Recorded while Length and lines are still the old ones. An absent pattern has been created
    // by now, so the copy is never null.
    recordPatternCopy(UndoKind::ExpandCompress, pattern, p);
    p.Length = resized;
    // Length already holds the new value, so the old one is passed separately.
    moveLines(p, length);
    timeChanged();
    return true;
}

// Must be called before the pattern changes. Returns null when undo is locked, and then no copy is
// made.
TUndoEntry* ModuleEditor::recordPatternCopy(UndoKind kind, int pattern, const TPattern& p)
{
    TUndoEntry* e = AddUndo(kind, 0, 0);
    if (e) {
        e->Number = pattern;
        e->Copy = std::make_unique<TPattern>(p);
        keepPositionOf(*module_, *e, pattern);
    }
    return e;
}

// `i` must be an existing position, so an empty list is refused, as is a full one.
bool ModuleEditor::InsertPosition(int i)
{
    const Change change(*this);
    if (!module_)
        return false;
    TPositionList& pl = module_->Positions;
    if (i < 0 || i >= pl.Length || pl.Length >= MaxPositions)
        return false;
    RecordPositionList(UndoKind::InsertPosition, i);
    InsertPositionAt(pl, i);
    timeChanged();
    return true;
}

// Positions are checked first, then room in the list and free pattern numbers, so a refused drag
// changes nothing. After that the list is recorded, the neighbours are shifted, and the block is
// written into the gap.
PositionRange ModuleEditor::DragPositions(int first, int last, int target, PositionDrag how)
{
    const int S = first, R = last, T = target;
    if (!module_ || T == S || T <= 0 || (T > S && T <= R))
        return {};
    TPositionList& pl = module_->Positions;
    const int L = pl.Length;
    const int k = R - S + 1;
    if (S < 0 || R >= L || k <= 0)
        return {};
    // Taken out beforehand, because the shifts below overwrite the block's old places.
    std::vector<int> pats(pl.Pattern.begin() + S, pl.Pattern.begin() + R + 1);
    const std::vector<int> cols(pl.Color.begin() + S, pl.Color.begin() + R + 1);
    // A copy or duplicate goes after T (T > R), to the end (T >= L) or before T.
    const int at = T > R ? (T < L ? T + 1 : L) : T;
    if (how != PositionDrag::Move && L + k > MaxPositions)
        return {}; // the list would overflow: refused
    if (how == PositionDrag::Duplicate) {
        // Searches the whole array, including entries past Length, so their numbers are not
        // reused. With a highest number of 10, a block of two gets patterns 11 and 12.
        const int M = *std::max_element(pl.Pattern.begin(), pl.Pattern.end());
        if (M + k > MaxPattern)
            return {}; // not enough free pattern numbers: refused
        // Duplicates copy their patterns first, each copy (the tracks
        // manager's, channel by channel with envelope and noise) its own
        // step; the drag's step then takes the list back.
        for (int j = 0; j < k; ++j) {
            const int source = pats[static_cast<size_t>(j)], copy = M + 1 + j;
            {
                // Creates the copy with the source's length before its tracks are filled. It also
                // lets TracksOp run when the source is absent, since that refuses only when both
                // patterns are missing.
                const Change change(*this);
                const TPattern* src = module_->pattern(source);
                module_->ensurePattern(copy).Length = src ? src->Length : DefaultPatternLength;
            }
            for (int ch = 0; ch < 3; ++ch)
                TracksOp(
                    source, { 0, ch }, TrackOp::Copy, copy, { 0, ch }, MaxPatternLength, true, true, nullptr);
            // From here on the block refers to the copy, so put() writes the new number into the
            // list.
            pats[static_cast<size_t>(j)] = copy;
        }
    }
    const Change change(*this);
    // One undo step takes the whole drag back: the list as it was.
    RecordPositionList(UndoKind::InsertPosition, S);
    auto set = [&](int p, int pattern, int color) {
        pl.Pattern[static_cast<size_t>(p)] = pattern;
        pl.Color[static_cast<size_t>(p)] = color;
        // Keeps the rule that a pattern named in the list exists.
        module_->ensurePattern(pattern);
    };
    auto shift = [&](int from, int to) {
        set(to, pl.Pattern[static_cast<size_t>(from)], pl.Color[static_cast<size_t>(from)]);
    };
    auto put = [&](int p, int j) { set(p, pats[static_cast<size_t>(j)], cols[static_cast<size_t>(j)]); };
    PositionRange r;
    if (how == PositionDrag::Move && T > R) {
        // A target past the end counts as the last position. Moving 1..2 to 4 in A B C D E F
        // shifts D and E down by two and gives A D E B C F, with the block at 3..4.
        const int end = T < L ? T : L - 1;
        for (int q = R + 1; q <= end; ++q)
            shift(q, q - k);
        r = { end - k + 1, end };
    } else if (how == PositionDrag::Move) { // T < S
        // Runs from the top down so that no entry is overwritten before it has moved. Moving 3..4
        // to 1 in A B C D E gives A D E B C.
        for (int q = S - 1; q >= T; --q)
            shift(q, q + k);
        r = { T, T + k - 1 };
    } else {
        // The list grows by k first (pattern 0) so that the shifted tail has room.
        for (int j = 0; j < k; ++j) {
            pl.Pattern[static_cast<size_t>(L + j)] = 0;
            pl.Color[static_cast<size_t>(L + j)] = 0;
        }
        pl.Length = L + k;
        // Also from the top down. With five positions, copying 1..2 onto 3 gives `at` 4: position
        // 4 moves to 6 and the copy fills 4..5.
        for (int q = L - 1; q >= at; --q)
            shift(q, q + k);
        r = { at, at + k - 1 };
    }
    for (int j = 0; j < k; ++j)
        put(r.first + j, j);
    modified();
    timeChanged();
    return r;
}

void ModuleEditor::StartWithOnePosition()
{
    if (!module_)
        return;
    const Change change(*this);
    TPositionList& pl = module_->Positions;
    pl.Length = 1;
    pl.Pattern[0] = 0;
    pl.Loop = 0;
    module_->ensurePattern(0);
    timeChanged();
}

// The list is recorded before DeletePositionAt changes it; that call also supplies the position to
// select.
int ModuleEditor::DeletePosition(int r)
{
    const Change change(*this);
    if (!module_)
        return -1;
    TPositionList& pl = module_->Positions;
    if (r < 0 || r >= pl.Length)
        return -1;
    RecordPositionList(UndoKind::DeletePosition, r);
    const int selected = DeletePositionAt(pl, r);
    timeChanged();
    return selected;
}

// Positions playing 5, 2, 5 give the order 5, 2: pattern 5 moves to slot 0, pattern 2 to slot 1,
// and the list becomes 0, 1, 0.
bool ModuleEditor::RenumberPatterns(int selected)
{
    const Change change(*this);
    if (!module_)
        return false;
    TModule& m = *module_;
    TPositionList& pl = m.Positions;
    const std::vector<int> order = RenumberOrder(pl);
    auto copy = std::make_unique<UndoSongCopy>();
    copy->positions = pl;
    // Every existing pattern is copied, used or not, because the unused ones are destroyed below
    // and survive only in this copy.
    for (int p = 0; p <= MaxPattern; ++p)
        if (const TPattern* old = m.pattern(p))
            copy->patterns[static_cast<size_t>(p)] = std::make_unique<TPattern>(*old);
    // Patterns are gathered in a separate array first. Moving them directly between slots could
    // overwrite one that has not moved yet.
    std::array<std::unique_ptr<TPattern>, MaxPattern + 1> renumbered;
    for (size_t k = 0; k < order.size() && k < renumbered.size(); ++k)
        if (songPattern(order[k]))
            renumbered[k] = std::move(m.patternSlot(order[k]));
    // Slots not named in the order still own their pattern; this assignment frees it and leaves
    // the slot empty or with its new pattern.
    for (int p = 0; p <= MaxPattern; ++p)
        m.patternSlot(p) = std::move(renumbered[static_cast<size_t>(p)]);
    for (int q = 0; q < pl.Length; ++q) {
        const int old = pl.Pattern[static_cast<size_t>(q)];
        if (!songPattern(old))
            continue; // no pattern number: nothing to renumber
        const int now = static_cast<int>(std::find(order.begin(), order.end(), old) - order.begin());
        pl.Pattern[static_cast<size_t>(q)] = now;
        // A position may have named an absent pattern; its new number gets an empty one.
        m.ensurePattern(now);
    }
    modified();
    if (TUndoEntry* e = AddUndo(UndoKind::InsertPosition, 0, 0)) {
        e->Position = std::clamp(selected, 0, MaxPositions - 1);
        e->Copy = std::move(copy);
    }
    timeChanged();
    return true;
}

// Position `s` itself is filled too. With Length 3, `s` 5 and highest entry 4, positions 3..5 get
// patterns 5, 6 and 7.
int ModuleEditor::FillEmptyPositions(int s)
{
    const Change change(*this);
    if (!module_)
        return 0;
    TPositionList& pl = module_->Positions;
    if (s < pl.Length || s >= MaxPositions)
        return 0;
    const int next = std::clamp(HighestPatternEntry(pl) + 1, 0, MaxPattern + 1);
    // Limited by the pattern numbers left: if `next` is 83, only 83 and 84 remain and two
    // positions are added. With `next` at 85 the count is 0.
    const int count = std::min(s - pl.Length + 1, MaxPattern - next + 1);
    if (count <= 0)
        return 0;
    RecordPositionList(UndoKind::InsertPosition, s);
    for (int j = 0; j < count; ++j) {
        pl.Pattern[static_cast<size_t>(pl.Length)] = next + j;
        ++pl.Length;
        module_->ensurePattern(next + j);
    }
    timeChanged();
    return count;
}

void ModuleEditor::SetPositionColors(int l, int r, int color)
{
    const Change change(*this);
    if (!module_ || color < 0 || color > 7)
        return;
    // Limited to the array, not to Length, so positions past the end of the song can be coloured
    // as well.
    l = std::clamp(l, 0, MaxPositions - 1);
    r = std::clamp(r, 0, MaxPositions - 1);
    if (l > r)
        std::swap(l, r);
    TPositionList& pl = module_->Positions;
    RecordPositionList(UndoKind::InsertPosition, l);
    for (int q = l; q <= r; ++q)
        pl.Color[static_cast<size_t>(q)] = color;
}

void ModuleEditor::ResetPositionColors()
{
    const Change change(*this);
    if (module_)
        module_->Positions.Color.fill(0);
}

// Both patterns exist afterwards, even if only one did before. A null `confirm` counts as a
// refusal for move and swap; a copy never asks, so DragPositions can pass null.
int ModuleEditor::TracksOp(int srcPattern, TrackPlace from, TrackOp op, int dstPattern, TrackPlace to,
    int lines, bool envelope, bool noise, const std::function<bool()>& confirm)
{
    if (!module_ || !songPattern(srcPattern) || !songPattern(dstPattern)
        || (!module_->pattern(srcPattern) && !module_->pattern(dstPattern)))
        return -1;
    // The question comes before the lock: the song plays on while it is asked.
    if (op != TrackOp::Copy && (!confirm || !confirm()))
        return -1;
    const Change change(*this);
    TPattern& src = module_->ensurePattern(srcPattern);
    TPattern& dst = module_->ensurePattern(dstPattern);
    std::unique_ptr<TPattern> kept;
    // Only the destination is kept, since a copy leaves the source alone. It is taken before the
    // operation and recorded only if lines were done.
    if (op == TrackOp::Copy)
        kept = std::make_unique<TPattern>(dst);
    else
        undo.clear();
    const int done = TracksOperation(src, from, op, dst, to, lines, envelope, noise);
    if (done > 0) {
        modified();
        if (op == TrackOp::Copy)
            if (TUndoEntry* e = AddUndo(UndoKind::TracksManager, dstPattern, dstPattern)) {
                e->Copy = std::move(kept);
                keepPositionOf(*module_, *e, dstPattern);
            }
        timeChanged();
    }
    return done;
}

bool ModuleEditor::TransposeModule(int semitones, const ChannelSet& channels, bool envelope, int lookupTable,
    const std::function<bool()>& confirm)
{
    if (!module_ || semitones == 0 || (!channels[0] && !channels[1] && !channels[2] && !envelope))
        return false;
    if (!confirm || !confirm())
        return false;
    // This outer Change keeps the lock across all patterns, so the song cannot play a
    // half-transposed module between two of them.
    const Change change(*this);
    undo.clear();
    for (int p = 0; p <= MaxPattern; ++p)
        TransposeColumns(p, false, semitones, 0, MaxPatternLength - 1, channels, envelope, lookupTable);
    return true;
}

// A null return does not mean that nothing was pasted, because undo may be locked; `pasted` tells
// the two cases apart.
TUndoEntry* ModuleEditor::PasteBlock(int pattern, const PatternBlock& block, BlockRect dest, bool merge,
    const std::array<int, 3>& order, bool decBaseNoise, bool* pasted, int* leftOut)
{
    const Change change(*this);
    // Both results are reset before the checks, so a refused paste does not leave the caller's old
    // values in them.
    if (pasted)
        *pasted = false;
    if (leftOut)
        *leftOut = 0;
    if (!module_ || !songPattern(pattern) || block.lines.empty() || block.firstItem > block.lastItem)
        return nullptr;
    if (dest.top > dest.bottom)
        std::swap(dest.top, dest.bottom);
    if (dest.left > dest.right)
        std::swap(dest.left, dest.right);
    TPattern& p = module_->ensurePattern(pattern);
    if (dest.top == dest.bottom && dest.left == dest.right) {
        dest.right = LastCursorColumn;
        dest.bottom = std::max(dest.top, p.Length - 1);
    }
    modified();
    TUndoEntry* e = recordPatternCopy(UndoKind::PastePattern, pattern, p);
    PasteBlockLines(p, block, dest, merge, order, decBaseNoise, leftOut);
    if (pasted)
        *pasted = true;
    timeChanged();
    return e;
}

TUndoEntry* ModuleEditor::ReplacePattern(int pattern, std::unique_ptr<TPattern> p)
{
    const Change change(*this);
    if (!module_ || !songPattern(pattern) || !p)
        return nullptr;
    // An absent pattern is created first, so the entry holds an empty pattern rather than null.
    module_->ensurePattern(pattern);
    std::unique_ptr<TPattern>& slot = module_->patternSlot(pattern);
    TUndoEntry* e = AddUndo(UndoKind::LoadPattern, 0, 0);
    if (e) {
        e->Number = pattern;
        // The old pattern is handed over without copying, which leaves the slot null until the new
        // one goes in below; nothing in between may use this pattern. With undo locked, the old
        // pattern is freed by that assignment instead.
        e->Copy = std::move(slot);
        keepPositionOf(*module_, *e, pattern);
    }
    slot = std::move(p);
    modified();
    timeChanged();
    return e;
}

} // namespace zk
