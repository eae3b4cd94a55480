// The pattern editor's block and whole-pattern commands of an editor window:
// copy, cut and paste through the system clipboard, transposition of the
// selection, expanding and compressing the pattern, and the pattern text
// files of the "Load" and "Save" buttons. Each changes the module through
// the window's editing layer and brings the view along.
#pragma once

#include <QString>

#include "core/status.h"

namespace zk {

class TMDIChild;

namespace PatternCommands {

// The selected block (or the cursor's cell) to the clipboard as text.
void Copy(TMDIChild& w);
// Copy, then clear the block.
void Cut(TMDIChild& w);
// The clipboard's block into the selection (or from the cursor on); with
// `merge` only the values given overwrite. Text that is not a pattern block
// changes nothing.
void Paste(TMDIChild& w, bool merge);
// TransposeSelection by +1, -1, +12 or -12 semitones; `lookupTable` as the
// editing layer takes it.
void Transpose(TMDIChild& w, int semitones, int lookupTable);
// Expand pattern / Compress pattern; a refusal is told in a message box.
void Expand(TMDIChild& w);
void Compress(TMDIChild& w);

// The pattern the pattern spin shows, written to `file` (atomically); a
// failure says why.
Status SavePatternFile(TMDIChild& w, const QString& file);
// LoadPattern: the current pattern from a pattern text file. A failure
// carries the message to show ("Pattern data not found", "Bad file
// structure" with its line, or why the file could not be read); nothing
// changes then.
Status LoadPatternFile(TMDIChild& w, const QString& file);
// The "Save" and "Load" buttons: the text file dialogs, then the above.
void SavePatternClick(TMDIChild& w);
void LoadPatternClick(TMDIChild& w);

} // namespace PatternCommands

} // namespace zk
