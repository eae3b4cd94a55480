// Editor window: showing a loaded module, loading, saving, backups, closing
// and Turbo Sound pairing.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include "editor/child_window.h"
#include "editor/cp1252.h"
#include "editor/editor_globals.h"
#include "editor/ornaments_page.h"
#include "editor/position_list.h"
#include "editor/samples_page.h"
#include "editor/speed_spin.h"
#include "formats/module_loader.h"

namespace zk {

// ---- Showing a module -------------------------------------------------------

void TMDIChild::showModule()
{
    const bool locked = undoLocked();
    setUndoLocked(true);
    {
        const QSignalBlocker b1(speedSpin_), b2(tableSpin_), b3(titleEdit_), b4(authorEdit_);
        speedSpin_->setValue(module().Speed);
        tableSpin_->setValue(module().NoteTable);
        titleEdit_->setText(fromCp1252(module().Title));
        authorEdit_->setText(fromCp1252(module().Author));
    }
    UpdateSpeedBPM();
    if (auto* b = featuresGroup_->button(
            (module().FeaturesLevel == 0 || module().FeaturesLevel == 2 ? module().FeaturesLevel : 1)))
        b->setChecked(true);
    saveHeaderGroup_->button(module().ZelvikTrackerII ? 0 : 1)->setChecked(true);
    for (int c = 0; c < 3; ++c) {
        const TChannelState& s = module().ChannelState[c];
        const bool on[3] = { s.ToneToggle, s.NoiseToggle, s.EnvelopeToggle };
        for (int k = 0; k < 3; ++k) {
            const QSignalBlocker b(toggleButtons_[c][k]);
            toggleButtons_[c][k]->setChecked(on[k]);
        }
    }
    PositionNumber = 0;
    grid_->setSelection(0, 0);
    const int first = module().Positions.Length > 0 ? module().Positions.Pattern[0] : 0;
    ChangePattern(first);
    CalcTotLen();
    CalculatePos0();
    grid_->viewport()->update();
    samples_->ChangeSample(SampleNumber);
    ornaments_->ChangeOrnament(OrnamentNumber);
    setUndoLocked(locked);
}

// ---- Files ------------------------------------------------------------------

void TMDIChild::SetFileName(const QString& name)
{
    FileName = name;
    const QFileInfo fi(name);
    QString folder = fi.absolutePath();
    if (!folder.endsWith('/'))
        folder += '/';
    setWindowTitle(name.isEmpty() ? newModuleCaption()
                                  : QString("%1: %2 (%3)").arg(WindowId).arg(fi.fileName(), folder));
    if (host_) {
        host_->windowCaptionChanged(this);
        for (int i = 1;; ++i) {
            TMDIChild* w = host_->windowListWindow(i);
            if (!w)
                break;
            if (w != this && w->TSPartner == this)
                w->setPartnerButtonText(caption());
        }
    }
}

namespace {

// Answers the loader's questions with message boxes.
class BoxQuestions final : public LoadQuestions {
public:
    BoxQuestions(QWidget* parent, EditorHost* host)
        : parent_(parent)
        , host_(host)
    {
    }
    bool askTurboSoundImport() override
    {
        return QMessageBox::question(parent_, "Zelvik Tracker II",
                   "This PT 3.6 module can contain Turbo Sound data. Try to import?",
                   QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    }
    bool askFxmParameters(FxmParameters& params) override
    {
        return host_ ? host_->askFxmParameters(params) : true;
    }

private:
    QWidget* parent_;
    EditorHost* host_;
};

} // namespace

void TMDIChild::showLoadError(const QString& file, const QString& caption, const QString& text)
{
    // The message as the loader words it; the file it concerns below it, and
    // a box wide enough for its whole caption.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, window());
    box.setInformativeText(QDir::toNativeSeparators(file));
    const int captionWidth = box.fontMetrics().horizontalAdvance(caption) + 160;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
            grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

bool TMDIChild::LoadTrackerModule(const QString& file, std::unique_ptr<TModule>& second)
{
    setUndoLocked(true);
    SaveAsText = true;
    QStringList importNotes;
    if (second) {
        edit_.adoptModule(std::move(second));
        if (QFileInfo(file).suffix().toLower() == "pt3")
            SaveAsText = false;
    } else {
        LoadContext ctx;
        const Settings& s = liveSettings();
        ctx.options.defaults = ModuleDefaults { moduleFeaturesLevel(s), s.ZelvikModuleHeader };
        ctx.options.detectFeaturesLevel = s.DetectFeaturesLevel;
        ctx.options.detectModuleHeader = s.DetectModuleHeader;
        BoxQuestions questions(window(), host_);
        ctx.questions = &questions;
        LoadResult r = LoadModuleFile(file.toStdString(), ctx);
        if (!r.ok()) {
            loadFailed_ = true;
            setUndoLocked(false);
            Modified = false;
            // Only the text reader's errors carry their line; a file that
            // could not be read, or is no module of any kind, says so plainly.
            const bool text = r.status().line() > 0;
            showLoadError(file, text ? "Text module loader error" : "Zelvik Tracker II",
                QString::fromStdString(r.status().text()));
            return false;
        }
        edit_.adoptModule(std::move(r->module));
        SaveAsText = r->saveAsText;
        second = std::move(r->second);
        for (const std::string& line : ctx.report.lines())
            importNotes << QString::fromStdString(line);
    }
    SetFileName(file);
    if (host_)
        host_->AddFileName(file);
    showModule();
    edit_.undo.clear(); // loading records nothing
    setUndoLocked(false);
    Modified = false;
    undoStateChanged();
    if (host_ && !importNotes.isEmpty())
        host_->showImportNotes(file, importNotes);
    return true;
}

void TMDIChild::setModified(bool on)
{
    Modified = on;
    if (on)
        answered_ = false; // the close question is asked again
    emit modifiedChanged();
}

void TMDIChild::standFor(const QString& file)
{
    SetFileName(file);
    SaveAsText = QFileInfo(file).suffix().toLower() != "pt3";
}

void TMDIChild::savedAs(const QString& file, bool asText)
{
    SaveAsText = asText;
    Modified = false;
    if (TSPartner && TSPartner != this) {
        TSPartner->SaveAsText = asText;
        TSPartner->Modified = false;
        if (TSPartner->FileName != file)
            TSPartner->SetFileName(file);
    }
    emit modifiedChanged();
}

bool TMDIChild::SaveModule()
{
    if (!Modified && !(TSPartner && TSPartner != this && TSPartner->Modified))
        return true;
    if (FileName.isEmpty())
        return SaveModuleAs();
    QFileInfo fi(FileName);
    const QString want = SaveAsText ? "zk2" : "pt3";
    QString name = FileName;
    if (fi.suffix() != want) {
        name = fi.path() + "/" + fi.completeBaseName() + "." + want;
        SetFileName(name);
    }
    return host_ && host_->SavePT3(this, name, SaveAsText);
}

bool TMDIChild::SaveModuleAs()
{
    QString proposal = FileName;
    if (proposal.isEmpty() && TSPartner && TSPartner != this)
        proposal = TSPartner->FileName;
    if (proposal.isEmpty())
        proposal = QString("MyBestTrack%1").arg(WindowId);
    const QString zk2 = "Zelvik Tracker internal format (.zk2) (*.zk2)";
    const QString pt3 = "Pro Tracker 3 (*.pt3) (*.pt3)";
    QString filter = SaveAsText ? zk2 : pt3;
    QString name;
    bool text = SaveAsText;
    for (;;) {
        name = QFileDialog::getSaveFileName(
            window(), QString(), proposal, zk2 + ";;" + pt3, &filter, QFileDialog::DontConfirmOverwrite);
        if (name.isEmpty())
            return false;
        // A name typed with either extension chooses that format over the filter.
        const QFileInfo fi(name);
        const QString typed = fi.suffix().toLower();
        text = typed == "zk2" || typed == "pt3" ? typed == "zk2" : filter == zk2;
        const QString ext = text ? "zk2" : "pt3";
        if (fi.suffix() != ext) // the chosen format's extension exactly, also over "X.ZK2"
            name = fi.path() + "/" + (fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName()) + "."
                + ext;
        if (!host_ || host_->AllowSave(name))
            break;
        proposal = name;
    }
    const QString before = FileName;
    SetFileName(name);
    if (host_ && host_->SavePT3(this, name, text))
        return true;
    // Nothing was written there: the window keeps the file it has (or none),
    // so that Save and the backups do not aim at the place that failed.
    SetFileName(before);
    return false;
}

QString TMDIChild::BackupFileName(const QString& file)
{
    return file + ".bak";
}

Result<QString> TMDIChild::SaveModuleBackup()
{
    if (FileName.isEmpty())
        return QString();
    const TModule* partner = TSPartner && TSPartner != this ? &TSPartner->module() : nullptr;
    const QString name = BackupFileName(FileName);
    Status r = SaveModuleFile(
        name.toStdString(), module(), partner, SaveAsText ? SaveFormat::Text : SaveFormat::PT3);
    if (!r.ok() && !SaveAsText && r.message() == PT3SizeLimitMessage) {
        // Too large for PT3: the text format holds it, so the work is kept
        // without a compile message at every tick (the loader reads a text
        // under any name).
        r = SaveModuleFile(name.toStdString(), module(), partner, SaveFormat::Text);
    }
    if (!r.ok())
        return r;
    return name;
}

// ---- Turbo Sound pairing ----------------------------------------------------

void TMDIChild::pairWith(TMDIChild* other)
{
    if (!other || other == this)
        return;
    TSPartner = other;
    other->TSPartner = this;
    setPartnerButtonText(other->caption());
    other->setPartnerButtonText(caption());
}

QString TMDIChild::PrepareTSString(QWidget* control, const QString& text) const
{
    const QFontMetrics fm(control->font());
    const int room = std::max(0, control->width() - 12);
    int n = 0;
    while (n < text.size() && fm.horizontalAdvance(text.left(n + 1)) <= room)
        ++n;
    if (n >= text.size())
        return text;
    if (n < 3)
        return QString(".").repeated(std::max(n, 0));
    QString t = text.left(n);
    t[n - 3] = '.';
    t[n - 2] = '.';
    t[n - 1] = '.';
    return t;
}

void TMDIChild::setPartnerButtonText(const QString& text)
{
    partnerButton_->setProperty("fullText", text);
    partnerButton_->setText(PrepareTSString(partnerButton_, text));
}

void TMDIChild::TSButClick()
{
    if (!host_)
        return;
    const int pre = TSPartner ? host_->windowListIndex(TSPartner) : 0;
    const int chosen = host_->selectTurboSoundEntry(this, pre);
    if (chosen < 0)
        return;
    TMDIChild* w = host_->windowListWindow(chosen);
    if (w == this)
        return;
    setPartnerButtonText(host_->windowListText(chosen));
    if (TSPartner && TSPartner != this) {
        TSPartner->setPartnerButtonText(host_->windowListText(0));
        TSPartner->TSPartner = nullptr;
    }
    TSPartner = w;
    if (w) {
        if (w->TSPartner && w->TSPartner != this && w->TSPartner != w) {
            w->TSPartner->setPartnerButtonText(host_->windowListText(0));
            w->TSPartner->TSPartner = nullptr;
        }
        w->setPartnerButtonText(caption());
        w->TSPartner = this;
    }
}

bool TMDIChild::FormCloseQuery()
{
    if (answered_)
        return true;
    if (PluginRunning)
        return false;
    const bool partnerModified = TSPartner && TSPartner != this && TSPartner->Modified;
    if (!Modified && !partnerModified)
        return true;
    const auto answer = QMessageBox::question(this, "Zelvik Tracker II",
        "Edition " + caption() + " is changed. Save it now?",
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes && answer != QMessageBox::No)
        return false; // Cancel, or the box closed without an answer
    if (answer == QMessageBox::Yes) {
        // A pair is saved in one file; the partner's changes go with it.
        const bool wasModified = Modified;
        Modified = true;
        // A cancelled Save As or a failed save keeps the window and its changes
        // (and stops an Exit: the frame asks every window again next time).
        if (!SaveModule()) {
            Modified = wasModified;
            return false;
        }
    }
    // Modified is cleared only when the window really closes: a cancelled
    // Exit leaves the changes marked, and the question is asked again.
    answered_ = true;
    if (sharesFileWithPartner())
        TSPartner->answered_ = true; // the pair is saved in one file
    return true;
}

bool TMDIChild::sharesFileWithPartner() const
{
    // Two new modules have no file yet, so nothing is saved for both.
    return TSPartner && TSPartner != this && !FileName.isEmpty() && TSPartner->FileName == FileName;
}

void TMDIChild::closeEvent(QCloseEvent* e)
{
    if (closed_) {
        e->accept();
        return;
    }
    if (!answered_ && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    closed_ = true;
    if (answered_) {
        Modified = false;
        if (sharesFileWithPartner())
            TSPartner->Modified = false;
    }
    if (host_)
        host_->childClosing(this); // the frame's caption follows the window that becomes active
    e->accept();
}

} // namespace zk
