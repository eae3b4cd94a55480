// Main window: timed backups of modified modules and the notice file through
// which running instances reload each other's settings.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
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
#include "formats/module_loader.h"

namespace zk {

void TMainForm::ChangeBackupTimer()
{
    if (!backupTimer_) {
        backupTimer_ = new QTimer(this);
        backupTimer_->setObjectName("BackupTimer");
        connect(backupTimer_, &QTimer::timeout, this, &TMainForm::SaveBackups);
    }
    if (!settings.AutoBackups) {
        backupTimer_->stop();
        return;
    }
    // A damaged value in the settings file must not fire the timer at every turn.
    backupTimer_->start(std::clamp(settings.AutoBackupsMins, 1, 30) * 60000);
}

void TMainForm::SaveBackups()
{
    // A failure's message runs a nested event loop; ticks meanwhile wait.
    if (savingBackups_)
        return;
    savingBackups_ = true;
    std::set<QString> written;
    for (TMDIChild* w : children()) {
        if (!w->isModified() || w->fileName().isEmpty() || w->isClosing())
            continue;
        // A Turbo Sound pair shares one file: both modified write it once.
        const QString both = TMDIChild::BackupFileName(w->fileName());
        if (w->partner() && w->partner() != w && written.count(both))
            continue;
        const Result<QString> saved = w->SaveModuleBackup();
        if (saved.ok()) {
            written.insert(both);
            backupErrors_.erase(w);
            continue;
        }
        // One message per failure: a full disk is not reported again at
        // every tick, only once it changes or after a backup got through.
        const QString error = QString::fromStdString(saved.message());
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

Status TMainForm::SendSyncMessage()
{
    // Written whole or not at all: a reader never sees half an id.
    return WriteFileAtomically(syncFile_.toStdString(), (instanceId_ + "\n").toStdString());
}

namespace {

// A notice holds one instance id; anything longer is not one.
constexpr size_t SyncNoticeBytes = 4096;

} // namespace

void TMainForm::SyncCheckTimerTimer()
{
    if (!QFileInfo::exists(syncFile_))
        return;
    syncCheck_->stop();
    syncFinish_->start();
    // Through the regular-file check: a pipe or device in its place is
    // refused at once (and removed by the finish timer as any notice).
    const Result<std::string> notice = ReadWholeFile(syncFile_.toStdString(), SyncNoticeBytes);
    if (!notice.ok() && !QFileInfo::exists(syncFile_))
        return; // gone since: whoever wrote it cannot be told
    // One that cannot be read is no notice of ours, so it reloads.
    const QString line
        = notice.ok() ? QString::fromUtf8(notice->substr(0, notice->find('\n'))).trimmed() : QString();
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
    const bool backups = settings.AutoBackups;
    const int minutes = settings.AutoBackupsMins;
    LoadOptions(true);
    // New backup settings take effect here too; unchanged ones leave the
    // running interval alone, so frequent reloads never postpone a backup.
    if (settings.AutoBackups != backups || settings.AutoBackupsMins != minutes)
        ChangeBackupTimer();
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

// ---- Emergency backups -------------------------------------------------------

namespace {

// One index per instance ("index-" and its id), a line per backup: the
// backup's file, a tab, the module's own file (empty for a module never
// saved). Instances that end at once so never write over each other's lines.
constexpr const char* EmergencyIndexPrefix = "index";

struct EmergencyEntry {
    QString backup, original;
};

std::vector<EmergencyEntry> readEmergencyIndex(const QString& file)
{
    std::vector<EmergencyEntry> out;
    const Result<std::string> r = ReadWholeFile(file.toStdString(), 1 << 20);
    if (!r.ok())
        return out;
    for (const QString& line : QString::fromUtf8(*r).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            out.push_back({ line.left(tab), line.mid(tab + 1) });
    }
    return out;
}

// Every instance's index in the folder (and the single one of earlier versions).
QStringList emergencyIndexes(const QString& folder)
{
    QStringList files;
    const QString prefix = EmergencyIndexPrefix;
    for (const QString& name : QDir(folder).entryList({ prefix, prefix + "-*" }, QDir::Files, QDir::Name))
        files << folder + "/" + name;
    return files;
}

} // namespace

std::vector<TMainForm*>& TMainForm::liveForms()
{
    static std::vector<TMainForm*> forms;
    return forms;
}

QString TMainForm::emergencyFolder() const
{
    return QFileInfo(configPath_).absolutePath() + "/Emergency";
}

QStringList TMainForm::WriteEmergencyBackups()
{
    QStringList written;
    for (TMainForm* f : liveForms()) {
        try {
            written << f->writeEmergencyBackups();
        } catch (...) {
            // The program is ending anyway; what could be written is.
        }
    }
    return written;
}

QStringList TMainForm::writeEmergencyBackups()
{
    QStringList written;
    const QString folder = emergencyFolder();
    const QString indexFile = folder + "/" + EmergencyIndexPrefix + "-" + instanceId_;
    std::vector<EmergencyEntry> index = readEmergencyIndex(indexFile);
    // The time and the instance in every name: a later crash, or another
    // instance ending at the same moment, never writes over a backup.
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    std::set<const TMDIChild*> done;
    for (TMDIChild* w : children()) {
        const bool partner = w->partner() && w->partner() != w;
        if (done.count(w) || !(w->isModified() || (partner && w->partner()->isModified())))
            continue;
        done.insert(w);
        if (partner)
            done.insert(w->partner());
        if (written.isEmpty() && !QDir().mkpath(folder))
            return written;
        // A long module name is shortened so the whole name fits the folder's limit.
        const QString base = (w->fileName().isEmpty() ? QString("MyBestTrack%1").arg(w->windowId())
                                                      : QFileInfo(w->fileName()).completeBaseName())
                                 .left(100);
        const QString stem
            = folder + QString("/%1-%2-%3-%4").arg(base, stamp, instanceId_).arg(w->windowId());
        QString name = stem + ".zk2";
        for (int n = 2; QFileInfo::exists(name); ++n)
            name = stem + QString("-%1.zk2").arg(n);
        const TModule* second = partner ? &w->partner()->module() : nullptr;
        if (!SaveModuleFile(name.toStdString(), w->module(), second, SaveFormat::Text).ok())
            continue;
        written << name;
        index.push_back({ name, w->fileName() });
    }
    if (!written.isEmpty()) {
        QString text;
        for (const auto& e : index)
            text += e.backup + "\t" + e.original + "\n";
        // A backup whose index line is lost is still found in the folder.
        (void)WriteFileAtomically(indexFile.toStdString(), text.toStdString());
    }
    return written;
}

void TMainForm::OfferEmergencyBackups()
{
    const QString folder = emergencyFolder();
    std::vector<EmergencyEntry> offer, all;
    const QStringList indexes = emergencyIndexes(folder);
    for (const QString& file : indexes)
        for (auto& e : readEmergencyIndex(file))
            all.push_back(std::move(e));
    for (const auto& e : all) {
        const QFileInfo backup(e.backup), original(e.original);
        if (!backup.isFile())
            continue; // gone, or a pipe or device in its place
        if (e.original.isEmpty() || !original.exists() || backup.lastModified() >= original.lastModified())
            offer.push_back(e);
    }
    // Offered once: the files stay in the folder for opening by hand.
    for (const QString& file : indexes)
        QFile::remove(file);
    if (offer.empty())
        return;
    QStringList names;
    for (const auto& e : offer) {
        const bool twice = std::count_if(offer.begin(), offer.end(), [&](const auto& o) {
            return !e.original.isEmpty() && o.original == e.original;
        }) > 1;
        // Copies of one module from several crashes are told apart by the copy's name.
        names << (e.original.isEmpty() ? QFileInfo(e.backup).fileName() + " (never saved)"
                : twice                ? e.original + " (" + QFileInfo(e.backup).fileName() + ")"
                                       : e.original);
    }
    QMessageBox box(QMessageBox::Question, "Zelvik Tracker II",
        "Zelvik Tracker II ended on an error and saved these unsaved modules:\n\n" + names.join("\n")
            + "\n\nOpen the saved copies now?",
        QMessageBox::Yes | QMessageBox::No, this);
    box.setInformativeText(QDir::toNativeSeparators(folder));
    if (box.exec() != QMessageBox::Yes)
        return;
    for (const auto& e : offer) {
        TMDIChild* w = CreateModuleWindow(e.backup);
        if (!w)
            continue;
        // The copy stands for the module: saving it writes the module's file.
        if (!e.original.isEmpty())
            w->standFor(e.original);
        w->setModified(true);
    }
}

} // namespace zk
