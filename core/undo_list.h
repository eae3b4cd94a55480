// The undo list of one editor window: a linear, unbounded list of entries,
// each holding what one change needs to go back and forth (an old and a new
// value, or a copy of the replaced pattern, sample, ornament, tick or
// position list) plus the view to restore. Undo walks back, redo forward; a
// new entry after some undos discards the ones that could have been redone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/module.h"

namespace zk {

// The kinds of change, by the number the list has always used (0..40).
enum class UndoKind : uint8_t {
    LoadPattern = 0,
    LoadSample = 1,
    LoadOrnament = 2,
    GeneratedOrnament = 3,
    CopyOrnament = 4,
    CopySample = 5,
    PastePattern = 6,
    Note = 7,
    Envelope = 8,
    Noise = 9,
    Sample = 10,
    EnvelopeType = 11,
    Ornament = 12,
    Volume = 13,
    Command = 14,
    Delay = 15,
    Parameter = 16,
    Speed = 17,
    PatternLength = 18,
    SampleLength = 19,
    SampleLoop = 20,
    OrnamentLength = 21,
    OrnamentLoop = 22,
    OrnamentStep = 23,
    SampleTick = 24,
    InsertPosition = 25,
    DeletePosition = 26,
    LoopPosition = 27,
    PositionValue = 28,
    NoteTable = 29,
    FeaturesLevel = 30,
    SaveHeader = 31,
    Author = 32,
    Title = 33,
    InsertLine = 34,
    DeleteLine = 35,
    ClearLine = 36,
    ClearBlock = 37,
    Transposition = 38,
    TracksManager = 39,
    ExpandCompress = 40,
};
constexpr int UndoKindCount = 41;

// Kinds whose entry holds a copy of the whole pattern `Number`.
bool isPatternCopyKind(UndoKind k);
// Cell kinds 7..16: one field of one line.
bool isCellKind(UndoKind k);

// The view (and one value) before or after a change.
struct TUndoState {
    int32_t CentreLine = 0, CursorRow = 0; // pattern editor
    int32_t SampleFirstRow = 0, SampleCaretRow = 0, SampleCaretColumn = 0; // sample editor
    int32_t PositionsLength = 0; // position value changes
    int32_t OrnamentCaret = 0, OrnamentScroll = 0; // ornament editor
    int32_t Loop = 0; // the loop that goes with a length change
    int32_t Value = 0; // old (before) or new (after) value

    bool operator==(const TUndoState&) const = default;
};

// Old and new text of a title or author change, at most 32 bytes each.
struct UndoText {
    std::string before, after;
};

// The song order together with every pattern 0..84, for the position list
// operations that also renumber patterns.
struct UndoSongCopy {
    TPositionList positions;
    std::array<std::unique_ptr<TPattern>, MaxPattern + 1> patterns;
};

// One envelope period that a note-table change rewrote.
struct EnvelopeChange {
    int16_t pattern = 0; // TestPattern..MaxPattern
    uint8_t line = 0;
    uint16_t before = 0, after = 0;
    bool operator==(const EnvelopeChange&) const = default;
};

// The envelope periods a note-table change rewrote, each with its value
// before and after.
using UndoEnvelopes = std::vector<EnvelopeChange>;

// What an entry keeps besides its values: nothing, one of the module's
// records (swapped in and out on replay), the two texts, or the envelopes.
using UndoPayload = std::variant<std::monostate, std::unique_ptr<TPattern>, std::unique_ptr<TSample>,
    std::unique_ptr<TOrnament>, std::unique_ptr<TSampleTick>, std::unique_ptr<TPositionList>, UndoText,
    std::unique_ptr<UndoSongCopy>, std::unique_ptr<UndoEnvelopes>>;

struct TUndoEntry {
    UndoKind Kind = UndoKind::Note;
    int32_t Position = -1; // position to reselect, -1 none
    int32_t CursorColumn = 0;
    int32_t Line = 0; // line of a cell change, tick of a sample tick change
    int32_t Channel = 0; // chip channel of a cell change
    int32_t Number = 0; // pattern, sample or ornament the entry belongs to
    TUndoState Before, After;
    UndoPayload Copy;

    // The record kept by the entry, or null when it holds another kind.
    template <class T> std::unique_ptr<T>* copyOf() { return std::get_if<std::unique_ptr<T>>(&Copy); }
};

// What the window tells the list when an entry is recorded (the view at that
// moment); the list fills the entry's fields from it by kind.
struct UndoContext {
    int pattern = 0; // current pattern
    int position = -1; // selected position if it plays the current pattern, else -1
    int cursorColumn = 0;
    int centreLine = 0, cursorRow = 0, centreRow = 0;
    int sample = 1, ornament = 1;
    int positionsLength = 0;
    TUndoState sampleView, ornamentView; // only their editor's fields are read
};

class UndoList {
public:
    UndoList();

    // While locked, add() records nothing (replays and loading).
    bool Locked = false;

    // AddUndo: records an entry of `kind` after the current position, discarding
    // the entries that could have been redone. Null when locked; else the new
    // entry, for the caller to complete (copies, "after" views, lines).
    TUndoEntry* add(UndoKind kind, int oldValue, int newValue, const UndoContext& view);

    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ < entries_.size(); }
    // The entry the next undo replays (moving back), or null at the start.
    TUndoEntry* stepBack();
    // The entry the next redo replays (moving forward), or null at the end.
    TUndoEntry* stepForward();

    // The entry recorded by the last add(), until a step or clear(); null otherwise.
    TUndoEntry* justAdded() { return justAdded_ && !entries_.empty() ? &entries_.back() : nullptr; }

    // UndoPosition and UndoCount.
    size_t position() const { return position_; }
    size_t count() const { return entries_.size(); }
    const TUndoEntry& entry(size_t i) const { return entries_[i]; }
    // DisposeUndo(true): releases every entry.
    void clear();

private:
    std::vector<TUndoEntry> entries_;
    size_t position_ = 0;
    bool justAdded_ = false;
};

// The state an entry replays towards: Before for undo, After for redo.
inline const TUndoState& replayState(const TUndoEntry& e, bool undo)
{
    return undo ? e.Before : e.After;
}

} // namespace zk
