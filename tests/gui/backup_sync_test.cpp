// Timed backups of modified modules, and the notice file through which two
// instances sharing one settings folder reload each other's settings (both
// main windows live in this process; the timers' handlers are called in turn).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "app/application.h"
#include "editor/child_window.h"
#include "formats/file_io.h"
#include "formats/load_context.h"
#include "formats/module_loader.h"
#include "gui_support.h"
#include "tests/formats/sized_module.h"

namespace zk {
namespace {

using test::Frame;

// Closes every message box that comes up while it lives and counts them.
struct BoxCounter {
    int count = 0;
    QStringList texts;
    QTimer timer;
    // A message box runs its own event loop inside the call under test, so only a timer firing in
    // that loop can close it. Without one, a test that meets a box would hang.
    BoxCounter()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The cast passes over modal windows of other kinds. The text is taken before done()
            // ends the box, while the box is sure to exist.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++count;
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start();
    }
};

// The loader is given asName instead of the real file name, so a test decides which name the bytes
// are read under. A read failure is recorded here and returned as a status, which the caller's
// ASSERT then stops on.
LoadResult loadBackup(const QString& file, const char* asName)
{
    const Result<std::string> r = ReadWholeFile(file.toStdString());
    EXPECT_TRUE(r.ok()) << r.message();
    if (!r.ok())
        return r.status();
    LoadContext ctx;
    return LoadModuleBytes(std::span(reinterpret_cast<const uint8_t*>(r->data()), r->size()), asName, ctx);
}

// The title goes into the module before the save, so the file on disk holds it. Tests that need an
// unsaved change edit the module afterwards and set the modified flag themselves.
TMDIChild* savedWindow(Frame& f, const QString& name, bool asText, const std::string& title)
{
    TMDIChild* w = f.form->CreateModuleWindow();
    test::fixture(w).Title = title;
    w->SetFileName(f.path(name)); // as SaveModule does before the save
    EXPECT_TRUE(f.form->SavePT3(w, f.path(name), asText));
    return w;
}

TEST(Backups, ModifiedNamedWindowsAreBackedUpInTheirFormatAndStayModified)
{
    Frame f;
    TMDIChild* text = savedWindow(f, "song.zk2", true, "Text song");
    TMDIChild* pt3 = savedWindow(f, "tune.pt3", false, "Binary tune");
    TMDIChild* clean = savedWindow(f, "clean.zk2", true, "Clean");
    TMDIChild* unnamed = f.form->CreateModuleWindow();
    unnamed->setModified(true);
    test::fixture(text).Title = "Text song, changed";
    text->setModified(true);
    pt3->setModified(true);
    // Copied before the backups run, so that the comparison below would show a backup that had
    // entered the recent files list.
    const auto recent = f.form->settings.Recent;

    f.form->SaveBackups();

    const LoadResult a = loadBackup(f.path("song.zk2.bak"), "song.zk2");
    ASSERT_TRUE(a.ok()) << a.message();
    EXPECT_EQ(a->module->Title, "Text song, changed");
    const LoadResult b = loadBackup(f.path("tune.pt3.bak"), "tune.pt3");
    ASSERT_TRUE(b.ok()) << b.message();
    EXPECT_EQ(b->format, FormatPT3);
    EXPECT_FALSE(QFileInfo::exists(f.path("clean.zk2.bak"))) << "an unchanged module gets no backup";
    // The PT3 window's backup must not turn up under a text name as well.
    EXPECT_FALSE(QFileInfo::exists(f.path("tune.zk2.bak")));
    for (TMDIChild* w : { text, pt3, unnamed })
        EXPECT_TRUE(w->isModified()) << w->caption().toStdString();
    EXPECT_FALSE(clean->isModified());
    EXPECT_EQ(text->fileName(), f.path("song.zk2"));
    EXPECT_EQ(pt3->fileName(), f.path("tune.pt3"));
    EXPECT_EQ(f.form->settings.Recent, recent);
    // Counting the files also catches a backup under an unexpected name, such as one written for
    // the unnamed window, which has no name to look for.
    EXPECT_EQ(QDir(f.path("")).entryList({ "*.bak" }, QDir::Files).size(), 2);
}

TEST(Backups, ModulesOfOneStemInOneFolderKeepTheirOwnBackups)
{
    // An imported module saving as text, a PT3 one and one without an
    // extension: each backup keeps its module's whole name.
    Frame f;
    struct Case {
        const char* file;
        bool asText;
        const char* backup;
    } cases[] = { { "song.stc", true, "song.stc.bak" }, { "song.pt3", false, "song.pt3.bak" },
        { "song", false, "song.bak" }, { "song.zk2", true, "song.zk2.bak" } };
    for (const Case& c : cases) {
        TMDIChild* w = savedWindow(f, c.file, c.asText, c.file);
        // The title differs from the one saved and carries the file name. A backup copied from the
        // saved file, or one module's backup written over another's, would therefore show in the
        // title check.
        test::fixture(w).Title = std::string(c.file) + ", changed";
        w->setModified(true);
    }
    f.form->SaveBackups();
    // If the backup name dropped the extension, the four modules would share song.bak and a single
    // file would remain.
    EXPECT_EQ(QDir(f.path("")).entryList({ "*.bak" }, QDir::Files).size(), 4);
    for (const Case& c : cases) {
        EXPECT_EQ(TMDIChild::BackupFileName(f.path(c.file)), f.path(c.backup));
        // The name follows the format saved, not the module's extension: song.stc was saved as
        // text, so its backup is read as x.zk2.
        const LoadResult r = loadBackup(f.path(c.backup), c.asText ? "x.zk2" : "x.pt3");
        ASSERT_TRUE(r.ok()) << c.backup << ": " << r.message();
        EXPECT_EQ(r->module->Title, std::string(c.file) + ", changed") << c.backup;
    }
}

TEST(Backups, ATurboSoundPairIsWrittenTogether)
{
    Frame f;
    TMDIChild* a = savedWindow(f, "pair.zk2", true, "First");
    TMDIChild* b = f.form->CreateModuleWindow();
    test::fixture(b).Title = "Second";
    a->pairWith(b);
    // Only the first window went through a save, so the partner is given the shared file name by
    // hand. Both are then marked modified, and one backup file has to hold the two modules.
    b->SetFileName(a->fileName());
    a->setModified(true);
    b->setModified(true);
    f.form->SaveBackups();
    const LoadResult r = loadBackup(f.path("pair.zk2.bak"), "pair.zk2");
    ASSERT_TRUE(r.ok()) << r.message();
    ASSERT_NE(r->second, nullptr);
    EXPECT_EQ(r->module->Title, "First");
    EXPECT_EQ(r->second->Title, "Second");
    a->forgetPartner();
    b->forgetPartner();
}

TEST(Backups, AModuleTooLargeForPT3IsBackedUpAsText)
{
    Frame f;
    TMDIChild* w = savedWindow(f, "big.pt3", false, "Big");
    // The module outgrows PT3 only after the window was saved as PT3, so the backup has to change
    // format while the window's own choice stays.
    test::fillTooLargeForPT3(test::fixture(w));
    w->setModified(true);
    BoxCounter boxes;
    f.form->SaveBackups();
    // The second run checks that the fallback to text stays silent when repeated too.
    f.form->SaveBackups();
    EXPECT_EQ(boxes.count, 0) << boxes.texts.join("\n").toStdString();
    const LoadResult r = loadBackup(f.path("big.pt3.bak"), "big.pt3.bak");
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->module->Positions.Length, 85);
    EXPECT_FALSE(w->savesAsText()) << "the window still saves as PT3";
}

