// The editing layer of one editor window: every change the editor makes to
// its module goes through here, is recorded in the window's undo list, and
// is replayed from it. It knows the module and the undo list, not the
// widgets: the window tells it the current view (for the entries) and hears
// back what changed through EditListener. Each change writes under the
// module data lock, so that a playing song reads whole values; the listener
// hears of it after the lock is released.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/module.h"
#include "core/pattern_edit.h"
#include "core/pattern_tools.h"
#include "core/undo_list.h"

namespace zk {

// What the window does when the editing layer changed something.
class EditListener {
public:
    virtual ~EditListener() = default;
    // The module differs from its file now.
    virtual void moduleModified() { }
    // A command, parameter, speed or length changed: the song's total time.
    virtual void songTimeChanged() { }
    // A cell's note 0..95 was replaced: it becomes the player's note of the
    // channel, so that a line audition slides from it.
    virtual void noteReplaced(int channel, int note)
    {
        (void)channel;
        (void)note;
    }
};

// How a dragged block of positions lands (the position list's drag and drop).
enum class PositionDrag {
    Move, // the block moves to the target
    Copy, // Ctrl: a copy of the block goes in beside the target
    Duplicate, // Shift: a copy whose patterns are fresh copies of the block's
};

// The channels' toggles: [channel][tone, noise, envelope].
using ChannelToggles = std::array<std::array<bool, 3>, 3>;

// Positions first..last; first -1: none.
struct PositionRange {
    int first = -1, last = -1;
};

// For "Use last note params": what a channel last had.
struct LastNoteParams {
    int line = 0;
    uint8_t sample = 0, ornament = 0, volume = 0, envelopeType = 0;
};

class ModuleEditor {
public:
    // `module` is the window's slot: the module may be replaced (loading).
    explicit ModuleEditor(std::unique_ptr<TModule>& module);

    UndoList undo;
    std::array<LastNoteParams, 3> lastNoteParams {};

    void setListener(EditListener* l) { listener_ = l; }
    // The view recorded with each entry.
    void setViewSource(std::function<UndoContext()> source) { view_ = std::move(source); }
    const TModule* module() const { return module_.get(); }
    // The module as the player engine runs it (it keeps its channel state
    // there): for playback alone, never for edits.
    TModule* playerModule() const { return module_.get(); }
    // The window's slot takes `m` (loading); recording and the view are the caller's.
    void adoptModule(std::unique_ptr<TModule> m);

    // AddUndo: records an entry with the current view (null when locked).
    TUndoEntry* AddUndo(UndoKind kind, int oldValue, int newValue);

    // ---- Cell writers (lines 0..255, channels 0..2; anything else does nothing) ----
    // ChangeNote: the note 0..95, NoteRelease or NoteEmpty.
    void ChangeNote(int pattern, int line, int note, int channel);
    // ChangeTracks: a typed digit merged into the field (partial) or the field's whole value.
    void ChangeTracks(
        int pattern, int line, bool partial, int value, int column, int channel, bool decBaseNoise);
    // DoAutoEnv with the window's ratio; nothing unless `autoEnv`.
    void DoAutoEnv(int pattern, int line, int channel, bool autoEnv, int toneRatio, int envelopeRatio);
    // The line's envelope from a note key or MIDI note (recorded as an envelope change).
    void SetEnvelopeFromNote(int pattern, int line, int note, int toneRatio, int envelopeRatio);
    // After a note entry with "Use last note params": an empty cell takes the channel's last parameters.
    void FillLastNoteParams(int pattern, int line, int channel);
    // The slide calculator on the cursor cell; false when it changed nothing.
    bool SlideToNextNote(int pattern, int line, int channel);

    // ---- Line operations (a copy of the pattern is recorded) ----
    enum class LineOp { Insert, Delete, Clear };
    // The entry, for the caller to store its "after" view; null when the
    // pattern is absent or the line outside it.
    TUndoEntry* LineOperation(LineOp op, int pattern, int line, LineScope scope, int channel);
    // Delete in the envelope columns clears the line's whole envelope first.
    void ClearEnvelope(int pattern, int line);
    // Clears a block of lines l0..l1 and cursor columns c0..c1 (display
    // columns map to chip channels by `chanAlloc`). A single cell goes
    // through the cell writers; a larger block records a copy of the
    // pattern, returned for its "after" view.
    TUndoEntry* ClearBlock(
        int pattern, int l0, int l1, int c0, int c1, const std::array<int, 3>& chanAlloc, bool decBaseNoise);

