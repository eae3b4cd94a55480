// Main window: "Render to file..." (File, Exports).
#include <QFileInfo>

#include "app/main_window.h"
#include "app/render_dialog.h"
#include "editor/child_window.h"
#include "sound/ay_emulator.h"

namespace zk {

// Opens the render dialog for the active window's module, adding the partner's module when that is
// another window with positions, and proposes a file name. An accepted dialog leaves its file and
// choices in renderFile_ and renderChoices_, which shape the next proposal; a cancelled one
// changes neither.
void TMainForm::RenderToFileClick()
{
    TMDIChild* w = activeChild();
    if (!w)
        return;
    TMDIChild* partner = w->partner() && w->partner() != w ? w->partner() : nullptr;
    const TModule* second = partner && partner->module().Positions.Length > 0 ? &partner->module() : nullptr;
    // The module's name in the folder and format rendered to last; at first
    // beside the module.
    const QString base = w->fileName().isEmpty() ? QString("ZKIIModule%1").arg(w->windowId())
                                                 : QFileInfo(w->fileName()).completeBaseName();
    QString folder = QFileInfo(renderFile_).absolutePath();
    if (renderFile_.isEmpty())
        folder = w->fileName().isEmpty() ? lastOpenFolder_ : QFileInfo(w->fileName()).absolutePath();
    const QString ext = renderFile_.isEmpty() ? QString("wav") : QFileInfo(renderFile_).suffix();
    // With a module file song.pt3 and a last render to /out/a.wav, this gives /out/song.wav.
    // Without a known folder the bare name is proposed.
    const QString proposal = (folder.isEmpty() ? base : folder + "/" + base) + "." + ext;

    const EmulatorConfig& config = emulator().Config();
    TRenderDlg dialog(this, w->module(), second, config.Settings(), config.Weights(), proposal);
    dialog.allowSave = [this](const QString& file) { return AllowExport(file); };
    dialog.setChoices(renderChoices_);
    if (dialog.exec() == QDialog::Accepted) {
        renderFile_ = dialog.fileName();
        renderChoices_ = dialog.choices();
    }
}

} // namespace zk