TEST(Backups, AFailingBackupShowsOneMessageAndKeepsTheModuleModified)
{
    Frame f;
    ASSERT_TRUE(QDir().mkpath(f.path("gone")));
    TMDIChild* w = f.form->CreateModuleWindow();
    w->SetFileName(f.path("gone/song.zk2"));
    ASSERT_TRUE(f.form->SavePT3(w, f.path("gone/song.zk2"), true));
    // The folder goes after the save, so the window has a valid name but its backup has nowhere to
    // be written.
    ASSERT_TRUE(QDir(f.path("gone")).removeRecursively());
    w->setModified(true);
    BoxCounter boxes;
    f.form->SaveBackups();
    f.form->SaveBackups(); // the same failure again: no second message
    EXPECT_EQ(boxes.count, 1);
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_TRUE(boxes.texts[0].contains("song.zk2.bak")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(w->isModified());
    EXPECT_EQ(w->fileName(), f.path("gone/song.zk2"));

    // Once the folder is back the backup goes through; a later failure is told again.
    ASSERT_TRUE(QDir().mkpath(f.path("gone")));
    f.form->SaveBackups();
    EXPECT_TRUE(QFileInfo::exists(f.path("gone/song.zk2.bak")));
    ASSERT_TRUE(QDir(f.path("gone")).removeRecursively());
    f.form->SaveBackups();
    // The runs go fail, fail, succeed, fail, and the count goes 1, 1, 1, 2. The success in between
    // is what lets the same failure be shown again.
    EXPECT_EQ(boxes.count, 2);
}

TEST(Backups, AWriteFailingPartWayLeavesTheOldBackup)
{
    Frame f;
    TMDIChild* w = savedWindow(f, "keep.zk2", true, "Old");
    w->setModified(true);
    f.form->SaveBackups();
    const Result<std::string> before = ReadWholeFile(f.path("keep.zk2.bak").toStdString());
    ASSERT_TRUE(before.ok());
    // The module has to grow past the 64 KiB limit set below, or the write would succeed and
    // nothing would be tested.
    test::fillTooLargeForPT3(test::fixture(w));
    // The file size limit stops the write part-way, as a full disk would.
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit
    // returns an error that the program can handle.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    BoxCounter boxes;
    f.form->SaveBackups();
    // The limit holds for the whole process, so it is lifted before the checks, which may
    // themselves write output.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(boxes.count, 1);
    EXPECT_TRUE(w->isModified());
    EXPECT_EQ(ReadWholeFile(f.path("keep.zk2.bak").toStdString()).value(), *before);
    // The two files are keep.zk2 and keep.zk2.bak; a leftover temporary file would make three. The
    // settings are in a subfolder and are not counted.
    EXPECT_EQ(QDir(f.path("")).entryList(QDir::Files).size(), 2) << "no temporary file is left";
}

TEST(Backups, TheTimerFollowsTheSettings)
{
    Frame f;
    TMainForm& m = *f.form;
    // Minutes are held to 1 to 30 and turned into milliseconds: 0 gives 1 * 60000 and 99 gives 30
    // * 60000 = 1800000. The -1 is never compared, because the interval is checked only for an
    // active timer.
    const std::tuple<bool, int, bool, int> table[] = { { true, 1, true, 60000 }, { true, 30, true, 1800000 },
        { true, 0, true, 60000 }, { true, 99, true, 1800000 }, { false, 5, false, -1 } };
    for (auto [on, mins, active, interval] : table) {
        m.settings.AutoBackups = on;
        m.settings.AutoBackupsMins = mins;
        m.ChangeBackupTimer();
        EXPECT_EQ(m.backupTimer()->isActive(), active) << mins;
        if (active) {
            EXPECT_EQ(m.backupTimer()->interval(), interval) << mins;
        }
    }
}

// ---- Instance synchronisation -------------------------------------------------

struct TwoInstances {
    // Declared before the second form, which takes its settings path from it. Members are
    // destroyed in reverse order, so the second form goes first.
    Frame f;
    std::unique_ptr<TMainForm> other;
    TwoInstances() { other = std::make_unique<TMainForm>(f.path("cfg/config.ini")); }
    TMainForm& writer() { return *f.form; }
    // A missing notice and an empty one both give an empty string, so tests that must tell them
    // apart check that the file exists.
    QString notice() const
    {
        QFile file(f.form->syncFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST(Synchronisation, TheOtherInstanceReloadsTheWriterDoesNot)
{
    TwoInstances t;
    TMainForm& a = t.writer();
    TMainForm& b = *t.other;
    EXPECT_EQ(a.syncFilePath(), QFileInfo(t.f.path("cfg/sync")).absoluteFilePath());
    EXPECT_NE(a.instanceId(), b.instanceId());
    // The two timers take turns: a check that finds a notice stops the check timer and starts the
    // finish timer, whose handler removes the notice and starts checking again. One notice is thus
    // handled once per instance.
    EXPECT_TRUE(a.syncCheckTimer()->isActive());
    EXPECT_FALSE(a.syncFinishTimer()->isActive());

    a.settings.AutoBackupsMins = 7;
    a.settings.HighlightSpeed = true;
    ASSERT_TRUE(a.SaveOptions().ok());
    EXPECT_EQ(t.notice(), a.instanceId() + "\n");
    a.settings.AutoBackupsMins = 9; // not saved: a reload would bring 7 back

    a.SyncCheckTimerTimer();
    EXPECT_EQ(a.settings.AutoBackupsMins, 9) << "the writer does not reload";
    // The writer changes timers even for its own notice, although it skips the reload.
    EXPECT_FALSE(a.syncCheckTimer()->isActive());
    EXPECT_TRUE(a.syncFinishTimer()->isActive());

    const QRect place = b.geometry();
    b.SyncCheckTimerTimer();
    EXPECT_EQ(b.settings.AutoBackupsMins, 7);
    EXPECT_EQ(b.backupTimer()->interval(), 7 * 60000) << "the backup timer follows the reloaded interval";
    EXPECT_TRUE(b.settings.HighlightSpeed);
    EXPECT_EQ(b.geometry(), place) << "the window keeps its place";
    EXPECT_FALSE(b.syncCheckTimer()->isActive());
    EXPECT_TRUE(b.syncFinishTimer()->isActive());

    a.SyncFinishTimerTimer();
    EXPECT_FALSE(QFileInfo::exists(a.syncFilePath()));
    EXPECT_TRUE(a.syncCheckTimer()->isActive());
    EXPECT_FALSE(a.syncFinishTimer()->isActive());
    b.SyncFinishTimerTimer(); // already gone: no error
    EXPECT_TRUE(b.syncCheckTimer()->isActive());

    // No notice: a check changes nothing.
    b.settings.AutoBackupsMins = 3;
    // The saved settings still say 7, so a reload here would replace the 3.
    b.SyncCheckTimerTimer();
    EXPECT_EQ(b.settings.AutoBackupsMins, 3);
    EXPECT_TRUE(b.syncCheckTimer()->isActive());
}

TEST(Synchronisation, DamagedNoticesAndStartUp)
{
    TwoInstances t;
    TMainForm& b = *t.other;
    t.writer().settings.AutoBackupsMins = 12;
    t.writer().closing = true; // a closing instance leaves no notice
    // The settings are still written while closing; only the notice is left out. The 12 saved here
    // is what the reloads below bring back.
    ASSERT_TRUE(t.writer().SaveOptions().ok());
    EXPECT_FALSE(QFileInfo::exists(b.syncFilePath()));
    for (const char* content : { "garbage\x01\xff\n", "", "\n\n", "12345" }) {
        // Set to a value other than the saved 12, so that each pass shows a reload of its own.
        b.settings.AutoBackupsMins = 2;
        ASSERT_TRUE(WriteFileAtomically(b.syncFilePath().toStdString(), content).ok());
        b.SyncCheckTimerTimer();
        EXPECT_EQ(b.settings.AutoBackupsMins, 12) << "a notice not of this instance reloads: " << content;
        // Besides removing the notice, this ends the round, so that the next pass starts from the
        // checking state.
        b.SyncFinishTimerTimer();
        EXPECT_FALSE(QFileInfo::exists(b.syncFilePath()));
    }
    // A pipe or a device in the notice's place is not waited on: it reloads
    // as any notice not of this instance, and goes with the finish timer.
    for (const char* what : { "pipe", "device" }) {
        b.settings.AutoBackupsMins = 2;
        const QByteArray notice = b.syncFilePath().toLocal8Bit();
        // Opening a pipe for reading normally blocks until a writer comes, and /dev/zero never
        // reaches an end, so a plain open and read would hang the program on either.
        if (std::string(what) == "pipe")
            ASSERT_EQ(::mkfifo(notice.constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/zero", b.syncFilePath()));
        b.SyncCheckTimerTimer();
        EXPECT_EQ(b.settings.AutoBackupsMins, 12) << what;
        b.SyncFinishTimerTimer();
        // exists() follows links, and /dev/zero exists, so a link left behind would be found here.
        EXPECT_FALSE(QFileInfo::exists(b.syncFilePath())) << what;
    }
    // A notice left from before is removed when an instance starts.
    ASSERT_TRUE(WriteFileAtomically(b.syncFilePath().toStdString(), "old\n").ok());
    TMainForm c(t.f.path("cfg/config.ini"));
    EXPECT_FALSE(QFileInfo::exists(b.syncFilePath()));
}

// ---- Emergency backups ---------------------------------------------------------

TEST(EmergencyBackups, AFatalErrorWritesEveryModifiedModuleAndTheNextStartOffersThem)
{
    Frame f;
    TMDIChild* named = savedWindow(f, "song.zk2", true, "Named");
    test::fixture(named).Title = "Named, changed";
    named->setModified(true);
    TMDIChild* unnamed = f.form->CreateModuleWindow();
    test::fixture(unnamed).Title = "Never saved";
    unnamed->setModified(true);
    savedWindow(f, "clean.pt3", false, "Clean");

    std::vector<int> exits;
    // The exit is replaced by a recorder, because the real one would end the test process before
    // anything could be checked.
    TrackerApplication::exitProgram() = [&exits](int code) { exits.push_back(code); };
    QString informative;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            informative = box->informativeText();
            box->done(QMessageBox::No);
        }
    });
    answer.start();
    TrackerApplication::AppException("forced");
    answer.stop();
    // The recorder refers to a local vector, so it must not stay installed after this test
    // returns.
    TrackerApplication::exitProgram() = [](int code) { std::_Exit(code); };

    EXPECT_EQ(exits, std::vector<int> { 1 });
    const QString folder = f.form->emergencyFolder();
    EXPECT_EQ(folder, QFileInfo(f.path("cfg/Emergency")).absoluteFilePath());
    // Two copies are expected from three windows, as the unmodified one has nothing to rescue.
    const QStringList files = QDir(folder).entryList({ "*.zk2" }, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    for (const QString& file : files)
        EXPECT_TRUE(informative.contains(folder + "/" + file)) << informative.toStdString();
    QStringList titles;
    for (const QString& file : files) {
        const LoadResult r = loadBackup(folder + "/" + file, "x.zk2");
        ASSERT_TRUE(r.ok()) << r.message();
        titles << QString::fromStdString(r->module->Title);
    }
    // Sorted because the titles come in the order of the file names, which this test does not fix.
    titles.sort();
    EXPECT_EQ(titles, (QStringList { "Named, changed", "Never saved" }));

    // The next start (over the same settings folder) offers them; the
    // module's copy takes the module's name.
    auto next = std::make_unique<TMainForm>(f.path("cfg/config.ini"));
    QString text;
    // Set up before the call, which blocks on its question until it is answered.
    test::answerNextBox(QMessageBox::Yes, &text);
    next->OfferEmergencyBackups();
    EXPECT_TRUE(text.contains(f.path("song.zk2"))) << text.toStdString();
    EXPECT_TRUE(text.contains("(never saved)")) << text.toStdString();
    ASSERT_EQ(next->GetChildsCount(), 2);
    TMDIChild* back = nullptr;
    for (TMDIChild* w : next->children())
        if (w->fileName() == f.path("song.zk2"))
            back = w;
    ASSERT_NE(back, nullptr);
    // The file on disk still holds the older title, so the restored window has to count as
    // unsaved.
    EXPECT_TRUE(back->isModified());
    EXPECT_EQ(back->module().Title, "Named, changed");

    // Offered once only.
    next->OfferEmergencyBackups();
    // No answer is prepared for the second call, so a question would also leave the test waiting.
    EXPECT_EQ(next->GetChildsCount(), 2);
}

TEST(EmergencyBackups, LaterCrashesAndOtherInstancesWriteNoCopyOverAnother)
{
    // Two instances over one settings folder, each with a window 1 on the
    // same module, end on an error twice: four copies, all offered.
    Frame f;
    TMDIChild* a = savedWindow(f, "song.zk2", true, "A1");
    a->setModified(true);
    TMainForm other(f.path("cfg/config.ini"));
    TMDIChild* b = other.CreateModuleWindow();
    b->SetFileName(f.path("song.zk2"));
    test::fixture(b).Title = "B1";
    b->setModified(true);
    // This is the case under test: with equal window numbers and the same module name, those two
    // alone cannot keep the copies apart.
    ASSERT_EQ(a->windowId(), b->windowId());
    EXPECT_EQ(TMainForm::WriteEmergencyBackups().size(), 2);
    // New titles tell the second round from the first. Had it written over the earlier copies,
    // only A2 and B2 would be found.
    test::fixture(a).Title = "A2";
    test::fixture(b).Title = "B2";
    EXPECT_EQ(TMainForm::WriteEmergencyBackups().size(), 2);

    const QString folder = f.form->emergencyFolder();
    QStringList titles;
    for (const QString& file : QDir(folder).entryList({ "*.zk2" }, QDir::Files)) {
        EXPECT_TRUE(file.startsWith("song-")) << file.toStdString();
        const LoadResult r = loadBackup(folder + "/" + file, "x.zk2");
        ASSERT_TRUE(r.ok()) << r.message();
        titles << QString::fromStdString(r->module->Title);
    }
    titles.sort();
    EXPECT_EQ(titles, (QStringList { "A1", "A2", "B1", "B2" }));

    QString text;
    test::answerNextBox(QMessageBox::No, &text);
    TMainForm next(f.path("cfg/config.ini"));
    next.OfferEmergencyBackups();
    EXPECT_EQ(text.count(f.path("song.zk2") + " (song-"), 4) << text.toStdString();
    // Answering No uses up the index too, so these copies are not offered at a later start.
    EXPECT_TRUE(QDir(folder).entryList({ "index*" }, QDir::Files).isEmpty());
}

TEST(EmergencyBackups, ABackupOlderThanItsModuleIsNotOffered)
{
    Frame f;
    TMDIChild* w = savedWindow(f, "song.zk2", true, "Song");
    w->setModified(true);
    ASSERT_EQ(TMainForm::WriteEmergencyBackups().size(), 1);
    // The module was saved again afterwards.
    QFile module(f.path("song.zk2"));
    ASSERT_TRUE(module.open(QIODevice::ReadWrite));
    // A full minute ahead makes the module clearly newer than its backup, even where file times
    // are coarse.
    ASSERT_TRUE(
        module.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    module.close();
    f.form->OfferEmergencyBackups(); // no question: it would wait for an answer
    EXPECT_EQ(f.form->GetChildsCount(), 1);
    // The index is removed even though nothing was offered, so the outdated copy does not come up
    // again.
    EXPECT_FALSE(QFileInfo::exists(f.form->emergencyFolder() + "/index"));
}

} // namespace
} // namespace zk
