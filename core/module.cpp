/*
 * Creates, copies, compares and tidies modules, whose samples, ornaments and patterns are
 * separately owned records that may be absent. The ensure functions fill an empty slot on demand,
 * and NewModule uses one to build the test pattern. CloneModule and ModulesEqual walk the same
 * fields and slots, so a field added to TModule has to be added to both.
 */
#include "core/module.h"

namespace zk {

TPattern* TModule::pattern(int n)
{
    // Slots are shifted by one because the test pattern is -1: it sits in slot 0 and pattern 84 in
    // slot 85.
    return n >= TestPattern && n <= MaxPattern ? patterns_[static_cast<size_t>(n + 1)].get() : nullptr;
}

const TPattern* TModule::pattern(int n) const
{
    return n >= TestPattern && n <= MaxPattern ? patterns_[static_cast<size_t>(n + 1)].get() : nullptr;
}

TPattern& TModule::ensurePattern(int n)
{
    // The number is not checked here or in the two functions below; the caller must keep it within
    // the array.
    auto& slot = patternSlot(n);
    if (!slot)
        slot = std::make_unique<TPattern>();
    return *slot;
}

TSample& TModule::ensureSample(int n)
{
    auto& slot = Samples[static_cast<size_t>(n)];
    if (!slot)
        slot = std::make_unique<TSample>();
    return *slot;
}

TOrnament& TModule::ensureOrnament(int n)
{
    auto& slot = Ornaments[static_cast<size_t>(n)];
    if (!slot)
        slot = std::make_unique<TOrnament>();
    return *slot;
}

std::unique_ptr<TModule> NewModule(const ModuleDefaults& defaults)
{
    auto m = std::make_unique<TModule>();
    auto& test = m->ensurePattern(TestPattern);
    test.Length = 2;
    for (int line = 0; line < 2; ++line) {
        auto& cell = test.Lines[static_cast<size_t>(line)].Channel[0];
        cell.Note = 36;
        cell.Sample = 1;
        cell.Volume = 15;
        cell.EnvelopeType = 15;
    }
    // Only the first line sets an ornament; the second leaves the field at 0.
    test.Lines[0].Channel[0].Ornament = 1;
    m->FeaturesLevel = defaults.featuresLevel;
    m->ZelvikTrackerII = defaults.zelvikHeader;
    return m;
}

template <typename T> static void copyOwned(std::unique_ptr<T>& to, const std::unique_ptr<T>& from)
{
    // An absent source empties the target, so the copy has the same gaps.
    to = from ? std::make_unique<T>(*from) : nullptr;
}

template <typename T> static bool ownedEqual(const std::unique_ptr<T>& a, const std::unique_ptr<T>& b)
{
    // Two absent records are equal; an absent one differs from a present one, even if that holds
    // only defaults.
    return a ? (b && *a == *b) : !b;
}

std::unique_ptr<TModule> CloneModule(const TModule& src)
{
    auto m = std::make_unique<TModule>();
    m->Title = src.Title;
    m->Author = src.Author;
    m->NoteTable = src.NoteTable;
    m->Speed = src.Speed;
    m->Positions = src.Positions;
    m->FeaturesLevel = src.FeaturesLevel;
    m->ZelvikTrackerII = src.ZelvikTrackerII;
    m->ChannelState = src.ChannelState;
    for (size_t i = 0; i < m->Samples.size(); ++i)
        copyOwned(m->Samples[i], src.Samples[i]);
    for (size_t i = 0; i < m->Ornaments.size(); ++i)
        copyOwned(m->Ornaments[i], src.Ornaments[i]);
    // Starts at TestPattern so that the test pattern is copied as well.
    for (int n = TestPattern; n <= MaxPattern; ++n)
        copyOwned(m->patternSlot(n), src.patternSlot(n));
    return m;
}

// Compares whole records, including pattern lines, ticks and steps beyond their Length. Modules
// that differ only in that hidden part are therefore unequal; NormaliseModule removes such
// differences from samples and ornaments, but not from patterns.
bool ModulesEqual(const TModule& a, const TModule& b)
{
    if (a.Title != b.Title || a.Author != b.Author || a.NoteTable != b.NoteTable || a.Speed != b.Speed
        || !(a.Positions == b.Positions) || a.FeaturesLevel != b.FeaturesLevel
        || a.ZelvikTrackerII != b.ZelvikTrackerII || !(a.ChannelState == b.ChannelState))
        return false;
    for (size_t i = 0; i < a.Samples.size(); ++i)
        if (!ownedEqual(a.Samples[i], b.Samples[i]))
            return false;
    for (size_t i = 0; i < a.Ornaments.size(); ++i)
        if (!ownedEqual(a.Ornaments[i], b.Ornaments[i]))
            return false;
    for (int n = TestPattern; n <= MaxPattern; ++n) {
        const TPattern* pa = a.pattern(n);
        const TPattern* pb = b.pattern(n);
        if (pa ? !(pb && *pa == *pb) : pb != nullptr)
            return false;
    }
    return true;
}

void NormaliseModule(TModule& m)
{
    for (int n = 1; n <= MaxSample; ++n) {
        TSample* s = m.sample(n);
        if (!s)
            continue;
        s->Enabled = true;
        // Starts at the first tick past the end: length 10 clears ticks 10..63, and a full sample
        // clears nothing.
        for (size_t t = s->Length; t < s->Ticks.size(); ++t)
            s->Ticks[t] = TSampleTick {};
    }
    for (int n = 1; n <= MaxOrnament; ++n) {
        TOrnament* o = m.ornament(n);
        if (!o)
            continue;
        // Stops at 254, the last step an ornament of the greatest length can use; the array's
        // final element is left as it is.
        for (int i = o->Length; i < 255; ++i)
            o->Steps[static_cast<size_t>(i)] = 0;
    }
}

} // namespace zk
