// Undo and redo in an editor window: replays entries of the window's undo
// list through the editing layer and brings the window back to the view
// recorded with each entry (the pattern, its lines and cursor, or the
// control of a header field, which takes the focus).
#pragma once

class QWidget;

namespace zk {

class TMDIChild;
class ModuleEditor;
struct TUndoEntry;
struct TUndoState;

class UndoReplay {
public:
    UndoReplay(TMDIChild* window, ModuleEditor& edit);

    // DoUndo: up to `steps` entries back (undo) or forward.
    void DoUndo(int steps, bool undo);

private:
    void restoreView(const TUndoEntry& e, const TUndoState& s);
    void restorePatternView(const TUndoEntry& e, const TUndoState& s);
    // The sample or ornament of the entry, shown as it was, its editor (or
    // the length or loop box) focused.
    void restoreSampleView(const TUndoEntry& e, const TUndoState& s);
    void restoreOrnamentView(const TUndoEntry& e, const TUndoState& s);
    // Shows the tab of a header control and focuses it, unless that tab's
    // editor already has the focus.
    void focusHeaderControl(int tab, QWidget* control);

    TMDIChild* window_;
    ModuleEditor& edit_;
};

} // namespace zk
