// InstrumentView: what the sample list and the ornament grid share. Both
// are custom-painted rows of characters over one sample or ornament, with a
// caret, a range selection, a copy key, a neighbour key and the page's test
// line taking the keys they leave; both grey the cells past the length and
// mark the loop. Each editor keeps its own caret, layout and edits.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "editor/char_cell_view.h"
#include "editor/text_rows.h"

class QPainter;

namespace zk {

class TMDIChild;
class TTestLine;

// One key of an instrument grid's table: with exactly these of Shift, Ctrl
// and Alt held, a Qt key (from the numeric pad only where `keypad`), or the
// US key at the place `vk` names; `run` gets the editor and its caret.
template <class Editor> struct GridKey {
    Qt::KeyboardModifiers mods;
    int key = 0;
    int vk = 0;
    bool keypad = false;
    void (*run)(Editor& editor, int caret);

    bool matches(Qt::KeyboardModifiers held, int k, int v, bool fromKeypad) const
    {
        return mods == held && (vk ? vk == v : key == k && (!keypad || fromKeypad));
    }
};

// Runs the first row of `table` the key matches; false when none does.
template <class Editor>
bool runGridKey(const std::vector<GridKey<Editor>>& table, Editor& editor, int caret,
    Qt::KeyboardModifiers held, int key, int vk, bool keypad)
{
    for (const GridKey<Editor>& row : table) {
        if (row.matches(held, key, vk, keypad)) {
            row.run(editor, caret);
            return true;
        }
    }
    return false;
}

class InstrumentView : public CharCellView {
    Q_OBJECT
public:
    int SelFirst = 0, SelLast = 0; // the selection's ends, in rows or steps
    bool Selected = false;
    int Typed = -1; // number being typed, -1 none

    // The length of the shown sample or ornament (1 when absent).
    virtual int length() const = 0;

signals:
    void neighbourRequested(int delta); // Ctrl+Numpad + / -
    void testLineFocusRequested(); // backquote

protected:
    InstrumentView(TMDIChild* owner, TTestLine* testLine, QWidget* parent);

    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent*) override;
    bool focusNextPrevChild(bool) override { return false; }

    // The length and loop edits of the shown sample or ornament through the
    // editing layer (true when the module changed), and the page told of them.
    virtual bool setLength(int length) = 0;
    virtual bool setLoop(int loop) = 0;
    virtual void shapeChanged() = 0;

    // An auto-repeat while the test note is held: the note goes on, the key is ignored.
    bool heldRepeat(const QKeyEvent* e) const;
    // A key this editor does not use goes to the test line, else to the widget.
    void passToTestLine(QKeyEvent* e);
    // The Ctrl keys both editors read alike, after their own: Ctrl+A selects
    // all `count` items, Ctrl with Numpad + / - asks for the neighbour, any
    // other goes to the test line.
    void sharedCtrlKey(QKeyEvent* e, int count);
    // Shift, Ctrl and Alt of a key event (the numeric pad's flag left out).
    static Qt::KeyboardModifiers heldModifiers(const QKeyEvent* e);
    // A key with modifiers that no row of the editor's table took: Ctrl's
    // shared keys over `count` items, Shift to the test line, any other to
    // the widget. False for a key without modifiers, which the editor types.
    bool routeModifiedKey(QKeyEvent* e, Qt::KeyboardModifiers held, int count);
    // Shift+End: the length ends at `caret`; Shift+Home: the loop starts at
    // it (inside the length). True when the key is one of them.
    bool lengthLoopKey(int key, int caret);
    // The caret moves from `from` to `to`; with `extend` the selection grows
    // from where the caret was, without it the selection goes.
    void select(int from, int to, bool extend);
    // Ctrl+A: all `count` rows or steps.
    void selectAll(int count);
    // The selected range in order, or the caret's item alone.
    std::pair<int, int> selectedRange(int caret) const;
    // Ctrl+Insert: the selected items, or the caret's, into `buffer`, each read by `item`.
    template <class T, class Item> void copySelection(std::vector<T>& buffer, int caret, Item item) const
    {
        const auto [a, b] = selectedRange(caret);
        buffer.clear();
        for (int i = a; i <= b; ++i)
            buffer.push_back(item(i));
    }
    // Fills the background and draws items first..first+count-1 (below
    // `limit`) in their colours: grey past `length`, marked from `loop`,
    // speed rows highlighted when the host asks, the selection inverted.
    using DrawItem = std::function<void(int index, int item, const QColor& bg, const QColor& fg)>;
    void paintItems(
        QPainter& p, int first, int count, int limit, int length, int loop, const DrawItem& draw) const;

    TMDIChild* owner_;
    TTestLine* testLine_;
};

} // namespace zk
