#include "editor/samples_page.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/instrument_edit.h"
#include "core/module_edit.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/instrument_files.h"
#include "editor/sample_editor.h"
#include "editor/test_line.h"
#include "formats/file_io.h"
#include "formats/text_module.h"
#include "formats/text_notation.h"

namespace zk {

namespace {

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

SamplesPage::SamplesPage(TMDIChild* owner, QWidget* parent)
    : QWidget(parent)
    , owner_(owner)
{
    setObjectName("SamplesPage");
    testLine_ = new TTestLine(owner, 1, this);
    testLine_->setObjectName("SampleTestLine");
    list_ = new TSamples(owner, testLine_, this);
    list_->setObjectName("Samples");
    list_->setVisibleRows(std::max(16, editorGlobals().TrackNumberOfLines - 4));

    LoadButton = new QToolButton(this);
    LoadButton->setObjectName("SampleLoadButton");
    LoadButton->setText("Load");
    SaveButton = new QToolButton(this);
    SaveButton->setObjectName("SampleSaveButton");
    SaveButton->setText("Save");
    UpDown6 = spin(this, "UpDown6", "Edit5", 1, MaxSample, "Current sample");
    UpDown7 = spin(this, "UpDown7", "Edit9", 1, MaxSampleLength, QString());
    UpDown8 = spin(this, "UpDown8", "Edit10", 0, MaxSampleLength - 1, QString());
    UpDown14 = spin(this, "UpDown14", "Edit16", 1, MaxSample, "Destination sample");
    UpDown14->installEventFilter(this);
    if (auto* e = UpDown14->findChild<QLineEdit*>())
        e->installEventFilter(this);
    // A typed length or loop applies when complete, not digit by digit.
    UpDown7->setKeyboardTracking(false);
    UpDown8->setKeyboardTracking(false);
    CopyButton = new QPushButton("Copy", this);
    CopyButton->setObjectName("SampleCopyButton");
    UnloopButton = new QPushButton("Unloop", this);
    UnloopButton->setObjectName("UnloopButton");

    auto* top = new QHBoxLayout;
    top->addWidget(testLine_);
    top->addWidget(LoadButton);
    top->addWidget(SaveButton);
    top->addStretch();

    auto* side = new QVBoxLayout;
    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel("Sample", this), 0, 0);
    boxes->addWidget(UpDown6, 0, 1);
    boxes->addWidget(new QLabel("Length", this), 1, 0);
    boxes->addWidget(UpDown7, 1, 1);
    boxes->addWidget(new QLabel("Loop", this), 2, 0);
    boxes->addWidget(UpDown8, 2, 1);
    boxes->addWidget(new QLabel("Copy to:", this), 3, 0);
    boxes->addWidget(UpDown14, 3, 1);
    boxes->addWidget(CopyButton, 4, 1);
    boxes->addWidget(UnloopButton, 5, 1);
    side->addLayout(boxes);
    auto* info = new QGroupBox(this);
    info->setObjectName("SampleInfoBox");
    auto* g = new QGridLayout(info);
    auto infoRow = [&](int r, const char* caption, QLabel*& value, const char* name) {
        g->addWidget(new QLabel(caption, info), r, 0);
        value = new QLabel(info);
        value->setObjectName(name);
        g->addWidget(value, r, 1);
    };
    infoRow(0, "Sample in tracks:", InTracksLabel, "SampleInTracks");
    infoRow(1, "Loop at (hex):", LoopLabel, "SampleLoopHex");
    infoRow(2, "Length (hex):", LengthLabel, "SampleLengthHex");
    infoRow(3, "Max offset (hex):", MaxOffsetLabel, "SampleMaxOffsetHex");
    side->addWidget(info);
    side->addStretch();

    auto* body = new QHBoxLayout;
    body->addWidget(list_, 0, Qt::AlignTop);
    body->addLayout(side);
    body->addStretch();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addLayout(top);
    v->addLayout(body);

