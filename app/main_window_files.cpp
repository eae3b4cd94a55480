// Main window: documents, recent files, the window list, saving and layout.
#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <new>

#include "app/main_window.h"
#include "app/playback_link.h"
#include "app/window_geometry.h"
#include "dialogs/import_notes.h"
#include "dialogs/select_ts.h"
#include "dialogs/toggle_samples.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/position_list.h"
#include "editor/tracks_view.h"
#include "formats/file_io.h"
#include "formats/format_table.h"
#include "formats/module_loader.h"

namespace zk {

namespace {

// A window out of its maximized state, at the size its module window asks.
void showAtItsOwnSize(QMdiSubWindow* s)
{
    if (s->isMaximized())
        s->showNormal();
    if (auto* c = qobject_cast<TMDIChild*>(s->widget()))
        c->AutoResizeForm();
    s->adjustSize();
}

} // namespace

TMDIChild* TMainForm::CreateModuleWindow(const QString& file)
{
    const int before = GetChildsCount();
    const QString captionBefore = windowTitle();
    const QPointer<QMdiSubWindow> activeBefore = mdi_->activeSubWindow();
    // The same file may be open twice, each copy saved on its own: say so.
    const TMDIChild* openBefore = nullptr;
    for (const TMDIChild* c : children())
        if (!openBefore && !file.isEmpty() && !c->fileName().isEmpty()
            && IsSameFile(c->fileName().toStdString(), file.toStdString()))
            openBefore = c;
    std::unique_ptr<TModule> second;
    TMDIChild* first = nullptr;
    TMDIChild* last = nullptr;
    bool ok = true;
    for (int pass = 0; pass < 2; ++pass) {
        ++LastChildId;
        auto* child = new TMDIChild(this, LastChildId);
        // A close box only; the style draws it only beside a system menu.
        QMdiSubWindow* sub = mdi_->addSubWindow(child,
            Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                | Qt::CustomizeWindowHint);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A document in the system menu's place, and no menu behind it: its
        // Move, Size and Ctrl+F4 Close would compete with the tracker's commands.
        sub->setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
        sub->setSystemMenu(nullptr);
        child->attachToSubWindow(sub);
        sub->setWindowTitle(child->windowTitle());
        connect(child, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
        connect(child, &TMDIChild::modifiedChanged, this, &TMainForm::updateActions);
        connect(child->tracks(), &TTracks::helpChanged, this,
            [this](const QString& help) { statusBar()->showMessage(QString(help).replace('\r', ' ')); });
        // The pattern editor's context menu: the main window's editing commands.
        child->tracks()->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const char* n :
            { "Undo", "Redo", "EditCopy1", "EditCut1", "EditPaste1", "Merge1", "TransposeUp1",
                "TransposeDown1", "TransposeUp12", "TransposeDown12", "ExpandTwice1", "Compresspattern1" })
            child->tracks()->addAction(action(n));
        attachPositionMenu(child);
        SetNewChildPosition(sub);
        AddWindowListItem(child);
        sub->show();
        if (!file.isEmpty() && QFileInfo::exists(file)) {
            ok = child->LoadTrackerModule(file, second);
            if (!ok) {
                sub->close();
                // A failed load changes nothing: the same window stays active.
                if (activeBefore)
                    mdi_->setActiveSubWindow(activeBefore);
                setMainCaption(captionBefore);
                break;
            }
            setMainCaption(child->caption() + " - Zelvik Tracker II");
        }
        if (!first)
            first = child;
        last = child;
        if (!second)
            break;
    }
    if (!ok)
        return nullptr;
    if (first && last && first != last) {
        first->pairWith(last);
        if (GetChildsCount() == 2)
            mdi_->tileSubWindows();
    }
    SetChildsPosition(before);
    if (file.isEmpty() && first && !isPlayingSong(nullptr)) {
        first->startWithOnePosition();
    }
    // The window created last is the active one, as after any creation; for a
    // Turbo Sound file that is the second chip's.
    if (last) {
        mdi_->setActiveSubWindow(last->subWindow());
        setMainCaption(last->caption() + " - Zelvik Tracker II");
    }
    if (openBefore) {
        // After the new window's own help texts, which its focus brings.
        const QString text = openTwiceText(file, openBefore->windowId());
        QTimer::singleShot(0, this, [this, text] { statusBar()->showMessage(text); });
    }
    updateActions();
    return first;
}

QString openTwiceText(const QString& file, int windowId)
{
    return QString("\"%1\" is open in window %2 as well; this copy is saved on its own.")
        .arg(QFileInfo(file).fileName())
        .arg(windowId);
}

void TMainForm::FileNew1Execute()
{
    // Both flags stay up, and painting stays off, until the new window is in its final place.
    // ChildsWinStateControl puts back the lock value it found, so the layout done on the way does
    // not drop the lock early.
    layoutLock = opening = true;
    mdi_->setUpdatesEnabled(false);
    CreateModuleWindow();
    mdi_->setUpdatesEnabled(true);
    layoutLock = opening = false;
}

QString TMainForm::openFilter()
{
    // "All supported files" first, then one entry per binary format; a name
    // without its own parenthesis gets the extension's letters.
    size_t count = 0;
    const FormatEntry* table = formatTable(count);
    QStringList all, entries;
    for (size_t i = 0; i < count; ++i) {
        const FormatEntry& f = table[i];
        const QString name = QString::fromUtf8(f.name.data(), static_cast<qsizetype>(f.name.size()));
        QStringList globs;
        for (const QString& ext :
            QString::fromLatin1(f.extensions.data(), static_cast<qsizetype>(f.extensions.size())).split(' '))
            globs << "*" + ext;
        all << globs;
        if (f.code == FormatText)
            continue;
        const QString letters = name.endsWith(')') ? QString() : " (" + globs.front().mid(2).toUpper() + ")";
        entries << name + letters + " (" + globs.join(' ') + ")";
    }
    return "All supported files (" + all.join(' ') + ");;" + entries.join(";;");
}

void TMainForm::FileOpen1Execute()
{
    QString dir = lastOpenFolder_;
    const QString last = QString::fromStdString(settings.Recent[0]);
    if (!last.isEmpty() && QFileInfo(last).dir().exists())
        dir = QFileInfo(last).absolutePath();
    const QStringList files = QFileDialog::getOpenFileNames(this, "Open module(s):", dir, openFilter());
    if (files.isEmpty())
        return;
    lastOpenFolder_ = QFileInfo(files.first()).absolutePath();
    openFiles(files);
}

void TMainForm::openFiles(const QStringList& files)
{
    layoutLock = opening = true;
    mdi_->setUpdatesEnabled(false);
    // Backwards, so the first file is created last and ends up active. At most 17 are opened: with
    // 20 chosen, i starts at min(19, 16) = 16 and the last three are left out. An empty list
    // starts at -1 and opens nothing.
    for (int i = std::min<int>(static_cast<int>(files.size()) - 1, 16); i >= 0; --i)
        CreateModuleWindow(files[i]);
    mdi_->setUpdatesEnabled(true);
    layoutLock = opening = false;
}

void TMainForm::OpenRecent(int i)
{
    if (i < 0 || i > 5 || settings.Recent[static_cast<size_t>(i)].empty())
        return;
    const QString f = QString::fromStdString(settings.Recent[static_cast<size_t>(i)]);
    if (!QFileInfo::exists(f))
        return;
    lastOpenFolder_ = QFileInfo(f).absolutePath();
    CreateModuleWindow(f);
}

void TMainForm::AddFileName(const QString& file)
{
    auto& recent = settings.Recent;
    const QString up = file.toUpper();
    auto same = [&](size_t i) { return QString::fromStdString(recent[i]).toUpper() == up; };
    for (size_t i = 0; i <= 4; ++i) {
        if (same(i)) {
            for (size_t j = i; j < 5; ++j)
                recent[j] = recent[j + 1];
            recent[5].clear();
            break;
        }
    }
    // The list keeps one entry per file: a match at the last place is dropped too.
    if (same(5))
        recent[5].clear();
    for (size_t j = 5; j >= 1; --j)
        recent[j] = recent[j - 1];
    recent[0] = file.toStdString();
    updateRecentItems();
}

void TMainForm::updateRecentItems()
{
    for (int i = 0; i < 6; ++i) {
        QAction* a = recentItems_[static_cast<size_t>(i)];
        const QString f = QString::fromStdString(settings.Recent[static_cast<size_t>(i)]);
        // The number is the item's mnemonic; a '&' in a path is shown, not taken for one.
        a->setText(QString("&%1 %2").arg(i + 1).arg(QString(f).replace('&', "&&")));
        a->setVisible(!f.isEmpty());
    }
    if (recentSeparator_)
        recentSeparator_->setVisible(recentItems_[0]->isVisible());
}

bool TMainForm::AllowSave(const QString& file)
{
    if (!QFileInfo::exists(file))
        return true;
    return QMessageBox::question(this, "Zelvik Tracker II", "File '" + file + "' exists. Overwrite?",
               QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

bool TMainForm::AllowExport(const QString& file)
{
    const QString target = QFileInfo(file).canonicalFilePath(); // links followed; empty when absent
    if (!target.isEmpty())
        for (TMDIChild* c : children())
            if (!c->fileName().isEmpty() && QFileInfo(c->fileName()).canonicalFilePath() == target) {
                QMessageBox::warning(this, "Zelvik Tracker II",
                    QString("\"%1\" is the module open in window %2; choose another file.")
                        .arg(QFileInfo(file).fileName())
                        .arg(c->windowId()));
                return false;
            }
    return AllowSave(file);
}

bool TMainForm::SavePT3(TMDIChild* w, const QString& file, bool asText)
{
    if (!w)
        return false;
    const TModule* partner = w->partner() && w->partner() != w ? &w->partner()->module() : nullptr;
    Status r;
    try {
        r = SaveModuleFile(
            file.toStdString(), w->module(), partner, asText ? SaveFormat::Text : SaveFormat::PT3);
    } catch (const std::bad_alloc&) {
        // Nothing is written before the whole file is in memory: the old file stays.
        r = Status::Failure(
            "Not enough memory to save \"" + file.toStdString() + "\"; the file was left as it was");
    }
    if (!r.ok()) {
        // The size-limit message is captioned with the file name, a file error with the program's.
        const QString caption = r.message() == PT3SizeLimitMessage ? file : QString("Zelvik Tracker II");
        QMessageBox::warning(this, caption, QString::fromStdString(r.message()));
        return false;
    }
    w->savedAs(file, asText);
    AddFileName(file);
    updateActions();
    return true;
}

// Opens the arguments last to first, so the first one named is created last and becomes active.
// Relative names are resolved against the current directory.
void TMainForm::CheckCommandLine(const QStringList& args)
{
    for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i)
        CreateModuleWindow(QFileInfo(args[i]).absoluteFilePath());
}

void TMainForm::RedrawChilds()
{
    for (TMDIChild* c : children())
        c->redrawAll();
    // Lowered only after every window has redrawn, so all of them still see what applySettings
    // changed.
    editorGlobals().fontsChanged = false;
    editorGlobals().linesChanged = false;
}

// ---- Window list ------------------------------------------------------------

void TMainForm::AddWindowListItem(TMDIChild* w)
{
    windowList_.push_back(w);
    if (tsSelect_)
        tsSelect_->addEntry(w->caption());
    if (playback_)
        playback_->setWindowCount(static_cast<int>(windowList_.size()));
}

void TMainForm::DeleteWindowListItem(TMDIChild* w)
{
    if (tsSelect_)
        if (const int i = windowListIndex(w); i > 0)
            tsSelect_->removeEntry(i);
    windowList_.erase(std::remove(windowList_.begin(), windowList_.end(), w), windowList_.end());
    w->forgetPartner();
    for (TMDIChild* c : windowList_) {
        if (c->partner() == w) {
            c->forgetPartner();
            c->setPartnerButtonText(windowListText(0));
        }
    }
}

// Gives the window's place counted from 1, and 0 if it is not listed. Since 0 also means no
// partner, callers test for i > 0 before touching a dialog entry. windowListWindow is the reverse
// and returns null outside the range.
int TMainForm::windowListIndex(TMDIChild* w) const
{
    for (size_t i = 0; i < windowList_.size(); ++i)
        if (windowList_[i] == w)
            return static_cast<int>(i) + 1;
    return 0;
}

TMDIChild* TMainForm::windowListWindow(int index) const
{
    if (index < 1 || index > static_cast<int>(windowList_.size()))
        return nullptr;
    return windowList_[static_cast<size_t>(index - 1)];
}

QString TMainForm::windowListText(int index) const
{
    if (index == 0)
        return NoPartnerText;
    TMDIChild* w = windowListWindow(index);
    return w ? w->caption() : QString();
}

void TMainForm::windowCaptionChanged(TMDIChild* w)
{
    if (tsSelect_)
        if (const int i = windowListIndex(w); i > 0)
            tsSelect_->setEntryText(i, w->caption());
    if (TMDIChild* a = activeChild(); a == w)
        setMainCaption(w->caption() + " - Zelvik Tracker II");
}

void TMainForm::setMainCaption(const QString& caption)
{
    // Stored before the title is set: setWindowTitle calls changeEvent at once, which would
    // otherwise see a mismatch and put the old caption back.
    mainCaption_ = caption;
    setWindowTitle(caption);
}

void TMainForm::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowTitleChange && !mainCaption_.isEmpty() && windowTitle() != mainCaption_)
        setWindowTitle(mainCaption_);
    // A restore puts back the last normal place, which may have been off the
    // screen or larger than it; the window manager is done with it only later.
    if (e->type() == QEvent::WindowStateChange
        && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        placeCheck_->start();
}

int TMainForm::selectTurboSoundEntry(TMDIChild*, int preselected)
{
    createDialogs();
    return tsSelect_->chooseEntry(preselected);
}

// Takes a closing window out of everything that refers to it. Playback stops first, while the
// window is still listed, and the count for the playback link is taken after the removal.
void TMainForm::childClosing(TMDIChild* w)
{
    if (playing_[0] == w || playing_[1] == w)
        StopPlayback();
    DeleteWindowListItem(w);
    backupErrors_.erase(w);
    if (playback_) {
        playback_->forget(w);
        playback_->setWindowCount(static_cast<int>(windowList_.size()));
    }
    // A window whose file failed to load leaves the layout as it was.
    const bool relayout = !w->loadFailed();
    // Runs once control is back in the event loop, past the close now in progress. The window may
    // be gone by then, so `relayout` is worked out beforehand and captured by value.
    QTimer::singleShot(0, this, [this, relayout] {
        if (relayout) {
            layoutLock = opening = true;
            SetChildsPosition(GetChildsCount());
            layoutLock = opening = false;
        }
        // The caption is the active window's (a maximised sub-window puts back
        // the frame's earlier title as it goes), or the bare name.
        TMDIChild* a = activeChild();
        setMainCaption(
            a && !a->isClosing() ? a->caption() + " - Zelvik Tracker II" : QString("Zelvik Tracker II"));
        updateActions();
    });
}

void TMainForm::showImportNotes(const QString& file, const QStringList& notes)
{
    if (!importNotes_)
        importNotes_ = new ImportNotesDialog(this);
    importNotes_->addNotes(file, notes);
}

void TMainForm::childActivated(TMDIChild* w)
{
    if (w->isClosing())
        return;
    setMainCaption(w->caption() + " - Zelvik Tracker II");
    if (toggleSamples_)
        toggleSamples_->showModule(&w->module());
    w->SetToolsPattern();
    w->focusTracks();
}

// ---- Layout -----------------------------------------------------------------

void TMainForm::SetNewChildPosition(QMdiSubWindow* s)
{
    if (GetChildsCount() == 1) {
        s->move(0, 0);
    } else {
        // Keeps the x the MDI area chose and only moves the window to the top; SetChildsPosition
        // settles the final place.
        s->move(s->x(), 0);
    }
}

void TMainForm::SetChildsPosition(int previousCount)
{
    const auto list = mdi_->subWindowList(QMdiArea::CreationOrder);
    if (previousCount == 0 && list.size() == 1) {
        ChildsWinStateControl();
        return;
    }
    // Several windows stand side by side, in their creation order.
    int left = 0;
    for (QMdiSubWindow* s : list) {
        showAtItsOwnSize(s);
        s->move(left, 0);
        left += s->width();
    }
    ChildsWinStateControl();
    fitWindowsIntoFrame();
}

void TMainForm::fitWindowsIntoFrame()
{
    const auto list = mdi_->subWindowList(QMdiArea::CreationOrder);
    // A single window is maximised, so there is nothing to fit; this also keeps n - 1 below from
    // being zero.
    if (list.size() < 2)
        return;
    // The room once the windows fit, without the scroll bars they may need now.
    const QRect area(QPoint(0, 0), mdi_->maximumViewportSize());
    int right = 0, bottom = 0, least = 0;
    for (QMdiSubWindow* s : list) {
        // QRect::right() is the last pixel inside, x + width - 1, hence the + 1.
        right = std::max(right, s->geometry().right() + 1);
        bottom = std::max(bottom, s->geometry().bottom() + 1);
        // The narrowest this window may get: the track view's minimum plus whatever surrounds the
        // view. With a minimum of 300, a view of 360 and a window of 400, that is 300 + 40 = 340.
        if (auto* c = qobject_cast<TMDIChild*>(s->widget()))
            least = std::max(least, c->tracks()->minimumWidth() + s->width() - c->tracks()->width());
    }
    if (right <= area.width() && bottom <= area.height())
        return; // they fit as they stand
    // Side by side in equal columns, the full height, when each column still
    // shows whole pattern lines (the header wraps).
    const int n = static_cast<int>(list.size());
    const int w = area.width() / n;
    if (w >= least) {
        for (int i = 0; i < n; ++i)
            list[i]->setGeometry(i * w, 0, w, area.height());
        return;
    }
    // Too narrow for columns: the windows overlap from the left, each at its
    // own width and all inside the frame, so the one in front (the active
    // one) is whole and no window hides past a scroll bar. Wider than the
    // frame itself, they stay as they are and the area scrolls.
    int widest = 0;
    for (QMdiSubWindow* s : list)
        widest = std::max(widest, s->width());
    if (widest > area.width())
        return;
    // The last window starts at or before area - widest, so none passes the right edge. For an
    // area of 1000, a widest window of 400 and four windows, the step is 600 / 3 = 200 and they
    // start at 0, 200, 400 and 600.
    const int step = (area.width() - widest) / (n - 1);
    for (int i = 0; i < n; ++i)
        list[i]->setGeometry(i * step, 0, list[i]->width(), area.height());
}

void TMainForm::ChildsWinStateControl()
{
    const auto list = mdi_->subWindowList();
    if (list.isEmpty())
        return;
    const bool wasLocked = layoutLock;
    layoutLock = true;
    if (list.size() == 1) {
        if (auto* c = qobject_cast<TMDIChild*>(list.front()->widget()))
            c->AutoResizeForm();
        list.front()->showMaximized();
    } else {
        for (QMdiSubWindow* s : list)
            showAtItsOwnSize(s);
    }
    AutoSizeForChilds();
    layoutLock = wasLocked;
}

void TMainForm::AutoSizeForChilds()
{
    const auto list = mdi_->subWindowList();
    if (list.isEmpty() || isMaximized() || isFullScreen())
        return;
    QSize content;
    if (list.size() == 1) {
        // One window: the frame fits itself around it.
        QWidget* w = list.front()->widget();
        content = w ? w->sizeHint() : QSize();
    } else {
        int right = 0, bottom = 0;
        for (QMdiSubWindow* s : list) {
            right = std::max(right, s->geometry().right() + 1);
            bottom = std::max(bottom, s->geometry().bottom() + 1);
        }
        content = QSize(right + 6, bottom + 6);
    }
    const QSize chrome = size() - mdi_->viewport()->size();
    resize((content + chrome).expandedTo(QSize(minimumWidth(), 200)));
    keepFrameOnScreen();
}

void TMainForm::keepFrameOnScreen()
{
    if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    const QScreen* sc = screen();
    if (!sc)
        return;
    const QRect client = geometry();
    frameMargins_ = frameMarginsOf(frameGeometry(), client);
    // Until the window manager's borders show, look again a few times.
    if (frameMargins_.isNull() && placeLooks_ > 0) {
        --placeLooks_;
        placeCheck_->start();
    }
    const QRect fitted
        = fitFrameInto(client, frameMargins_, sc->availableGeometry(), QSize(minimumWidth(), 200));
    if (fitted != client)
        setGeometry(fitted);
}

bool TMainForm::frameCheckPending() const
{
    return placeCheck_->isActive();
}

void TMainForm::checkFrameNow()
{
    // Without borders the check looks again a few times: each look now.
    for (int looks = 0; looks <= PlaceLooks && placeCheck_->isActive(); ++looks) {
        placeCheck_->stop();
        keepFrameOnScreen();
    }
}

TMainForm* createMainForm(const QStringList& files)
{
    auto* form = new TMainForm;
    // The dialogs come first because AddWindowListItem skips the partner dialog while it does not
    // exist. The form is shown before the files are opened, so the layout measures a real
    // viewport.
    form->createDialogs();
    form->show();
    form->CheckCommandLine(files);
    form->OfferEmergencyBackups();
    return form;
}

} // namespace zk
