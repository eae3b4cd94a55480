// The editing layer's sample, ornament and test line operations.
#include <algorithm>

#include "core/module_edit.h"
#include "core/module_lock.h"

namespace zk {

namespace {

// Edits samples, ornaments and the two test lines. The field setters open a Change, check their
// numbers, return early when nothing would differ, and add the undo entry while the old value is
// still in place; only then do they create the record if needed and write. Whole records pass
// through swapIntoSlot, which replacing and copying share. The sample toggles and test lines write
// under a Change too, but add no entry and do not call modified().
bool validSample(int n)
{
    return n >= 1 && n <= MaxSample;
}
// Ornament 0 fails here although EnsureOrnament can create it, so the edits below refuse it.
bool validOrnament(int n)
{
    return n >= 1 && n <= MaxOrnament;
}

// The editor's view is the same before and after a data change.
void sampleViewBoth(TUndoEntry& e, const TUndoState& v)
{
    // `v` may be e.Before itself, as in SetSampleTick. The first pass then assigns the fields to
    // themselves and the second carries them to After.
    for (TUndoState* s : { &e.Before, &e.After }) {
        s->SampleFirstRow = v.SampleFirstRow;
        s->SampleCaretRow = v.SampleCaretRow;
        s->SampleCaretColumn = v.SampleCaretColumn;
    }
}
void ornamentViewBoth(TUndoEntry& e, const TUndoState& v)
{
    for (TUndoState* s : { &e.Before, &e.After }) {
        s->OrnamentCaret = v.OrnamentCaret;
        s->OrnamentScroll = v.OrnamentScroll;
    }
}

} // namespace

// The caller must already hold a Change and have checked `n`. The entry gets a deep copy rather
// than the record itself, because the old record goes back to the caller in `value`. A null Copy
// says that the slot was empty.
template <class Record, class KeepView>
void ModuleEditor::swapIntoSlot(
    std::unique_ptr<Record>& slot, std::unique_ptr<Record>& value, int n, UndoKind kind, KeepView keepView)
{
    if (TUndoEntry* e = AddUndo(kind, 0, 0)) {
        e->Number = n;
        e->Copy = slot ? std::make_unique<Record>(*slot) : std::unique_ptr<Record>();
        keepView(*e);
    }
    std::swap(slot, value);
    modified();
}

// `tick` is checked against MaxSampleLength, not the sample's Length, so ticks past the current
// end can be set too. On an absent sample the old tick counts as a default one, and even a default
// value creates the sample and an entry.
void ModuleEditor::SetSampleTick(int n, int tick, const TSampleTick& value)
{
    const Change change(*this);
    if (!module_ || !validSample(n) || tick < 0 || tick >= MaxSampleLength)
        return;
    const TSample* s = module_->sample(n);
    const TSampleTick old = s ? s->Ticks[static_cast<size_t>(tick)] : TSampleTick {};
    if (s && old == value)
        return;
    if (TUndoEntry* e = AddUndo(UndoKind::SampleTick, 0, tick)) {
        e->Number = n;
        e->Line = tick;
        // A tick is a whole struct, so the old one goes into Copy; the entry's two integers cannot
        // hold it.
        e->Copy = std::make_unique<TSampleTick>(old);
        sampleViewBoth(*e, e->Before);
    }
    module_->ensureSample(n).Ticks[static_cast<size_t>(tick)] = value;
    modified();
}

// An absent sample counts as length 1 with loop 0, which is why asking for length 1 there has
// nothing to do.
bool ModuleEditor::SetSampleLength(int n, int length)
{
    const Change change(*this);
    if (!module_ || !validSample(n) || length < 1 || length > MaxSampleLength)
        return false;
    const TSample* s = module_->sample(n);
    if (!s && length == 1)
        return false;
    const int oldLength = s ? s->Length : 1, oldLoop = s ? s->Loop : 0;
    if (s && oldLength == length)
        return false;
    // The loop must stay inside the sample. With length 10 and loop 8, a new length of 5 gives
    // loop 4; a longer length leaves the loop alone. Both loops go into the entry, since the old
    // one cannot be worked out from the lengths.
    const int loop = oldLoop >= length ? length - 1 : oldLoop;
    if (TUndoEntry* e = AddUndo(UndoKind::SampleLength, oldLength, length)) {
        e->Number = n;
        e->Before.Loop = oldLoop;
        e->After.Loop = loop;
    }
    TSample& sm = module_->ensureSample(n);
    sm.Length = static_cast<uint8_t>(length);
    sm.Loop = static_cast<uint8_t>(loop);
    modified();
    return true;
}

bool ModuleEditor::SetSampleLoop(int n, int loop)
{
    const Change change(*this);
    if (!module_ || !validSample(n) || loop < 0 || loop >= MaxSampleLength)
        return false;
    const TSample* s = module_->sample(n);
    const int length = s ? s->Length : 1, oldLoop = s ? s->Loop : 0;
    // A loop past the end is pulled back, not refused: length 5 and loop 9 give 4. On an absent
    // sample it becomes 0, and the sample is still created and recorded.
    loop = std::min(loop, length - 1);
    if (s && loop == oldLoop)
        return false;
    if (TUndoEntry* e = AddUndo(UndoKind::SampleLoop, oldLoop, loop))
        e->Number = n;
    module_->ensureSample(n).Loop = static_cast<uint8_t>(loop);
    modified();
    return true;
}

void ModuleEditor::ReplaceSample(int n, std::unique_ptr<TSample> value)
{
    const Change change(*this);
    if (!module_ || !validSample(n))
        return;
    swapIntoSlot(module_->Samples[static_cast<size_t>(n)], value, n, UndoKind::LoadSample,
        [](TUndoEntry& e) { sampleViewBoth(e, e.Before); });
    // `value` (the old sample) is released here, outside the lock.
}

// Copying an absent sample passes a null copy on, so `to` becomes absent as well.
bool ModuleEditor::CopySample(int from, int to)
{
    const Change change(*this);
    if (!module_ || !validSample(from) || !validSample(to) || from == to)
        return false;
    const TSample* source = module_->sample(from);
    std::unique_ptr<TSample> copy = source ? std::make_unique<TSample>(*source) : nullptr;
    swapIntoSlot(
        module_->Samples[static_cast<size_t>(to)], copy, to, UndoKind::CopySample, [this](TUndoEntry& e) {
            // An empty std::function throws when called, so without a view source the entry keeps
            // the view AddUndo gave it.
            if (view_)
                sampleViewBoth(e, view_().sampleView);
        });
    return true;
}

// Steps are stored as int8_t, hence the limits -128..127. The old and new values fit the entry's
// integers, so no Copy is needed. An absent ornament reads as 0, yet writing 0 to it still creates
// it.
void ModuleEditor::SetOrnamentStep(int n, int step, int value)
{
    const Change change(*this);
    if (!module_ || !validOrnament(n) || step < 0 || step >= MaxOrnamentLength || value < -128 || value > 127)
        return;
    const TOrnament* o = module_->ornament(n);
    const int old = o ? o->Steps[static_cast<size_t>(step)] : 0;
    if (o && old == value)
        return;
    if (TUndoEntry* e = AddUndo(UndoKind::OrnamentStep, old, value)) {
        e->Number = n;
        e->Line = step;
        if (view_)
            ornamentViewBoth(*e, view_().ornamentView);
    }
    module_->ensureOrnament(n).Steps[static_cast<size_t>(step)] = static_cast<int8_t>(value);
    modified();
}

bool ModuleEditor::SetOrnamentLength(int n, int length)
{
    const Change change(*this);
    if (!module_ || !validOrnament(n) || length < 1 || length > MaxOrnamentLength)
        return false;
    const TOrnament* o = module_->ornament(n);
    if (!o && length == 1)
        return false;
    const int oldLength = o ? o->Length : 1, oldLoop = o ? o->Loop : 0;
    if (o && oldLength == length)
        return false;
    // Same rule as for samples: length 8 with loop 6 cut to 4 gives loop 3.
    const int loop = oldLoop >= length ? length - 1 : oldLoop;
    if (TUndoEntry* e = AddUndo(UndoKind::OrnamentLength, oldLength, length)) {
        e->Number = n;
        e->Before.Loop = oldLoop;
        e->After.Loop = loop;
    }
    TOrnament& om = module_->ensureOrnament(n);
    om.Length = length;
    om.Loop = loop;
    modified();
    return true;
}

bool ModuleEditor::SetOrnamentLoop(int n, int loop)
{
    const Change change(*this);
    if (!module_ || !validOrnament(n) || loop < 0 || loop >= MaxOrnamentLength)
        return false;
    const TOrnament* o = module_->ornament(n);
    const int length = o ? o->Length : 1, oldLoop = o ? o->Loop : 0;
    // Limited to the last step. An absent ornament has length 1 here, so the loop becomes 0 and
    // the ornament is created.
    loop = std::min(loop, length - 1);
    if (o && loop == oldLoop)
        return false;
    if (TUndoEntry* e = AddUndo(UndoKind::OrnamentLoop, oldLoop, loop))
        e->Number = n;
    module_->ensureOrnament(n).Loop = loop;
    modified();
    return true;
}

void ModuleEditor::ReplaceOrnament(int n, std::unique_ptr<TOrnament> value, UndoKind kind)
{
    const Change change(*this);
    if (!module_ || !validOrnament(n))
        return;
    // Any kind other than GeneratedOrnament is recorded as LoadOrnament, so a caller cannot file
    // the entry under an unrelated kind.
    if (kind != UndoKind::GeneratedOrnament)
        kind = UndoKind::LoadOrnament;
    swapIntoSlot(module_->Ornaments[static_cast<size_t>(n)], value, n, kind,
        [](TUndoEntry& e) { ornamentViewBoth(e, e.Before); });
}

bool ModuleEditor::CopyOrnament(int from, int to)
{
    const Change change(*this);
    if (!module_ || !validOrnament(from) || !validOrnament(to) || from == to)
        return false;
    const TOrnament* source = module_->ornament(from);
    std::unique_ptr<TOrnament> copy = source ? std::make_unique<TOrnament>(*source) : nullptr;
    swapIntoSlot(
        module_->Ornaments[static_cast<size_t>(to)], copy, to, UndoKind::CopyOrnament, [this](TUndoEntry& e) {
            if (view_)
                ornamentViewBoth(e, view_().ornamentView);
        });
    return true;
}

void ModuleEditor::SetSampleEnabled(int n, bool on)
{
    if (!module_ || !validSample(n))
        return;
    const Change change(*this);
    // The Change is here for the data lock, as the player may be reading the sample.
    module_->ensureSample(n).Enabled = on;
}

void ModuleEditor::EnableAllSamples()
{
    if (!module_)
        return;
    const Change change(*this);
    // Empty slots are skipped and stay empty; no sample is created just to be switched on.
    for (auto& s : module_->Samples)
        if (s)
            s->Enabled = true;
}

void ModuleEditor::SetTestLine(int line, const TPatternLine& value)
{
    const Change change(*this);
    if (!module_ || line < 0 || line > 1)
        return;
    const bool absent = module_->pattern(TestPattern) == nullptr;
    TPattern& test = module_->ensurePattern(TestPattern);
    if (absent)
        test.Length = 2;
    test.Lines[static_cast<size_t>(line)] = value;
}

} // namespace zk
