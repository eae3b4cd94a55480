/*
 * Ties the controls for one sample to the module of the owning window. The current sample number
 * is kept by owner_, not here, so an operation asks owner_ for it first. Edits pass through
 * owner_->editor(), and ShowSamStats then reads the module again to refresh the boxes. A sample
 * typed in the test line takes a longer way: it sets UpDown6, and a number chosen there ends in
 * ChangeSample, which brings owner_, the test line and the list into step.
 */
#include "editor/samples_page.h"

#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/instrument_edit.h"
#include "core/module_edit.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/sample_editor.h"
#include "editor/test_line.h"
#include "formats/file_io.h"
#include "formats/text_module.h"
#include "formats/text_notation.h"

namespace zk {

namespace {

// Column 12 is the sample field, where TTestLine also starts its caret when its line is 1.
const InstrumentPage::Names PageNames {
    .kind = "Sample",
    .testLine = 1,
    .enterColumn = 12,
    .count = MaxSample,
    .maxLength = MaxSampleLength,
    .number = { "UpDown6", "Edit5", "Current sample" },
    .length = { "UpDown7", "Edit9", "" },
    .loop = { "UpDown8", "Edit10", "" },
    .copyTo = { "UpDown14", "Edit16", "Destination sample" },
};

} // namespace

SamplesPage::SamplesPage(TMDIChild* owner, QWidget* parent)
    : InstrumentPage(owner, PageNames, parent)
{
    list_ = new TSamples(owner, testLine_, this);
    list_->setObjectName("Samples");
    // Four rows fewer than the track setting, but at least 16: a setting of 32 gives 28.
    list_->setVisibleRows(std::max(16, liveSettings().TrackNumberOfLines - 4));
    makeControls();
    UpDown6 = numberBox_;
    UpDown7 = lengthBox_;
    UpDown8 = loopBox_;
    UpDown14 = copyToBox_;
    // The line edit inside the spin box is a widget of its own and receives the clicks on the
    // text, so it needs the filter too.
    UpDown14->installEventFilter(this);
    if (auto* e = UpDown14->findChild<QLineEdit*>())
        e->installEventFilter(this);
    UnloopButton = new QPushButton("Unloop", this);
    UnloopButton->setObjectName("UnloopButton");
    layOut(list_, UnloopButton, true);

    connect(CopyButton, &QPushButton::clicked, this, [this] { CopySample(); });
    connect(UnloopButton, &QPushButton::clicked, this, [this] { unloopClicked(); });
    connect(list_, &TSamples::sampleShapeChanged, this, [this] { ShowSamStats(); });
    connect(testLine_, &TTestLine::sampleChosen, this, [this](int n) { UpDown6->setValue(n); });
    connect(list_, &TSamples::helpChanged, this, [this](const QString& t) {
        if (EditorHost* h = owner_->host())
            h->showHelp(t);
    });
}

int SamplesPage::currentNumber() const
{
    return owner_->sampleNumber();
}

bool SamplesPage::eventFilter(QObject* o, QEvent* e)
{
    // A right click on "Copy to:" takes the test line's sample instead of a menu.
    if (e->type() == QEvent::ContextMenu) {
        const TModule* m = &owner_->module();
        const TPattern* test = m ? m->pattern(TestPattern) : nullptr;
        const int n = test ? test->Lines[1].Channel[0].Sample : 0;
        if (n >= 1 && n <= MaxSample)
            UpDown14->setValue(n);
        list_->setFocus(Qt::OtherFocusReason);
        // The event is consumed even when the test line holds no usable sample, so the box's own
        // menu stays closed.
        return true;
    }
    (void)o;
    return QWidget::eventFilter(o, e);
}

void SamplesPage::refreshLook()
{
    testLine_->applyFont();
    list_->applyFont();
    list_->setVisibleRows(std::max(16, liveSettings().TrackNumberOfLines - 4));
}

// A number outside 1..MaxSample is ignored. The number must reach owner_ before ShowSamStats runs,
// because that reads it back from there.
void SamplesPage::ChangeSample(int n, bool resetView)
{
    if (n < 1 || n > MaxSample)
        return;
    owner_->setSampleNumber(n);
    testLine_->setSample(n);
    if (resetView)
        list_->resetView();
    ShowSamStats();
    list_->update();
}

void SamplesPage::ShowSamStats()
{
    const TModule* m = &owner_->module();
    const int n = owner_->sampleNumber();
    const TSample* s = m ? m->sample(n) : nullptr;
    // An absent sample is shown as length 1 and loop 0; it is not created by being looked at.
    showStats(n, s ? s->Length : 1, s ? s->Loop : 0, QChar(SampleNumberText(static_cast<uint8_t>(n))));
}

void SamplesPage::ChangeSampleLength(int n)
{
    owner_->editor().SetSampleLength(owner_->sampleNumber(), n);
    // Reading back from the module makes the boxes show what it now holds, not simply the n that
    // was asked for.
    ShowSamStats();
}

void SamplesPage::ChangeSampleLoop(int n)
{
    owner_->editor().SetSampleLoop(owner_->sampleNumber(), n);
    ShowSamStats();
}

void SamplesPage::ValidateSample2(int n)
{
    if (n < 1 || n > MaxSample)
        return;
    owner_->editor().EnsureSample(n);
    if (n == owner_->sampleNumber())
        ShowSamStats();
}

void SamplesPage::CopySample()
{
    const int to = UpDown14->value();
    if (to == owner_->sampleNumber())
        return;
    // The page moves to the destination only when the editing layer reports that the copy was
    // made.
    if (owner_->editor().CopySample(owner_->sampleNumber(), to))
        ChangeSample(to);
}

// Works on a copy, so the module's sample stays as it was when unloopSample returns false. An
// absent sample starts as a default TSample.
void SamplesPage::Unloop(int count)
{
    const TSample* s = owner_->module().sample(owner_->sampleNumber());
    TSample copy = s ? *s : TSample {};
    if (unloopSample(copy, count)) {
        owner_->editor().ReplaceSample(owner_->sampleNumber(), std::make_unique<TSample>(copy));
        ShowSamStats();
    }
}

void SamplesPage::unloopClicked()
{
    // Asks again until the text is a whole number of 0 or more, or the dialog is cancelled: " 3 "
    // gives 3, while "-1" and "abc" bring the dialog back.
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

Status SamplesPage::SaveSample(const QString& file)
{
    const TModule* m = &owner_->module();
    const std::string text
        = SampleFileText(m ? m->sample(owner_->sampleNumber()) : nullptr, liveSettings().DecBaseNoise);
    return WriteFileAtomically(file.toStdString(), text);
}

// The current sample is replaced only after the file has been read and parsed, so a failure leaves
// it untouched.
Status SamplesPage::LoadSample(const QString& file)
{
    if (owner_->playsSongOrPattern())
        return Status::Failure("Stop playing before loading sample");
    const Result<std::string> r = ReadWholeFile(file.toStdString(), 1 << 20);
    if (!r.ok())
        return r.status();
    SampleFileResult s = ReadSampleFile(*r, liveSettings().DecBaseNoise);
    if (!s.ok()) {
        // A structure error stands on the line after "[Sample]", as the module loader says it.
        const QList<QByteArray> lines = QByteArray::fromStdString(*r).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].trimmed().toUpper() == "[SAMPLE]")
                return Status::Failure(s.message(), static_cast<int>(i + 2));
        return Status::Failure(s.message());
    }
    owner_->editor().ReplaceSample(owner_->sampleNumber(), std::move(*s));
    ShowSamStats();
    return {};
}

void SamplesPage::saveClicked()
{
    saveThroughDialog("Save sample in text file", [this](const QString& file) { return SaveSample(file); });
}

void SamplesPage::loadClicked()
{
    loadThroughDialog("Stop playing before loading sample", "Load sample from text file",
        [this](const QString& file) { return LoadSample(file); });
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
