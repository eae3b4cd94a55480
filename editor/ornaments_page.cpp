/*
 * Connects the ornament grid, the number, length and loop boxes, text files, the external
 * generator and MIDI chords to the owner's current ornament. Changes go to the owner's editing
 * layer, and ShowOrnStats then reads the module again to refresh the boxes. A generator run starts
 * in runGenerator, which gives the program a file path; the answer comes back through
 * LoadOrnament, and generatorEnded closes the run however it went. A non-null process_ marks a run
 * in progress.
 */
#include "editor/ornaments_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "core/module_edit.h"
#include "editor/child_window.h"
#include "editor/instrument_files.h"
#include "editor/ornament_editor.h"
#include "editor/test_line.h"
#include "formats/file_io.h"
#include "formats/text_module.h"
#include "formats/text_notation.h"

namespace zk {

QString OrnamentsPage::GeneratorProgram;
int OrnamentsPage::GeneratorTimeLimitMs = 5 * 60 * 1000;

namespace {

// The name the generator protocol has always used for its answer.
const char* const ExchangeName = "ZKIITempOrnament.txt";

const InstrumentPage::Names PageNames {
    .kind = "Ornament",
    .testLine = 0,
    .enterColumn = 14,
    .count = MaxOrnament,
    .maxLength = MaxOrnamentLength,
    .number = { "UpDown9", "Edit11", "Current ornament" },
    .length = { "UpDown11", "Edit13", "" },
    .loop = { "UpDown10", "Edit12", "" },
    .copyTo = { "UpDown13", "Edit15", "" },
};

} // namespace

OrnamentsPage::OrnamentsPage(TMDIChild* owner, QWidget* parent)
    : InstrumentPage(owner, PageNames, parent)
{
    grid_ = new TOrnaments(owner, testLine_, this);
    grid_->setObjectName("Ornaments");
    makeControls();
    // These are copies of the base class's pointers, so they are taken after makeControls().
    UpDown9 = numberBox_;
    UpDown11 = lengthBox_;
    UpDown10 = loopBox_;
    UpDown13 = copyToBox_;
    OrGen = new QPushButton("OrGen", this);
    OrGen->setObjectName("OrGen");
    OrGen->setToolTip("External ornament generator plug-in");
    OrGen->setStatusTip(OrGen->toolTip());
    layOut(grid_, OrGen, false);

    connect(CopyButton, &QPushButton::clicked, this, [this] { CopyOrnament(); });
    connect(OrGen, &QPushButton::clicked, this, [this] { runGenerator(); });
    connect(grid_, &TOrnaments::ornamentShapeChanged, this, [this] { ShowOrnStats(); });
    // The choice goes through the number box, so the box shows it and limits it to its own range.
    connect(testLine_, &TTestLine::ornamentChosen, this, [this](int n) { UpDown9->setValue(n); });
}

int OrnamentsPage::currentNumber() const
{
    return owner_->ornamentNumber();
}

// The signals are cut first, because waitForFinished could otherwise run the finished handler on a
// page being destroyed. The wait comes before the members go, so the process has up to a second to
// end before its exchange folder is removed.
OrnamentsPage::~OrnamentsPage()
{
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

void OrnamentsPage::refreshLook()
{
    testLine_->applyFont();
    grid_->applyFont();
}

// Numbers outside 1..MaxOrnament are ignored. The owner's number must be set before ShowOrnStats,
// which reads it back from there.
void OrnamentsPage::ChangeOrnament(int n, bool resetView)
{
    if (n < 1 || n > MaxOrnament)
        return;
    owner_->setOrnamentNumber(n);
    testLine_->setOrnament(n);
    if (resetView)
        grid_->resetView();
    ShowOrnStats();
}

// A missing ornament is shown with length 1 and loop 0, the same values the grid draws it with.
void OrnamentsPage::ShowOrnStats()
{
    const TModule* m = &owner_->module();
    const int n = owner_->ornamentNumber();
    const TOrnament* o = m ? m->ornament(n) : nullptr;
    showStats(n, o ? o->Length : 1, o ? o->Loop : 0, QChar(DigitText(static_cast<uint8_t>(n))));
}

void OrnamentsPage::ChangeOrnamentLength(int n)
{
    owner_->editor().SetOrnamentLength(owner_->ornamentNumber(), n);
    // Run whatever the edit did, so the box returns to the module's value if the number was not
    // accepted.
    ShowOrnStats();
}

void OrnamentsPage::ChangeOrnamentLoop(int n)
{
    owner_->editor().SetOrnamentLoop(owner_->ornamentNumber(), n);
    ShowOrnStats();
}

void OrnamentsPage::ValidateOrnament(int n)
{
    if (n < 1 || n > MaxOrnament)
        return;
    owner_->editor().EnsureOrnament(n);
    if (n == owner_->ornamentNumber())
        ShowOrnStats();
}

void OrnamentsPage::CopyOrnament()
{
    const int to = UpDown13->value();
    // After a successful copy the page moves to the destination, so further edits change the copy
    // and not the source.
    if (owner_->editor().CopyOrnament(owner_->ornamentNumber(), to))
        ChangeOrnament(to);
}

Status OrnamentsPage::SaveOrnament(const QString& file)
{
    const TModule* m = &owner_->module();
    const std::string text = OrnamentFileText(m ? m->ornament(owner_->ornamentNumber()) : nullptr);
    return WriteFileAtomically(file.toStdString(), text);
}

// Reading and parsing finish before the module is touched, so a failed load leaves the ornament as
// it was. A generated answer skips the playback check and gets its own undo kind.
Status OrnamentsPage::LoadOrnament(const QString& file, bool generated)
{
    if (!generated && owner_->playsSongOrPattern())
        return Status::Failure("Stop playing before loading ornament");
    const Result<std::string> r = ReadWholeFile(file.toStdString(), 1 << 20);
    if (!r.ok())
        return r.status();
    OrnamentFileResult o = ReadOrnamentFile(*r);
    if (!o.ok())
        return Status::Failure(o.message());
    const int caret = grid_->CaretStep, first = grid_->FirstStep;
    owner_->editor().ReplaceOrnament(owner_->ornamentNumber(), std::move(*o),
        generated ? UndoKind::GeneratedOrnament : UndoKind::LoadOrnament);
    ShowOrnStats();
    grid_->setView(caret, first); // the caret cell is kept
    return {};
}

void OrnamentsPage::saveClicked()
{
    saveThroughDialog(
        "Save ornament in text file", [this](const QString& file) { return SaveOrnament(file); });
}

void OrnamentsPage::loadClicked()
{
    loadThroughDialog("Stop playing before loading ornament", "Load ornament from text file",
        [this](const QString& file) { return LoadOrnament(file); });
}

// The program receives one argument, the path of a file that does not exist yet, and answers by
// writing an ornament text file there before it exits.
void OrnamentsPage::runGenerator()
{
    if (process_ || owner_->pluginRunning())
        return; // a run is in progress
    // A private folder of our own: no other user can plant or read the file.
    exchangeDir_ = std::make_unique<QTemporaryDir>();
    if (!exchangeDir_->isValid()) {
        showPageMessage(this, exchangeDir_->errorString());
        exchangeDir_.reset();
        return;
    }
    exchangeFile_ = exchangeDir_->filePath(ExchangeName);
    // The file's existence after the run is what tells an answer from none, so nothing may be
    // there at the start.
    if (QFile::exists(exchangeFile_) && !QFile::remove(exchangeFile_)) {
        showPageMessage(this, "Plug-in communication error: cannot delete file.");
        exchangeDir_.reset();
        return;
    }
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program
        = GeneratorProgram.isEmpty() ? QDir(folder).filePath("zelvik-orgen") : GeneratorProgram;
    process_ = new QProcess(this);
    process_->setProgram(program);
    process_->setArguments({ exchangeFile_ }); // no shell: the path is one argument
    process_->setWorkingDirectory(folder);
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    limit_ = new QTimer(this);
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, [this] {
        if (!process_)
            return;
        // Disconnected before the kill, or the finished handler could run inside waitForFinished
        // and end the run before this message is given.
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(2000);
        generatorEnded("Plug-in communication error: no answer.");
    });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is handled here, because QProcess sends no finished signal for it. A
        // crash also arrives at the finished handler, which deals with it.
        if (error == QProcess::FailedToStart)
            generatorEnded(process_->errorString());
    });
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // A crash, or a failure that left no answer, is no answer.
        const bool answered = QFile::exists(exchangeFile_);
        // A crash discards even a written file. A non-zero exit code with a file is still loaded,
        // while code 0 without a file ends the run with no message.
        if (status == QProcess::CrashExit || (code != 0 && !answered)) {
            generatorEnded("Plug-in communication error: no answer.");
            return;
        }
        // The answer is loaded before generatorEnded gets control, since that deletes the file and
        // its folder.
        generatorEnded(
            answered ? QString::fromStdString(LoadOrnament(exchangeFile_, true).text()) : QString());
    });
    // The button and the owner's flag are set before start(), because a failed start may be
    // reported from within that call and generatorEnded must be the last to reset them.
    OrGen->setEnabled(false);
    owner_->setPluginRunning(true);
    limit_->start(GeneratorTimeLimitMs);
    process_->start();
}