    // ---- Header ----
    void SetSpeed(int speed); // 1..255
    // The pattern is created when absent; false when nothing changed.
    bool SetPatternLength(int pattern, int length);
    void SetTitle(const std::string& text); // Windows-1252 bytes
    void SetAuthor(const std::string& text);
    void SetNoteTable(int table); // 0..4, envelopes follow
    void SetFeaturesLevel(int level); // 0..2
    void SetSaveHeader(bool zelvikHeader);

    // ---- Records and toggles ----
    // The record exists afterwards (created empty); neither recorded nor a
    // modification, like showing it. Numbers outside the ranges give null.
    const TPattern* EnsurePattern(int n); // TestPattern..MaxPattern
    const TSample* EnsureSample(int n); // 1..31
    const TOrnament* EnsureOrnament(int n); // 0..15
    // The tone, noise and envelope toggles of the three channels, which the
    // player's mixer reads every tick; set in one step. Not recorded.
    ChannelToggles channelToggles() const;
    void SetChannelToggles(const ChannelToggles& on);

    // ---- Position list ----
    // ChangePositionValue: p 0..Length (p = Length appends); the pattern is created.
    void SetPositionValue(int p, int pattern);
    void SetLoopPosition(int p);
    // Records the whole list before a change that rewrites it (a dragged
    // block); its replay swaps the list back. `kind` is InsertPosition or DeletePosition.
    TUndoEntry* RecordPositionList(UndoKind kind, int position);
    // Drags positions first..last (colours with them) onto `target`: a move
    // (one step, kind 25), a copy or a duplicate (growing the list; refused
    // past MaxPositions or, duplicating, past MaxPattern; each copied pattern
    // a tracks-manager step of its own before the list's step). Dropping on
    // the block, on position 0 or with both keys does nothing. The block's
    // place afterwards; `first` -1 when nothing changed.
    PositionRange DragPositions(int first, int last, int target, PositionDrag how);
    // A new window's song: one position, pattern 0, looping there. Not recorded.
    void StartWithOnePosition();

    // ---- Module tools (module_edit_tools.cpp) ----
    // Each is one undo step unless the text says otherwise. `lookupTable` is
    // the note table the player was last prepared with (-1 none), in which
    // envelope periods are matched to notes (TransposedEnvelope).

    // TransposeColumns: lines first..last of an existing pattern; kind 38 when
    // `recordUndo`. False when refused (0 semitones, nothing chosen, no lines).
    bool TransposeColumns(int pattern, bool recordUndo, int semitones, int first, int last,
        const ChannelSet& channels, bool envelope, int lookupTable);
    // TransposeSelection: the block of cursor columns x1..x2 and lines y1..y2
    // (display columns map to chip channels by `order`): a single volume
    // column transposes volumes, else the notes of the display columns whose
    // note column lies inside and the envelope when column 0..3 does. An
    // absent pattern is left alone.
    bool TransposeSelection(int pattern, int semitones, int x1, int x2, int y1, int y2,
        const std::array<int, 3>& order, int lookupTable);
    // Expand pattern / Compress pattern (kind 40). False when refused: a
    // pattern longer than 128 lines, or shorter than 2 (absent ones count 64).
    bool ExpandPattern(int pattern);
    bool CompressPattern(int pattern);
    // Insert position / Delete position at i (kinds 25, 26). Delete returns
    // the position to select afterwards, -1 when refused.
    bool InsertPosition(int i);
    int DeletePosition(int i);
    // Renumber patterns: numbers in order of first use, unused patterns
    // removed (kind 25, holding the song order and every pattern; undo
    // reselects `selected`).
    bool RenumberPatterns(int selected = 0);
    // Fill empty positions from Length up to s with new pattern numbers
    // (kind 25); the number of positions added.
    int FillEmptyPositions(int s);
    // Colour index 0..7 of positions l..r (kind 25). Reset: every colour 0,
    // neither recorded nor marked as a change.
    void SetPositionColors(int l, int r, int color);
    void ResetPositionColors();
    // The tracks manager's copy (kind 39 on the destination pattern), move and
    // swap. Move and swap cannot be undone: they run only when `confirm`
    // agrees, then discard the undo history. Nothing when neither pattern
    // exists; the lines done, or -1 when refused.
    int TracksOp(int srcPattern, TrackPlace from, TrackOp op, int dstPattern, TrackPlace to, int lines,
        bool envelope, bool noise, const std::function<bool()>& confirm);
    // Global transposition of every pattern 0..84, lines 0..255: asks
    // `confirm`, discards the undo history, records nothing.
    bool TransposeModule(int semitones, const ChannelSet& channels, bool envelope, int lookupTable,
        const std::function<bool()>& confirm);
    // Paste (kind 6): a single cell as `dest` stretches to column 48 and the
    // pattern's last line. The entry, for the caller's "after" view (null
    // when nothing is pasted or undo is locked); `pasted` says whether lines
    // were written, `leftOut` counts the block's items that found no place.
    TUndoEntry* PasteBlock(int pattern, const PatternBlock& block, BlockRect dest, bool merge,
        const std::array<int, 3>& order, bool decBaseNoise, bool* pasted = nullptr, int* leftOut = nullptr);
    // LoadPattern (kind 0): the pattern takes the place of `pattern`.
    TUndoEntry* ReplacePattern(int pattern, std::unique_ptr<TPattern> p);

