#include "editor/ornaments_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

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

QSpinBox* spin(QWidget* parent, const char* name, const char* editName, int lo, int hi, const QString& hint)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    if (!hint.isEmpty()) {
        s->setToolTip(hint);
        s->setStatusTip(hint);
    }
    if (auto* e = s->findChild<QLineEdit*>())
        e->setObjectName(editName);
    return s;
}

QString hex(int v)
{
    return QString::number(v, 16).toUpper();
}

} // namespace

OrnamentsPage::OrnamentsPage(TMDIChild* owner, QWidget* parent)
    : QWidget(parent)
    , owner_(owner)
{
    setObjectName("OrnamentsPage");
    testLine_ = new TTestLine(owner, 0, this);
    testLine_->setObjectName("OrnamentTestLine");
    grid_ = new TOrnaments(owner, testLine_, this);
    grid_->setObjectName("Ornaments");

    LoadButton = new QToolButton(this);
    LoadButton->setObjectName("OrnamentLoadButton");
    LoadButton->setText("Load");
    SaveButton = new QToolButton(this);
    SaveButton->setObjectName("OrnamentSaveButton");
    SaveButton->setText("Save");
    UpDown9 = spin(this, "UpDown9", "Edit11", 1, MaxOrnament, "Current ornament");
    UpDown11 = spin(this, "UpDown11", "Edit13", 1, MaxOrnamentLength, QString());
    UpDown10 = spin(this, "UpDown10", "Edit12", 0, MaxOrnamentLength - 1, QString());
    UpDown13 = spin(this, "UpDown13", "Edit15", 1, MaxOrnament, QString());
    UpDown11->setKeyboardTracking(false);
    UpDown10->setKeyboardTracking(false);
    CopyButton = new QPushButton("Copy", this);
    CopyButton->setObjectName("OrnamentCopyButton");
    OrGen = new QPushButton("OrGen", this);
    OrGen->setObjectName("OrGen");
    OrGen->setToolTip("External ornament generator plug-in");
    OrGen->setStatusTip(OrGen->toolTip());

    auto* top = new QHBoxLayout;
    top->addWidget(testLine_);
    top->addWidget(LoadButton);
    top->addWidget(SaveButton);
    top->addStretch();
    auto* side = new QVBoxLayout;
    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel("Ornament", this), 0, 0);
    boxes->addWidget(UpDown9, 0, 1);
    boxes->addWidget(new QLabel("Length", this), 1, 0);
    boxes->addWidget(UpDown11, 1, 1);
    boxes->addWidget(new QLabel("Loop", this), 2, 0);
    boxes->addWidget(UpDown10, 2, 1);
    boxes->addWidget(new QLabel("Copy to:", this), 3, 0);
    boxes->addWidget(UpDown13, 3, 1);
    boxes->addWidget(CopyButton, 4, 1);
    boxes->addWidget(OrGen, 5, 1);
    side->addLayout(boxes);
    auto* info = new QGroupBox(this);
    info->setObjectName("OrnamentInfoBox");
    auto* g = new QGridLayout(info);
    auto infoRow = [&](int r, const char* caption, QLabel*& value, const char* name) {
        g->addWidget(new QLabel(caption, info), r, 0);
        value = new QLabel(info);
        value->setObjectName(name);
        g->addWidget(value, r, 1);
    };
    infoRow(0, "Ornament in tracks:", InTracksLabel, "OrnamentInTracks");
    infoRow(1, "Loop at (hex):", LoopLabel, "OrnamentLoopHex");
    infoRow(2, "Length (hex):", LengthLabel, "OrnamentLengthHex");
    infoRow(3, "Max offset (hex):", MaxOffsetLabel, "OrnamentMaxOffsetHex");
    side->addWidget(info);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(grid_, 0, Qt::AlignTop);
    body->addLayout(side);
    body->addStretch();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addLayout(top);
    v->addLayout(body);
    v->addStretch();

    connect(UpDown9, &QSpinBox::valueChanged, this, [this](int n) {
        if (!showing_ && n != owner_->OrnamentNumber)
            ChangeOrnament(n);
    });
    connect(UpDown11, &QSpinBox::valueChanged, this, [this](int n) {
        if (!showing_)
            ChangeOrnamentLength(n);
    });
    connect(UpDown10, &QSpinBox::valueChanged, this, [this](int n) {
        if (!showing_)
            ChangeOrnamentLoop(n);
    });
    connect(CopyButton, &QPushButton::clicked, this, [this] { CopyOrnament(); });
    connect(OrGen, &QPushButton::clicked, this, [this] { runGenerator(); });
    connect(SaveButton, &QToolButton::clicked, this, [this] { saveClicked(); });
    connect(LoadButton, &QToolButton::clicked, this, [this] { loadClicked(); });
    connect(grid_, &TOrnaments::ornamentShapeChanged, this, [this] { ShowOrnStats(); });
    connect(grid_, &TOrnaments::neighbourRequested, this, [this](int d) {
        const int n = owner_->OrnamentNumber + d;
        if (n >= 1 && n <= MaxOrnament)
            UpDown9->setValue(n);
    });
    connect(testLine_, &TTestLine::neighbourRequested, grid_, &TOrnaments::neighbourRequested);
    connect(grid_, &TOrnaments::testLineFocusRequested, this, [this] { testLine_->setFocus(); });
    connect(testLine_, &TTestLine::editorFocusRequested, this, [this] { grid_->setFocus(); });
    connect(testLine_, &TTestLine::ornamentChosen, this, [this](int n) { UpDown9->setValue(n); });
}