// The common end of answered, failed and timed-out runs; the null check makes a second call do
// nothing.
void OrnamentsPage::generatorEnded(const QString& message)
{
    if (!process_)
        return;
    process_->disconnect(this);
    // Deleted later, because this may be running inside a signal of the process or, below, of the
    // timer.
    process_->deleteLater();
    process_ = nullptr;
    if (limit_) {
        limit_->stop();
        limit_->deleteLater();
        limit_ = nullptr;
    }
    if (!exchangeFile_.isEmpty())
        QFile::remove(exchangeFile_);
    exchangeDir_.reset();
    OrGen->setEnabled(true);
    owner_->setPluginRunning(false);
    if (!message.isEmpty())
        showPageMessage(this, message);
    emit generatorFinished();
}

// Counts the notes held and remembers the highest count. Notes outside chord_ still sound on the
// test line but do not count.
void OrnamentsPage::OrnamentsMidiNoteOn(int note)
{
    if (note >= 0 && note < static_cast<int>(chord_.size())) {
        chord_[static_cast<size_t>(note)] = true;
        mostHeld_ = std::max(mostHeld_, ++held_);
    }
    testLine_->midiNoteOn(note);
}

void OrnamentsPage::OrnamentsMidiNoteOff(int note)
{
    testLine_->midiNoteOff(note);
    if (note < 0 || note >= static_cast<int>(chord_.size()) || held_ == 0)
        return;
    if (--held_ > 0)
        return;
    // Reached when the last note is released. Marks stay set until then, so the order of release
    // does not matter: three notes held together give an ornament, one or two give none.
    if (mostHeld_ > 2) {
        owner_->editor().ReplaceOrnament(
            owner_->ornamentNumber(), std::make_unique<TOrnament>(chordOrnament(chord_)));
        ShowOrnStats();
    }
    chord_ = {};
    mostHeld_ = 0;
}

} // namespace zk
