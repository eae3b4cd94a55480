/*
 * Carries out the pattern commands of an editor window: clipboard, transposing, changing the size,
 * and text files. A command takes its block from the view's cursor and anchor, makes the main edit
 * inside changeModule, then brings the view and undo state up to date. Where a command stores the
 * view for undo, it does so through storeAfterView once the cursor has its final place. Clipboard
 * text and files are parsed completely before the pattern is touched.
 */
#include "editor/pattern_commands.h"
#include "editor/text_rows.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpinBox>

#include <algorithm>

#include "core/module_edit.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/pattern_input.h"
#include "editor/tracks_view.h"
#include "formats/file_io.h"
#include "formats/pattern_clipboard.h"
#include "formats/text_module.h"

namespace zk {

namespace {

// The block of the pattern view: the selection, or the cursor's cell.
BlockRect selection(const TTracks& t)
{
    return { std::min(t.AnchorLine, t.cursorLine()), std::max(t.AnchorLine, t.cursorLine()),
        std::min(t.AnchorColumn, t.CursorColumn), std::max(t.AnchorColumn, t.CursorColumn) };
}

NotationSettings notation()
{
    NotationSettings s = currentNotation();
    s.EnvelopeAsNote = false; // pattern files and the clipboard hold envelope periods as numbers
    return s;
}

// After an operation that may have replaced or created the current
// pattern: the view shows what the module now holds.
void refreshView(TMDIChild& w)
{
    w.tracks()->ShownPattern = w.module().pattern(w.patternNumber());
    w.tracks()->update();
}

// Why a command did nothing, in the status bar.
void say(TMDIChild& w, const QString& text)
{
    if (EditorHost* h = w.host())
        h->showHelp(text);
}

// Completes an undo entry with the view as it is after the command. A null entry, or one of
// another kind, is left alone, so a command that recorded nothing does not alter an older entry.
void storeAfterView(TMDIChild& w, TUndoEntry* e, UndoKind kind)
{
    if (e && e->Kind == kind) {
        e->After.CentreLine = w.tracks()->CentreLine;
        e->After.CursorRow = w.tracks()->CursorRow;
    }
}

// Where the pattern text file dialogs start: the folder chosen last.
QString& textFolder()
{
    // One folder is shared by loading, saving and all editor windows, and lasts as long as the
    // program runs.
    static QString folder;
    return folder;
}

// Follows a change of the pattern's length. The new pattern must be shown before its length is
// read, and the view is stored last, after CheckTracksAfterSizeChanged has had its chance to
// adjust it.
void resized(TMDIChild& w, UndoKind kind)
{
    TUndoEntry* e = w.editor().undo.justAdded();
    refreshView(w);
    const int length = w.tracks()->patternLength();
    w.showPatternLength(length);
    w.CheckTracksAfterSizeChanged(length);
    storeAfterView(w, e, kind);
}

} // namespace

namespace PatternCommands {

void Copy(TMDIChild& w)
{
    const BlockRect b = selection(*w.tracks());
    const std::string text = PatternClipboardText(w.module().pattern(w.patternNumber()), b.top, b.bottom,
        b.left, b.right, w.module().NoteTable, notation(), editorGlobals().ChanAlloc);
    // Latin-1 maps each byte to one character, and Paste turns the text back the same way, so the
    // bytes survive the trip.
    QGuiApplication::clipboard()->setText(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void Cut(TMDIChild& w)
{
    // The copy must come first, while the cells still hold their contents.
    Copy(w);
    w.ValidatePattern2(w.patternNumber());
    const BlockRect b = selection(*w.tracks());
    TUndoEntry* e = nullptr;
    changeModule(w.host(), [&] {
        e = w.editor().ClearBlock(w.patternNumber(), b.top, b.bottom, b.left, b.right,
            editorGlobals().ChanAlloc, liveSettings().DecBaseNoise);
    });
    storeAfterView(w, e, UndoKind::ClearBlock);
    refreshView(w);
    w.ShowStat();
    w.undoStateChanged();
}

void Paste(TMDIChild& w, bool merge)
{
    const QByteArray bytes = QGuiApplication::clipboard()->text().toLatin1();
    const auto block = ParsePatternClipboard(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), liveSettings().DecBaseNoise);
    // Checked before ValidatePattern2, so unusable clipboard text leaves the module and the undo
    // list alone.
    if (!block) {
        say(w, "Nothing to paste: the clipboard holds no pattern lines.");
        return;
    }
    TTracks* t = w.tracks();
    // Taken before the cursor moves, since the code below still needs the original corner.
    const BlockRect dest = selection(*t);
    w.ValidatePattern2(w.patternNumber());
    bool pasted = false;
    int leftOut = 0;
    TUndoEntry* e = nullptr;
    changeModule(w.host(), [&] {
        e = w.editor().PasteBlock(w.patternNumber(), *block, dest, merge, editorGlobals().ChanAlloc,
            liveSettings().DecBaseNoise, &pasted, &leftOut);
    });
    // A refused paste ends here, with the cursor and the selection where they were.
    if (!pasted)
        return;
    // The cursor goes to the destination's top left cell.
    t->CursorColumn = dest.left;
    t->CursorRow -= t->cursorLine() - dest.top;
    if (t->CursorRow < 0 || t->CursorRow >= t->VisibleLines) {
        t->CentreLine = dest.top;
        t->CursorRow = t->CentreRow;
    }
    t->collapseSelection();
    t->NoteCaret = TTracks::isNoteColumn(t->CursorColumn);
    w.patternInput()->DoStep(dest.top, true);
    // Stored after DoStep, so the undo entry gets the cursor's final place and not the one before
    // the paste.
    storeAfterView(w, e, UndoKind::PastePattern);
    refreshView(w);
    w.CalcTotLen();
    w.ShowStat();
    w.undoStateChanged();
    if (leftOut > 0) // after the cursor's own help text
        say(w,
            QString("The block does not fit from the cursor's column: %1 of its cells were left out. "
                    "Put the cursor on the kind of column the block starts with.")
                .arg(leftOut));
}

// The cursor and anchor are passed on unsorted. The view does not move, so only its contents and
// the undo state are refreshed, and only if something was transposed.
void Transpose(TMDIChild& w, int semitones, int lookupTable)
{
    if (semitones == 0)
        return;
    const TTracks* t = w.tracks();
    bool done = false;
    changeModule(w.host(), [&] {
        done = w.editor().TransposeSelection(w.patternNumber(), semitones, t->CursorColumn, t->AnchorColumn,
            t->AnchorLine, t->cursorLine(), editorGlobals().ChanAlloc, lookupTable);
    });
    if (done) {
        refreshView(w);
        w.undoStateChanged();
    }
}

void Expand(TMDIChild& w)
{
    bool done = false;
    changeModule(w.host(), [&] { done = w.editor().ExpandPattern(w.patternNumber()); });
    // A refusal shows the size limit and leaves before resized(), so the view and length box are
    // not touched.
    if (!done) {
        QMessageBox::information(w.window(), "Zelvik Tracker II",
            QString("To expand pattern size twice original size must be ") + "128" + " or smaller.");
        return;
    }
    resized(w, UndoKind::ExpandCompress);
    w.undoStateChanged();
}

void Compress(TMDIChild& w)
{
    bool done = false;
    // Follows the same path as Expand and shares its undo kind, so resized() serves both.
    changeModule(w.host(), [&] { done = w.editor().CompressPattern(w.patternNumber()); });
    if (!done) {
        QMessageBox::information(w.window(), "Zelvik Tracker II",
            "To compress pattern size twice original size must be 2 or bigger.");
        return;
    }
    resized(w, UndoKind::ExpandCompress);
    w.undoStateChanged();
}

Status SavePatternFile(TMDIChild& w, const QString& file)
{
    const std::string text
        = PatternFileText(w.module().pattern(w.patternNumber()), w.module().NoteTable, notation());
    return WriteFileAtomically(file.toStdString(), text);
}

// A file that cannot be read or parsed returns its error before the module changes. On success the
// pattern is replaced under its own number.
Status LoadPatternFile(TMDIChild& w, const QString& file)
{
    const Result<std::string> read = ReadWholeFile(file.toStdString(), size_t { 1 } << 20);
    if (!read.ok())
        return read.status();
    PatternFileResult r = ReadPatternFile(*read, w.module().NoteTable);
    if (!r.ok()) // with its line, as the module loader tells its errors
        return r.status();
    const int n = w.patternNumber();
    w.ValidatePattern2(n);
    TUndoEntry* e = nullptr;
    changeModule(w.host(), [&] { e = w.editor().ReplacePattern(n, std::move(*r)); });
    // Choosing the same number again makes the window take up the replaced pattern. This and the
    // size check come before storeAfterView, so the entry records the view they leave.
    w.ChangePattern(n);
    w.CheckTracksAfterSizeChanged(w.tracks()->patternLength());
    storeAfterView(w, e, UndoKind::LoadPattern);
    w.undoStateChanged();
    return {};
}

void SavePatternClick(TMDIChild& w)
{
    QString name = QFileDialog::getSaveFileName(
        w.window(), "Save pattern in text file", textFolder(), "Text files (*.txt);;All files (*)");
    if (name.isEmpty())
        return;
    // Only a name without a suffix gets one: "lead" becomes "lead.txt", while "lead.v2" stays as
    // typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += ".txt";
    // Remembered before writing, so the next dialog opens in this folder even if the save fails.
    textFolder() = QFileInfo(name).absolutePath();
    if (const Status saved = SavePatternFile(w, name); !saved.ok())
        QMessageBox::warning(w.window(), "Zelvik Tracker II", QString::fromStdString(saved.text()));
}

void LoadPatternClick(TMDIChild& w)
{
    const QString name = QFileDialog::getOpenFileName(
        w.window(), "Load pattern from text file", textFolder(), "Text files (*.txt);;All files (*)");
    if (name.isEmpty())
        return;
    textFolder() = QFileInfo(name).absolutePath();
    // Success is silent, since the view already shows the loaded pattern; only a failure opens a
    // message.
    if (const Status loaded = LoadPatternFile(w, name); !loaded.ok())
        QMessageBox::information(w.window(), "Zelvik Tracker II", QString::fromStdString(loaded.text()));
}

} // namespace PatternCommands

} // namespace zk
