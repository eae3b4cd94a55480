// Main window: timed backups of modified modules and the notice file through
// which running instances reload each other's settings.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "app/main_window.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "formats/file_io.h"

namespace zk {

void TMainForm::ChangeBackupTimer()
{
    if (!backupTimer_) {
        backupTimer_ = new QTimer(this);
        backupTimer_->setObjectName("BackupTimer");
        connect(backupTimer_, &QTimer::timeout, this, &TMainForm::SaveBackups);
    }
    if (!AutoBackups) {
        backupTimer_->stop();
        return;
    }
    // A damaged value in the settings file must not fire the timer at every turn.
    backupTimer_->start(std::clamp(AutoBackupsMins, 1, 30) * 60000);
}

void TMainForm::SaveBackups()
{
    // A failure's message runs a nested event loop; ticks meanwhile wait.
    if (savingBackups_)
        return;
    savingBackups_ = true;
    std::set<QString> written;
    for (TMDIChild* w : children()) {
        if (!w->Modified || w->FileName.isEmpty())
            continue;
        // A Turbo Sound pair shares one file: both modified write it once.
        const QString both = TMDIChild::BackupFileName(w->FileName, w->SaveAsText);
        if (w->TSPartner && w->TSPartner != w && written.count(both))
            continue;
        QString name;
        const QString error = w->SaveModuleBackup(&name);
        if (error.isEmpty()) {
            written.insert(both);
            backupErrors_.erase(w);
            continue;
        }
        // One message per failure: a full disk is not reported again at
        // every tick, only once it changes or after a backup got through.
        QString& last = backupErrors_[w];
        if (last == error)
            continue;
        last = error;
        QMessageBox box(QMessageBox::Warning, "Zelvik Tracker II",
            QString("The backup of \"%1\" could not be written:\n%2\n\nThe module is not saved yet.")
                .arg(w->caption(), error),
            QMessageBox::Ok, this);
        box.exec();
    }
    savingBackups_ = false;
}

void TMainForm::StartSynchronisation()
{
    syncFile_ = QFileInfo(configPath_).absolutePath() + "/sync";
    // The process id alone would not tell apart two main windows of one
    // process; the random part also outlives a reused process id.
    instanceId_ = QString("%1-%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
    QFile::remove(syncFile_);
    syncCheck_ = new QTimer(this);
    syncCheck_->setObjectName("SyncCheckTimer");
    syncCheck_->setInterval(500);
    connect(syncCheck_, &QTimer::timeout, this, &TMainForm::SyncCheckTimerTimer);
    syncFinish_ = new QTimer(this);
    syncFinish_->setObjectName("SyncFinishTimer");
    syncFinish_->setInterval(800);
    connect(syncFinish_, &QTimer::timeout, this, &TMainForm::SyncFinishTimerTimer);
    syncCheck_->start();
    syncFinish_->stop();
}

void TMainForm::SendSyncMessage()
{
    // Written whole or not at all: a reader never sees half an id.
    const std::string error
        = WriteFileAtomically(syncFile_.toStdString(), (instanceId_ + "\n").toStdString());
    if (!error.empty())
        throw std::runtime_error(error); // reaches the application's error handler
}

void TMainForm::SyncCheckTimerTimer()
{
    if (!QFileInfo::exists(syncFile_))
        return;
    syncCheck_->stop();
    syncFinish_->start();
    QFile f(syncFile_);
    if (!f.open(QIODevice::ReadOnly))
        return; // gone since: whoever wrote it cannot be told
    const QString line = QString::fromUtf8(f.readLine(256)).trimmed();
    f.close();
    if (line == instanceId_)
        return;
    EditorGlobals& g = editorGlobals();
    g.fontsChanged = g.linesChanged = true;
    mdi_->setUpdatesEnabled(false);
    struct Resume {
        QMdiArea* area;
        ~Resume()
        {
            area->setUpdatesEnabled(true);
            area->update();
        }
    } resume { mdi_ };
    LoadOptions(true);
    RedrawChilds();
    if (GetChildsCount() > 1)
        SetChildsPosition(GetChildsCount());
    ChildsWinStateControl();
    g.fontsChanged = g.linesChanged = false;
    syncFinish_->start();
}

void TMainForm::SyncFinishTimerTimer()
{
    QFile::remove(syncFile_);
    syncFinish_->stop();
    syncCheck_->start();
}

} // namespace zk
