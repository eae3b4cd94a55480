// Undo or redo pressed until nothing is left: the editor's undo list replayed
// back to its start or forward to its end.
#pragma once

#include "core/module_edit.h"

namespace zk::test {

inline void undoAll(ModuleEditor& edit)
{
    while (TUndoEntry* e = edit.undo.stepBack())
        edit.replay(*e, true);
}

inline void redoAll(ModuleEditor& edit)
{
    while (TUndoEntry* e = edit.undo.stepForward())
        edit.replay(*e, false);
}

} // namespace zk::test
