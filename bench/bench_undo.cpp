// Undo list: one step of undo or redo in a list of 100,000 cell changes
// (the target is well under a millisecond per step), and recording itself.
#include <benchmark/benchmark.h>

#include "core/module_edit.h"

namespace {

using namespace zk;

struct Edited {
    std::unique_ptr<TModule> module = NewModule();
    ModuleEditor edit { module };
    explicit Edited(int changes)
    {
        for (int p = 0; p <= MaxPattern; ++p)
            module->ensurePattern(p);
        // Every cell of every pattern once per round, each round a new note.
        constexpr int cells = (MaxPattern + 1) * 64 * 3;
        for (int i = 0; i < changes; ++i) {
            const int c = i % cells;
            edit.ChangeNote(c / 192, c / 3 % 64, i / cells % NoteCount, c % 3);
        }
    }
};

void BM_UndoRedoStep(benchmark::State& state)
{
    Edited e(100000);
    bool back = true;
    for (auto _ : state) {
        TUndoEntry* entry = back ? e.edit.undo.stepBack() : e.edit.undo.stepForward();
        if (!entry) {
            back = !back;
            continue;
        }
        e.edit.replay(*entry, back);
    }
    state.counters["entries"] = static_cast<double>(e.edit.undo.count());
}
BENCHMARK(BM_UndoRedoStep);

void BM_RecordCellChange(benchmark::State& state)
{
    Edited e(0);
    int i = 0;
    for (auto _ : state) {
        e.edit.ChangeNote(0, i % 64, i % 95 + (i / 95) % 2, 0);
        ++i;
    }
}
BENCHMARK(BM_RecordCellChange);

// A line insertion copies the whole pattern into its entry.
void BM_LineOperation(benchmark::State& state)
{
    Edited e(0);
    for (auto _ : state)
        e.edit.LineOperation(ModuleEditor::LineOp::Insert, 0, 0, LineScope::WholeLine, 0);
}
BENCHMARK(BM_LineOperation)->Iterations(10000); // each entry keeps a pattern

} // namespace
