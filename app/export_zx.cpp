/*
 * Carries one export from the menu click to the written file. Both modules are compiled before a
 * dialog appears, so a module over the size limit ends the command early. The parameters dialog
 * and the file dialog both name a container type: a specific filter overrides the first dialog's
 * choice and is written back to it, while "Any file" keeps that choice. The job structure gathers
 * the results on the way and is handed to the writer once, at the end.
 */
#include "app/export_zx.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

#include "app/main_window.h"
#include "core/song_time.h"
#include "dialogs/exp_dlg.h"
#include "editor/child_window.h"
#include "formats/pt3_writer.h"
#include "formats/zx_export.h"

namespace zk {

namespace {

// Entries 0 to 4 must stand in the order of the ZxExportType values, because list positions are
// cast straight to that type. Entry 5 has no type of its own.
const char* const kFilters[] = { "Hobeta with player ($c) (*.$c)", "Hobeta without player ($m) (*.$m)",
    ".AY-files (AY) (*.ay)", "SCL-files (SCL) (*.scl)", "ZX tape files (TAP) (*.tap)", "Any file (*.*)" };

bool compileOrTell(QWidget* parent, TMDIChild* w, std::vector<uint8_t>& image)
{
    if (CompilePT3Module(image, w->module()))
        return true;
    QMessageBox::warning(parent, w->caption(),
        "Cannot compile module due 65536 size limit for PT3-modules. You can save it in text yet.");
    return false;
}

} // namespace

ExportZX::ExportZX(TMainForm& main)
    : main_(main)
{
    runParameters = [](TExpDlg& d) { return d.exec() == QDialog::Accepted; };
    runFileDialog = [](QFileDialog& d) { return d.exec() == QDialog::Accepted; };
}

ExportZX::~ExportZX() = default;

TExpDlg& ExportZX::dialog()
{
    // The QPointer turns null if the dialog is destroyed elsewhere, and the next call then builds
    // a new one.
    if (!dialog_)
        dialog_ = new TExpDlg(&main_);
    return *dialog_;
}

QString ExportZX::SetDialogZXAYExt(int filterIndex) const
{
    // A filter text that is not found arrives as -1 and is treated like index 5. The const_cast is
    // needed because dialog() may create the dialog.
    const int type = filterIndex >= 0 && filterIndex < 5
        ? filterIndex
        : static_cast<int>(const_cast<ExportZX*>(this)->dialog().exportType());
    return ZxExportExtension(static_cast<ZxExportType>(type));
}

void ExportZX::SaveforZXMenuClick()
{
    TMDIChild* w = main_.activeChild();
    if (!w)
        return;
    // A window that is its own partner counts as having none, so its module is not exported twice.
    TMDIChild* partner = w->partner() && w->partner() != w ? w->partner() : nullptr;
    ZxExportJob job;
    if (!compileOrTell(&main_, w, job.module1))
        return;
    if (partner && !compileOrTell(&main_, partner, job.module2))
        return;
    // Without a partner module2 is still empty here. The job keeps a pointer to this local, which
    // lives until the function returns.
    const ZxPlayer player = ZxPlayerForSong(job.module1, job.module2);
    job.player = &player;
    TExpDlg& d = dialog();
    d.setSizes(player.codeLength, player.varsLength, static_cast<uint32_t>(job.module1.size()),
        static_cast<uint32_t>(job.module2.size()));
    d.setCostSource(job, &w->module(), partner ? &partner->module() : nullptr);
    const bool accepted = runParameters(d);
    // Runs before the result is tested, so a cancelled dialog drops its cost source too.
    d.clearCost();
    if (!accepted)
        return;

    if (folder_.isEmpty())
        folder_ = main_.openDialogFolder();
    QString name = !w->fileName().isEmpty()         ? w->fileName()
        : partner && !partner->fileName().isEmpty() ? partner->fileName()
                                                    : QString("ZKIIModule%1").arg(w->windowId());
    // Only the last suffix goes: "tune.v2.pt3" becomes "tune.v2".
    name = QFileInfo(name).completeBaseName();
    QStringList filters;
    for (const char* f : kFilters)
        filters << f;

    QString file;
    ZxExportType type = d.exportType();
    // Each pass builds a new dialog. A file refused by AllowExport leads back here with its name,
    // folder and type kept; cancelling leaves the export.
    for (;;) {
        QFileDialog fd(&main_, "Save with ZX Spectrum player", folder_);
        fd.setObjectName("SaveDialogZXAY");
        fd.setAcceptMode(QFileDialog::AcceptSave);
        fd.setOption(QFileDialog::DontConfirmOverwrite);
        fd.setNameFilters(filters);
        // The filters stand in the order of the types.
        fd.selectNameFilter(filters[static_cast<int>(type)]);
        fd.setDefaultSuffix(SetDialogZXAYExt(static_cast<int>(type)));
        fd.selectFile(name);
        QObject::connect(&fd, &QFileDialog::filterSelected, &fd, [this, &fd, filters](const QString& f) {
            fd.setDefaultSuffix(SetDialogZXAYExt(filters.indexOf(f)));
        });
        if (!runFileDialog(fd) || fd.selectedFiles().isEmpty())
            return;
        file = fd.selectedFiles().first();
        const int chosen = static_cast<int>(filters.indexOf(fd.selectedNameFilter()));
        if (chosen >= 0 && chosen < 5) {
            type = static_cast<ZxExportType>(chosen);
            d.setExportType(type);
        } else {
            type = d.exportType();
        }
        folder_ = QFileInfo(file).absolutePath();
        if (main_.AllowExport(file))
            break;
        name = QFileInfo(file).fileName();
    }

    job.type = type;
    job.address = d.loadAddress();
    job.noLoop = d.disableLoop();
    job.title = w->module().Title;
    job.author = w->module().Author;
    // With two modules the longer one sets the length: 3000 and 4500 frames give 4500.
    job.songFrames = static_cast<uint32_t>(
        std::max(SongLength(w->module()), partner ? SongLength(partner->module()) : 0));
    job.fileName = QFileInfo(file).fileName().toStdString();
    const Status r = WriteZxExport(job, file.toStdString());
    if (!r.ok())
        QMessageBox::warning(&main_, IsZxExportRefusal(r) ? ZxRefusalCaption : "Zelvik Tracker II",
            QString::fromStdString(r.message()));
}

} // namespace zk

namespace zk {

ExportZX& TMainForm::exportZX()
{
    // One object serves the window for its lifetime; a new one for each export would forget the
    // folder.
    if (!exportZX_)
        exportZX_ = std::make_unique<ExportZX>(*this);
    return *exportZX_;
}

} // namespace zk
