// Main window: the SNDH export (File, Exports, "Save in SNDH (Atari ST)").
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

#include "app/main_window.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "formats/file_io.h"
#include "formats/module_loader.h"
#include "formats/sndh_export.h"
#include "players/st/sndh_player_image.h"
#include "sound/ay_emulator.h"

namespace zk {

// Builds the active window's module as an SNDH file in memory and writes it under a name the user
// picks. SaveSNDHMenuClick repeats the file dialog until AllowExport accepts the name or the user
// cancels, then hands over to SaveSNDH, which shows its own errors and returns whether the file
// was written. The disk is touched only once a build has succeeded.
void TMainForm::SaveSNDHMenuClick()
{
    TMDIChild* w = activeChild();
    if (!w)
        return;
    if (sndhFolder_.isEmpty())
        sndhFolder_ = lastOpenFolder_;
    const QString base = w->fileName().isEmpty() ? QString("ZKIIModule%1").arg(w->windowId())
                                                 : QFileInfo(w->fileName()).completeBaseName();
    QString proposal = sndhFolder_.isEmpty() ? base : sndhFolder_ + "/" + base;
    QString name;
    for (;;) {
        // The dialog must not ask about overwriting, because SndhFileName may still change the
        // name; AllowExport gets the final one.
        name = QFileDialog::getSaveFileName(this, QString(), proposal,
            "Atari ST's SNDH files (SND, SNDH) (*.snd *.sndh);;Any file (*.*)", nullptr,
            QFileDialog::DontConfirmOverwrite);
        if (name.isEmpty())
            return;
        name = QString::fromStdString(SndhFileName(name.toStdString()));
        if (AllowExport(name))
            break;
        proposal = name;
    }
    // Remembered as soon as a name is accepted, even if the export then fails.
    sndhFolder_ = QFileInfo(name).absolutePath();
    SaveSNDH(w, name);
}

bool TMainForm::SaveSNDH(TMDIChild* w, const QString& file)
{
    if (!w)
        return false;
    SndhSettings sndh;
    sndh.interruptFreq = settings.Interrupt_Freq;
    sndh.chipFreq = emulator().Config().Settings().AY_Freq;
    // Everything but the year is known now: a module that does not compile is
    // reported before the year is asked for, and no file is created.
    SndhFile f = BuildSndhFile(SndhPlayerImage(), w->module(), sndh);
    if (!f.ok()) {
        const bool compile = f.message() == PT3SizeLimitMessage;
        QMessageBox::warning(
            this, compile ? file : QString("Zelvik Tracker II"), QString::fromStdString(f.message()));
        return false;
    }
    for (;;) {
        bool ok = false;
        const QString year = QInputDialog::getText(
            this, "SNDHv2 Extra TAG", "Year of release (empty if no):", QLineEdit::Normal, QString(), &ok);
        // Cancelling and an empty answer both mean no year; neither gives up the export.
        if (!ok || year.trimmed().isEmpty())
            break;
        sndh.year = year.trimmed().toStdString();
        f = BuildSndhFile(SndhPlayerImage(), w->module(), sndh);
        if (f.ok())
            break;
        QMessageBox::warning(this, "SNDHv2 Extra TAG", QString::fromStdString(f.message()));
        sndh.year.clear();
    }
    // Reached with a failed build only when a year was refused and the next prompt was left empty
    // or cancelled. The year has been cleared by then, so the file is built again without it.
    if (!f.ok())
        f = BuildSndhFile(SndhPlayerImage(), w->module(), sndh);
    const Status written = WriteFileAtomically(
        file.toStdString(), std::string_view(reinterpret_cast<const char*>(f->data()), f->size()));
    if (!written.ok()) {
        QMessageBox::warning(this, "Zelvik Tracker II", QString::fromStdString(written.message()));
        return false;
    }
    return true;
}

} // namespace zk