    connect(UpDown6, &QSpinBox::valueChanged, this, [this](int n) {
        if (!showing_ && n != owner_->SampleNumber)
            ChangeSample(n);
    });
    connect(UpDown7, &QSpinBox::valueChanged, this, [this](int n) {
        if (!showing_)
            ChangeSampleLength(n);
    });
    connect(UpDown8, &QSpinBox::valueChanged, this, [this](int n) {
        if (!showing_)
            ChangeSampleLoop(n);
    });
    connect(CopyButton, &QPushButton::clicked, this, [this] { CopySample(); });
    connect(UnloopButton, &QPushButton::clicked, this, [this] { unloopClicked(); });
    connect(SaveButton, &QToolButton::clicked, this, [this] { saveClicked(); });
    connect(LoadButton, &QToolButton::clicked, this, [this] { loadClicked(); });
    connect(list_, &TSamples::sampleShapeChanged, this, [this] { ShowSamStats(); });
    connect(list_, &TSamples::neighbourRequested, this, [this](int d) {
        const int n = owner_->SampleNumber + d;
        if (n >= 1 && n <= MaxSample)
            UpDown6->setValue(n);
    });
    connect(testLine_, &TTestLine::neighbourRequested, list_, &TSamples::neighbourRequested);
    connect(list_, &TSamples::testLineFocusRequested, this, [this] { testLine_->setFocus(); });
    connect(testLine_, &TTestLine::editorFocusRequested, this, [this] { list_->setFocus(); });
    connect(testLine_, &TTestLine::sampleChosen, this, [this](int n) { UpDown6->setValue(n); });
    connect(list_, &TSamples::helpChanged, this, [this](const QString& t) {
        if (EditorHost* h = owner_->host())
            h->showHelp(t);
    });
}

bool SamplesPage::eventFilter(QObject* o, QEvent* e)
{
    // A right click on "Copy to:" takes the test line's sample instead of a menu.
    if (e->type() == QEvent::ContextMenu) {
        const TModule* m = owner_->Module.get();
        const TPattern* test = m ? m->pattern(TestPattern) : nullptr;
        const int n = test ? test->Lines[1].Channel[0].Sample : 0;
        if (n >= 1 && n <= MaxSample)
            UpDown14->setValue(n);
        list_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    (void)o;
    return QWidget::eventFilter(o, e);
}

void SamplesPage::entered()
{
    testLine_->CaretColumn = 12;
    testLine_->setFocus(Qt::OtherFocusReason);
    testLine_->update();
}

void SamplesPage::refreshLook()
{
    testLine_->applyFont();
    list_->applyFont();
    list_->setVisibleRows(std::max(16, editorGlobals().TrackNumberOfLines - 4));
}

void SamplesPage::ChangeSample(int n, bool resetView)
{
    if (n < 1 || n > MaxSample)
        return;
    owner_->SampleNumber = n;
    testLine_->setSample(n);
    if (resetView)
        list_->resetView();
    ShowSamStats();
    list_->update();
}

void SamplesPage::ShowSamStats()
{
    const TModule* m = owner_->Module.get();
    const int n = owner_->SampleNumber;
    const TSample* s = m ? m->sample(n) : nullptr;
    const int length = s ? s->Length : 1, loop = s ? s->Loop : 0;
    showing_ = true;
    UpDown6->setValue(n);
    UpDown7->setValue(length);
    UpDown8->setMaximum(length - 1);
    UpDown8->setValue(loop);
    showing_ = false;
    InTracksLabel->setText(QString(QChar(SampleNumberText(static_cast<uint8_t>(n)))));
    LoopLabel->setText(hex(loop));
    LengthLabel->setText(hex(length));
    MaxOffsetLabel->setText(hex(length - 1));
    list_->update();
}

void SamplesPage::ChangeSampleLength(int n)
{
    owner_->editor().SetSampleLength(owner_->SampleNumber, n);
    ShowSamStats();
}

void SamplesPage::ChangeSampleLoop(int n)
{
    owner_->editor().SetSampleLoop(owner_->SampleNumber, n);
    ShowSamStats();
}

void SamplesPage::ValidateSample2(int n)
{
    if (!owner_->Module || n < 1 || n > MaxSample)
        return;
    owner_->Module->ensureSample(n);
    if (n == owner_->SampleNumber)
        ShowSamStats();
}

void SamplesPage::CopySample()
{
    const int to = UpDown14->value();
    if (to == owner_->SampleNumber)
        return;
    if (owner_->editor().CopySample(owner_->SampleNumber, to))
        ChangeSample(to);
}

void SamplesPage::Unloop(int count)
{
    if (!owner_->Module)
        return;
    const TSample* s = owner_->Module->sample(owner_->SampleNumber);
    TSample copy = s ? *s : TSample {};
    if (unloopSample(copy, count)) {
        owner_->editor().ReplaceSample(owner_->SampleNumber, std::make_unique<TSample>(copy));
        ShowSamStats();
    }
}

void SamplesPage::unloopClicked()
{
    for (;;) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, "Zelvik Tracker II",
            "Enter unloop count. 0 for unloop til the end of the sample.", QLineEdit::Normal, "0", &ok);
        if (!ok)
            return;
        bool number = false;
        const int count = text.trimmed().toInt(&number);
        if (number && count >= 0) {
            Unloop(count);
            list_->setFocus();
            return;
        }
    }
}

QString SamplesPage::SaveSample(const QString& file)
{
    const TModule* m = owner_->Module.get();
    const std::string text
        = SampleFileText(m ? m->sample(owner_->SampleNumber) : nullptr, editorGlobals().DecBaseNoise);
    return QString::fromStdString(WriteFileAtomically(file.toStdString(), text).message());
}

QString SamplesPage::LoadSample(const QString& file)
{
    if (owner_->playsSongOrPattern())
        return "Stop playing before loading sample";
    const Result<std::string> r = ReadWholeFile(file.toStdString(), 1 << 20);
    if (!r.ok())
        return QString::fromStdString(r.message());
    SampleFileResult s = ReadSampleFile(*r, editorGlobals().DecBaseNoise);
    if (!s.ok()) {
        QString error = QString::fromStdString(s.message());
        // A structure error stands on the line after "[Sample]", as the module loader says it.
        const QList<QByteArray> lines = QByteArray::fromStdString(*r).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].trimmed().toUpper() == "[SAMPLE]") {
                error += QString(" (line: %1)").arg(i + 2);
                break;
            }
        return error;
    }
    owner_->editor().ReplaceSample(owner_->SampleNumber, std::move(*s));
    ShowSamStats();
    return {};
}

void SamplesPage::saveClicked()
{
    const QString file = chooseTextFile(this, "Save sample in text file", true);
    if (file.isEmpty())
        return;
    const QString error = SaveSample(file);
    if (!error.isEmpty())
        showPageMessage(this, error);
}

void SamplesPage::loadClicked()
{
    if (owner_->playsSongOrPattern()) {
        showPageMessage(this, "Stop playing before loading sample");
        return;
    }
    const QString file = chooseTextFile(this, "Load sample from text file", false);
    if (file.isEmpty())
        return;
    const QString error = LoadSample(file);
    if (!error.isEmpty())
        showPageMessage(this, error);
    list_->setFocus();
}

void SamplesPage::SamplesMidiNoteOn(int note)
{
    testLine_->midiNoteOn(note);
}

void SamplesPage::SamplesMidiNoteOff(int note)
{
    testLine_->midiNoteOff(note);
}

} // namespace zk