    // Replays the data of one entry (backwards: towards Before), with recording
    // off. The window restores its view afterwards.
    void replay(TUndoEntry& e, bool backwards);

    // ---- Samples, ornaments and test lines (module_edit_instruments.cpp) ----
    // Sample n 1..31, tick 0..63; ornament n 1..15, step 0..254. An absent
    // sample or ornament is created by a tick, step, length or loop change.
    // Kind 24: one tick of sample n; the sample editor's view goes with it.
    void SetSampleTick(int n, int tick, const TSampleTick& value);
    // Kind 19 (with the loop, which follows a shorter length) / kind 20.
    // Length 1 on an absent sample does nothing. False when nothing changed.
    bool SetSampleLength(int n, int length);
    bool SetSampleLoop(int n, int loop);
    // Kind 1 (load, and the whole-sample edits: insert, delete, paste,
    // unloop): sample n becomes `value` (null: absent).
    void ReplaceSample(int n, std::unique_ptr<TSample> value);
    // Kind 5: sample `to` becomes an exact copy of `from`. False when equal numbers.
    bool CopySample(int from, int to);
    // Kind 23: one step; the ornament editor's view goes with it.
    void SetOrnamentStep(int n, int step, int value);
    // Kinds 21 (with the loop) and 22; lengths 1..255.
    bool SetOrnamentLength(int n, int length);
    bool SetOrnamentLoop(int n, int loop);
    // Kind 2 (load, whole-ornament edits, MIDI chords) or 3 (the external
    // generator): ornament n becomes `value` (null: absent).
    void ReplaceOrnament(int n, std::unique_ptr<TOrnament> value, UndoKind kind = UndoKind::LoadOrnament);
    // Kind 4.
    bool CopyOrnament(int from, int to);
    // "Toggle samples": sample n 1..31 sounds or is silenced (created when
    // absent); hiding that window switches every sample on. Not recorded.
    void SetSampleEnabled(int n, bool on);
    void EnableAllSamples();
    // Test line 0 or 1 (of the test pattern) becomes `value`. Test lines are
    // saved nowhere: not recorded, not a modification.
    void SetTestLine(int line, const TPatternLine& value);

private:
    // One change of the module: the data lock while it writes (changes inside
    // it share the lock), the listener told afterwards, outside the lock.
    class Change {
    public:
        explicit Change(ModuleEditor& e);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        ModuleEditor& e_;
    };

    TPatternLine* lineOf(int pattern, int line);
    void modified();
    void timeChanged();
    void replaced(int channel, int note);
    // The last note parameters of a channel from the cell.
    void rememberParams(int pattern, int line, int channel);
    // Expand or compress: the pattern's lines moved by `moveLines` into
    // newLength(its length) lines, refused outside 1..256.
    bool resizePattern(int pattern, int (*newLength)(int), void (*moveLines)(TPattern&, int));
    // An undo entry of `kind` holding a copy of pattern p, number `pattern`.
    TUndoEntry* recordPatternCopy(UndoKind kind, int pattern, const TPattern& p);
    // A sample or ornament slot (record n) takes `value`, an undo entry of
    // `kind` keeping what it held and `keepView(entry)` the editor's view;
    // `value` is left holding the record that was there.
    template <class Record, class KeepView>
    void swapIntoSlot(std::unique_ptr<Record>& slot, std::unique_ptr<Record>& value, int n, UndoKind kind,
        KeepView keepView);
    // Replay of the sample and ornament field kinds 19..24.
    void replayInstrument(TUndoEntry& e, const TUndoState& s);

    std::unique_ptr<TModule>& module_;
    EditListener* listener_ = nullptr;
    std::function<UndoContext()> view_;
    int changes_ = 0; // the depth of Change scopes
    std::unique_lock<std::mutex> data_;
    bool pendingModified_ = false, pendingTime_ = false;
    std::vector<std::pair<int, int>> pendingNotes_; // channel, note
};

} // namespace zk
