// Editor window: position list operations, the time display, loading,
// saving and Turbo Sound pairing.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include "core/song_time.h"
#include "editor/child_window.h"
#include "editor/cp1252.h"
#include "editor/editor_globals.h"
#include "editor/ornaments_page.h"
#include "editor/position_list.h"
#include "editor/position_menu.h"
#include "editor/samples_page.h"
#include "editor/speed_spin.h"
#include "editor/tracks_view.h"
#include "formats/module_loader.h"

namespace zk {

// ---- Position list ----------------------------------------------------------

void TMDIChild::SelectPosition(int p)
{
    if (!Module)
        return;
    if (p < Module->Positions.Length) {
        PositionNumber = p;
        CalculatePos0();
        if (host_ && host_->isPlayingSong(this))
            host_->RestartPlayingPos(this, p);
        else
            ChangePattern(Module->Positions.Pattern[p]);
    } else {
        // Past the song: the current time is the total time (kept in the cache so
        // that a tick-rate change rewrites it alike).
        PosTicks = TotalTicks;
        LineTicks = 0;
        CurrentTimeLabel->setText(
            QString::fromStdString(FormatTime(TotalTicks, editorGlobals().interruptFreq)));
        CurrentTickLabel->setText("(" + QString::number(TotalTicks));
        SinchronizeModules();
    }
    TypedPosition = 0;
    grid_->viewport()->update();
}

void TMDIChild::SelectPosition2(int p)
{
    if (!Module || Module->Positions.Length == 0 || p == grid_->selLeft())
        return;
    grid_->SelectPosition2(p);
    TypedPosition = 0;
    PositionNumber = p;
    CalculatePos0();
}

void TMDIChild::ChangePositionValueNoUndo(int p, int v)
{
    if (!Module || p < 0 || p >= MaxPositions || p > Module->Positions.Length)
        return;
    const bool locked = undoLocked();
    setUndoLocked(true);
    edit_.SetPositionValue(p, v);
    setUndoLocked(locked);
    showPositionValue(p, v);
}

void TMDIChild::ChangePositionValue(int p, int v)
{
    if (!Module || p < 0 || p >= MaxPositions || p > Module->Positions.Length)
        return;
    edit_.SetPositionValue(p, v);
    showPositionValue(p, v);
}

void TMDIChild::showPositionValue(int p, int v)
{
    ValidatePattern2(v); // the view shows a pattern just created
    PositionNumber = p;
    if (grid_->selLeft() != p)
        SelectPosition2(p);
    UpDown1->setValue(v);
    if (PatternNumber != v)
        ChangePattern(v);
    CalculatePos0();
    grid_->viewport()->update();
}

void TMDIChild::SetLoopPos(int p)
{
    TypedPosition = 0; // from the keys or the menu, it ends a typed pattern number
    if (!Module || p < 0 || p >= Module->Positions.Length)
        return;
    if (p != Module->Positions.Loop)
        edit_.SetLoopPosition(p);
    if (grid_->selLeft() != p)
        SelectPosition2(p);
    grid_->viewport()->update();
}

void TMDIChild::StringGrid1KeyPress(int digit)
{
    if (!Module)
        return;
    const int p = grid_->selLeft();
    if ((host_ && host_->isPlayingSong(this)) || p > Module->Positions.Length || p >= MaxPositions) {
        TypedPosition = 0;
        return;
    }
    TypedPosition = TypedPosition * 10 + digit;
    if (TypedPosition > MaxPattern)
        TypedPosition = digit;
    const int typed = TypedPosition;
    ChangePositionValue(p, typed);
    TypedPosition = typed; // selecting the cell does not end the typed number
}

void TMDIChild::positionCommand(bool insert)
{
    if (insert)
        PositionCommands::Insert(*this);
    else
        PositionCommands::Delete(*this);
}

void TMDIChild::StringGrid1DragDrop(int S, int R, int T, bool ctrl, bool shift)
{
    if (!Module || T == S || T <= 0 || (ctrl && shift) || (T > S && T <= R))
        return;
    TPositionList& pl = Module->Positions;
    const int L = pl.Length;
    const int k = R - S + 1;
    if (S < 0 || R >= L || k <= 0)
        return;
    std::vector<int> pats(pl.Pattern.begin() + S, pl.Pattern.begin() + R + 1);
    std::vector<int> cols(pl.Color.begin() + S, pl.Color.begin() + R + 1);
    auto put = [&](int at, int j) {
        ChangePositionValueNoUndo(at, pats[static_cast<size_t>(j)]);
        pl.Color[static_cast<size_t>(at)] = cols[static_cast<size_t>(j)];
    };
    int newL = 0, newR = 0;
    // One undo step takes the whole drag back: the list as it was.
    auto record = [&] {
        const bool locked = undoLocked();
        edit_.RecordPositionList(UndoKind::InsertPosition, S);
        setUndoLocked(true); // the positions written below are part of this step
        return locked;
    };
    bool wasLocked = false;
    if (!ctrl && !shift) {
        wasLocked = record();
        if (T > R) {
            const int end = T < L ? T : L - 1;
            for (int q = R + 1; q <= end; ++q) {
                ChangePositionValueNoUndo(q - k, pl.Pattern[static_cast<size_t>(q)]);
                pl.Color[static_cast<size_t>(q - k)] = pl.Color[static_cast<size_t>(q)];
            }
            for (int j = 0; j < k; ++j)
                put(end - k + 1 + j, j);
            newL = end - k + 1;
            newR = end;
        } else { // T < S
            for (int q = S - 1; q >= T; --q) {
                ChangePositionValueNoUndo(q + k, pl.Pattern[static_cast<size_t>(q)]);
                pl.Color[static_cast<size_t>(q + k)] = pl.Color[static_cast<size_t>(q)];
            }
            for (int j = 0; j < k; ++j)
                put(T + j, j);
            newL = T;
            newR = T + k - 1;
        }
    } else {
        // Copy or duplicate: the block goes after T (T > R), to the end (T >= L) or before T.
        const int at = T > R ? (T < L ? T + 1 : L) : T;
        if (L + k > MaxPositions)
            return; // the list would overflow: refused
        int M = 0;
        if (shift) {
            for (int v : pl.Pattern)
                M = std::max(M, v);
            if (M + k > MaxPattern)
                return; // not enough free pattern numbers: refused
        }
        // Duplicates copy their patterns first, each copy its own step; the
        // drag's step then takes the list back.
        if (shift) {
            for (int j = 0; j < k; ++j) {
                const int source = pats[static_cast<size_t>(j)], dst = M + 1 + j;
                const TPattern* src = Module->pattern(source);
                Module->ensurePattern(dst).Length = src ? src->Length : DefaultPatternLength;
                // The tracks manager's copies, channel by channel with envelope and
                // noise: each one an undo step of its own.
                for (int ch = 0; ch < 3; ++ch)
                    edit_.TracksOp(source, { 0, ch }, TrackOp::Copy, dst, { 0, ch }, MaxPatternLength, true,
                        true, nullptr);
                pats[static_cast<size_t>(j)] = dst;
            }
        }
        wasLocked = record();
        // The list grows by k first (pattern 0) so that the shifted tail has room.
        for (int j = 0; j < k; ++j) {
            pl.Pattern[static_cast<size_t>(L + j)] = 0;
            pl.Color[static_cast<size_t>(L + j)] = 0;
        }
        pl.Length = L + k;
        for (int q = L - 1; q >= at; --q) {
            ChangePositionValueNoUndo(q + k, pl.Pattern[static_cast<size_t>(q)]);
            pl.Color[static_cast<size_t>(q + k)] = pl.Color[static_cast<size_t>(q)];
        }
        for (int j = 0; j < k; ++j)
            put(at + j, j);
        newL = at;
        newR = at + k - 1;
        if (shift)
            CheckTracksAfterSizeChanged(tracks()->patternLength());
    }
    setUndoLocked(wasLocked);
    grid_->setSelection(newL, newR);
    LastPositionSelection() = { newL, 0, newR, 0 };
    CalcTotLen();
    grid_->viewport()->update();
}

// ---- Time display -----------------------------------------------------------

void TMDIChild::CalcTotLen()
{
    if (!Module)
        return;
    TotalTicks = SongLength(*Module);
    ShowAllTots();
}

void TMDIChild::ShowAllTots()
{
    TotalTimeLabel->setText(QString::fromStdString(FormatTime(TotalTicks, editorGlobals().interruptFreq)));
    TotalTicksLabel->setText(QString::number(TotalTicks) + ")");
}

void TMDIChild::CalculatePos0()
{
    if (!Module)
        return;
    const TicksAndSpeed t = TicksBeforePosition(*Module, PositionNumber);
    PosTicks = t.ticks;
    PosSpeed = t.speed;
    LineTicks = 0;
    CurrentTimeLabel->setText(QString::fromStdString(FormatTime(PosTicks, editorGlobals().interruptFreq)));
    CurrentTickLabel->setText("(" + QString::number(PosTicks));
    SinchronizeModules();
}

void TMDIChild::CalculatePos(int line)
{
    if (!Module || PositionNumber >= Module->Positions.Length
        || Module->Positions.Pattern[static_cast<size_t>(PositionNumber)] != PatternNumber)
        return;
    LineTicks = TicksInPosition(*Module, PositionNumber, PosSpeed, std::max(0, line)).ticks;
    const int now = PosTicks + LineTicks;
    CurrentTimeLabel->setText(QString::fromStdString(FormatTime(now, editorGlobals().interruptFreq)));
    CurrentTickLabel->setText("(" + QString::number(now));
    SinchronizeModules();
}

void TMDIChild::ShowStat()
{
    if (!Module || Module->Positions.Length == 0 || grid_->selLeft() >= Module->Positions.Length
        || Module->Positions.Pattern[static_cast<size_t>(grid_->selLeft())] != PatternNumber)
        return;
    CalculatePos(tracks_->cursorLine());
}

void TMDIChild::ReCalcTimes()
{
    const int f = editorGlobals().interruptFreq;
    TotalTimeLabel->setText(QString::fromStdString(FormatTime(TotalTicks, f)));
    CurrentTimeLabel->setText(QString::fromStdString(FormatTime(PosTicks + LineTicks, f)));
}

void TMDIChild::GoToTime(int ticks)
{
    if (!Module)
        return;
    const PositionAndLine pl = PositionAtTicks(*Module, ticks);
    if (pl.position < 0)
        return;
    RedrawPlWindow(pl.position, Module->Positions.Pattern[static_cast<size_t>(pl.position)], pl.line);
}

void TMDIChild::SinchronizeModules()
{
    if (Synchronizing || (host_ && host_->isPlayingSongOrPattern()))
        return;
    if (TSPartner && TSPartner != this) {
        TSPartner->Synchronizing = true;
        TSPartner->GoToTime(PosTicks + LineTicks);
        TSPartner->Synchronizing = false;
    }
}

void TMDIChild::RedrawPlWindow(int position, int pattern, int line)
{
    if (!Module)
        return;
    if (position < MaxPositions && position < Module->Positions.Length && grid_->selLeft() != position) {
        const bool sync = Synchronizing;
        Synchronizing = true;
        SelectPosition2(position);
        Synchronizing = sync;
    }
    if (PatternNumber == pattern && tracks_->CentreLine == line)
        return;
    if (pattern < 0 || pattern > MaxPattern)
        return;
    {
        const QSignalBlocker b(UpDown1);
        UpDown1->setValue(pattern);
    }
    PatternNumber = pattern;
    tracks_->ShownPattern = Module->pattern(pattern);
    {
        const QSignalBlocker b(UpDown5);
        UpDown5->setValue(tracks_->patternLength());
    }
    if (AutoHL->isChecked())
        CalcHLStep(); // the highlight follows each played pattern's length
    tracks_->CentreLine = std::clamp(line, 0, tracks_->patternLength() - 1);
    tracks_->CursorRow = tracks_->CentreRow;
    tracks_->collapseSelection();
    const bool sync = Synchronizing;
    Synchronizing = true;
    CalculatePos(line);
    Synchronizing = sync;
    tracks_->update();
}

// ---- Showing a module -------------------------------------------------------

void TMDIChild::showModule()
{
    if (!Module)
        return;
    const bool locked = undoLocked();
    setUndoLocked(true);
    {
        const QSignalBlocker b1(UpDown3), b2(UpDown4), b3(Edit3), b4(Edit4);
        UpDown3->setValue(Module->Speed);
        UpDown4->setValue(Module->NoteTable);
        Edit3->setText(fromCp1252(Module->Title));
        Edit4->setText(fromCp1252(Module->Author));
    }
    UpdateSpeedBPM();
    if (auto* b = ZkmFeaturesGrp->button(
            (Module->FeaturesLevel == 0 || Module->FeaturesLevel == 2 ? Module->FeaturesLevel : 1)))
        b->setChecked(true);
    SaveHead->button(Module->ZelvikTrackerII ? 0 : 1)->setChecked(true);
    for (int c = 0; c < 3; ++c) {
        const TChannelState& s = Module->ChannelState[c];
        const bool on[3] = { s.ToneToggle, s.NoiseToggle, s.EnvelopeToggle };
        for (int k = 0; k < 3; ++k) {
            const QSignalBlocker b(ToggleButtons[c][k]);
            ToggleButtons[c][k]->setChecked(on[k]);
        }
    }
    PositionNumber = 0;
    grid_->setSelection(0, 0);
    const int first = Module->Positions.Length > 0 ? Module->Positions.Pattern[0] : 0;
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
    setWindowTitle(QString("%1: %2 (%3)").arg(WindowId).arg(fi.fileName(), folder));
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
        Module = std::move(second);
        if (QFileInfo(file).suffix().toLower() == "pt3")
            SaveAsText = false;
    } else {
        LoadContext ctx;
        const EditorGlobals& g = editorGlobals();
        ctx.options.defaults = ModuleDefaults { g.moduleFeaturesLevel(), g.zelvikHeader };
        ctx.options.detectFeaturesLevel = g.detectFeaturesLevel;
        ctx.options.detectModuleHeader = g.detectModuleHeader;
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
        Module = std::move(r->module);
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
    const bool ok = host_ && host_->SavePT3(this, name, SaveAsText);
    saveFailed_ = !ok;
    return ok;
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
    for (;;) {
        name = QFileDialog::getSaveFileName(
            window(), QString(), proposal, zk2 + ";;" + pt3, &filter, QFileDialog::DontConfirmOverwrite);
        if (name.isEmpty())
            return false;
        const bool text = filter == zk2;
        const QFileInfo fi(name);
        const QString ext = text ? "zk2" : "pt3";
        if (fi.suffix() != ext) // the chosen format's extension exactly, also over "X.ZK2"
            name = fi.path() + "/" + (fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName()) + "."
                + ext;
        if (!host_ || host_->AllowSave(name))
            break;
        proposal = name;
    }
    SetFileName(name);
    const bool ok = host_ && host_->SavePT3(this, name, filter == zk2);
    saveFailed_ = !ok;
    return ok;
}

QString TMDIChild::BackupFileName(const QString& file, bool asText)
{
    const QFileInfo fi(file);
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return fi.path() + "/" + base + (asText ? ".zk2.bak" : ".pt3.bak");
}

QString TMDIChild::SaveModuleBackup(QString* written)
{
    if (written)
        written->clear();
    if (FileName.isEmpty() || !Module)
        return {};
    const TModule* partner
        = TSPartner && TSPartner != this && TSPartner->Module ? TSPartner->Module.get() : nullptr;
    bool asText = SaveAsText;
    QString name = BackupFileName(FileName, asText);
    Status r
        = SaveModuleFile(name.toStdString(), *Module, partner, asText ? SaveFormat::Text : SaveFormat::PT3);
    if (!r.ok() && !asText && r.message() == PT3SizeLimitMessage) {
        // Too large for PT3: the text format holds it, so the work is kept
        // without a compile message at every tick.
        asText = true;
        name = BackupFileName(FileName, true);
        r = SaveModuleFile(name.toStdString(), *Module, partner, SaveFormat::Text);
    }
    if (!r.ok())
        return QString::fromStdString(r.message());
    if (written)
        *written = name;
    return {};
}

// ---- Turbo Sound pairing ----------------------------------------------------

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
    TSBut->setProperty("fullText", text);
    TSBut->setText(PrepareTSString(TSBut, text));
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

} // namespace zk