OrnamentsPage::~OrnamentsPage()
{
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

void OrnamentsPage::entered()
{
    testLine_->CaretColumn = 14;
    testLine_->setFocus(Qt::OtherFocusReason);
    testLine_->update();
}

void OrnamentsPage::refreshLook()
{
    testLine_->applyFont();
    grid_->applyFont();
}

void OrnamentsPage::ChangeOrnament(int n, bool resetView)
{
    if (n < 1 || n > MaxOrnament)
        return;
    owner_->OrnamentNumber = n;
    testLine_->setOrnament(n);
    if (resetView)
        grid_->resetView();
    ShowOrnStats();
}

void OrnamentsPage::ShowOrnStats()
{
    const TModule* m = owner_->Module.get();
    const int n = owner_->OrnamentNumber;
    const TOrnament* o = m ? m->ornament(n) : nullptr;
    const int length = o ? o->Length : 1, loop = o ? o->Loop : 0;
    showing_ = true;
    UpDown9->setValue(n);
    UpDown11->setValue(length);
    UpDown10->setMaximum(length - 1);
    UpDown10->setValue(loop);
    showing_ = false;
    InTracksLabel->setText(QString(QChar(DigitText(static_cast<uint8_t>(n)))));
    LoopLabel->setText(hex(loop));
    LengthLabel->setText(hex(length));
    MaxOffsetLabel->setText(hex(length - 1));
    grid_->update();
}

void OrnamentsPage::ChangeOrnamentLength(int n)
{
    owner_->editor().SetOrnamentLength(owner_->OrnamentNumber, n);
    ShowOrnStats();
}

void OrnamentsPage::ChangeOrnamentLoop(int n)
{
    owner_->editor().SetOrnamentLoop(owner_->OrnamentNumber, n);
    ShowOrnStats();
}

void OrnamentsPage::ValidateOrnament(int n)
{
    if (!owner_->Module || n < 1 || n > MaxOrnament)
        return;
    owner_->Module->ensureOrnament(n);
    if (n == owner_->OrnamentNumber)
        ShowOrnStats();
}

void OrnamentsPage::CopyOrnament()
{
    const int to = UpDown13->value();
    if (owner_->editor().CopyOrnament(owner_->OrnamentNumber, to))
        ChangeOrnament(to);
}

QString OrnamentsPage::SaveOrnament(const QString& file)
{
    const TModule* m = owner_->Module.get();
    const std::string text = OrnamentFileText(m ? m->ornament(owner_->OrnamentNumber) : nullptr);
    return QString::fromStdString(WriteFileAtomically(file.toStdString(), text).message());
}

QString OrnamentsPage::LoadOrnament(const QString& file, bool generated)
{
    if (!generated && owner_->playsSongOrPattern())
        return "Stop playing before loading ornament";
    const Result<std::string> r = ReadWholeFile(file.toStdString(), 1 << 20);
    if (!r.ok())
        return QString::fromStdString(r.message());
    OrnamentFileResult o = ReadOrnamentFile(*r);
    if (!o.ok())
        return QString::fromStdString(o.message());
    const int caret = grid_->CaretStep, first = grid_->FirstStep;
    owner_->editor().ReplaceOrnament(owner_->OrnamentNumber, std::move(*o),
        generated ? UndoKind::GeneratedOrnament : UndoKind::LoadOrnament);
    ShowOrnStats();
    grid_->setView(caret, first); // the caret cell is kept
    return {};
}

void OrnamentsPage::saveClicked()
{
    const QString file = chooseTextFile(this, "Save ornament in text file", true);
    if (file.isEmpty())
        return;
    const QString error = SaveOrnament(file);
    if (!error.isEmpty())
        showPageMessage(this, error);
}

void OrnamentsPage::loadClicked()
{
    if (owner_->playsSongOrPattern()) {
        showPageMessage(this, "Stop playing before loading ornament");
        return;
    }
    const QString file = chooseTextFile(this, "Load ornament from text file", false);
    if (file.isEmpty())
        return;
    const QString error = LoadOrnament(file);
    if (!error.isEmpty())
        showPageMessage(this, error);
    grid_->setFocus();
}

void OrnamentsPage::runGenerator()
{
    if (process_ || owner_->PluginRunning)
        return; // a run is in progress
    // A private folder of our own: no other user can plant or read the file.
    exchangeDir_ = std::make_unique<QTemporaryDir>();
    if (!exchangeDir_->isValid()) {
        showPageMessage(this, exchangeDir_->errorString());
        exchangeDir_.reset();
        return;
    }
    exchangeFile_ = exchangeDir_->filePath(ExchangeName);
    if (QFile::exists(exchangeFile_) && !QFile::remove(exchangeFile_)) {
        showPageMessage(this, "Plug-in communication error: cannot delete file.");
        exchangeDir_.reset();
        return;
    }
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = GeneratorProgram.isEmpty() ? QDir(folder).filePath("orgen") : GeneratorProgram;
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
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(2000);
        generatorEnded("Plug-in communication error: no answer.");
    });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            generatorEnded(process_->errorString());
    });
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // A crash, or a failure that left no answer, is no answer.
        const bool answered = QFile::exists(exchangeFile_);
        if (status == QProcess::CrashExit || (code != 0 && !answered)) {
            generatorEnded("Plug-in communication error: no answer.");
            return;
        }
        generatorEnded(answered ? LoadOrnament(exchangeFile_, true) : QString());
    });
    OrGen->setEnabled(false);
    owner_->PluginRunning = true;
    limit_->start(GeneratorTimeLimitMs);
    process_->start();
}

void OrnamentsPage::generatorEnded(const QString& message)
{
    if (!process_)
        return;
    process_->disconnect(this);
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
    owner_->PluginRunning = false;
    if (!message.isEmpty())
        showPageMessage(this, message);
    emit generatorFinished();
}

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
    if (mostHeld_ > 2) {
        owner_->editor().ReplaceOrnament(
            owner_->OrnamentNumber, std::make_unique<TOrnament>(chordOrnament(chord_)));
        ShowOrnStats();
    }
    chord_ = {};
    mostHeld_ = 0;
}

} // namespace zk
