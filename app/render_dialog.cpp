/*
 * Renders a private copy of the song to one audio file, or to a set of stems, on a worker thread
 * while the dialog stays responsive. startRender() checks the choices on the window thread and
 * starts the worker, which reports back through the atomics permille_ and done_. A timer runs
 * poll(), which shows the progress, joins the finished worker and either accepts the dialog or
 * leaves it open for another try. Cancelling only sets stop_, which the worker reads in its
 * progress callback. A joinable worker_ is what counts as rendering, so the join must come before
 * the next start.
 */
#include "app/render_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/module_lock.h"
#include "formats/cp1252.h"
#include "render/wav_writer.h"

namespace zk {

namespace {

// The format an extension names among those offered, if any.
std::optional<AudioFormat> offeredFormat(const QString& suffix)
{
    // Formats that are not available are passed over, so their extensions are treated like unknown
    // ones. Case is ignored: "WAV" matches "wav".
    for (const AudioFormatInfo& f : AudioFormats())
        if (suffix.compare(f.extension, Qt::CaseInsensitive) == 0 && AudioFormatAvailable(f.format))
            return f.format;
    return std::nullopt;
}

QString filterOf(const AudioFormatInfo& f)
{
    return QString("%1 files (*.%2)").arg(f.name, f.extension);
}

} // namespace

TRenderDlg::TRenderDlg(QWidget* parent, const TModule& first, const TModule* second,
    const EmulatorSettings& settings, const ChannelWeights& weights, const QString& proposal)
    : QDialog(parent)
    , settings_(settings)
    , weights_(weights)
{
    {
        // The playback thread keeps its channel state in the modules.
        ModuleDataLock lock;
        // The lock is needed only while cloning; the render works on the clones and leaves the
        // editor's modules alone.
        first_ = CloneModule(first);
        if (second)
            second_ = CloneModule(*second);
    }
    setObjectName("RenderDlg");
    setWindowTitle("Render to file");
    chooseFile = [this](const QString& p, const QString& filters) {
        return QFileDialog::getSaveFileName(this, "Render to file", p, filters);
    };

    file_ = new QLineEdit(proposal, this);
    file_->setObjectName("FileEdit");
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("BrowseButton");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);

    formatBox_ = new QComboBox(this);
    formatBox_->setObjectName("FormatBox");
    for (const AudioFormatInfo& f : AudioFormats())
        if (AudioFormatAvailable(f.format))
            formatBox_->addItem(QString("%1 (.%2)").arg(f.name, f.extension), static_cast<int>(f.format));
    // Done before the signals are connected, so choosing the format here does not run
    // formatChosen() and rewrite the proposal. An extension that is not offered leaves the box as
    // it is.
    if (auto f = offeredFormat(QFileInfo(proposal).suffix()))
        formatBox_->setCurrentIndex(formatBox_->findData(static_cast<int>(*f)));

    quality_ = new QSpinBox(this);
    quality_->setObjectName("QualityBox");
    // The extra step below the lowest real quality means none was chosen; startRender() then
    // leaves the encoder settings' own default in place.
    quality_->setRange(static_cast<int>(kMinEncodeQuality) - 1, static_cast<int>(kMaxEncodeQuality));
    quality_->setSpecialValueText("Encoder's default"); // shown for the minimum, -1
    quality_->setValue(quality_->minimum());
    quality_->setToolTip("0 smallest .. 10 best; Ogg Vorbis, Opus and MP3 only");

    passes_ = new QSpinBox(this);
    passes_->setObjectName("PassesBox");
    passes_->setRange(1, 99);

    stems_ = new QCheckBox("A file per channel, and the mix", this);
    stems_->setObjectName("StemsBox");
    stems_->setToolTip("NAME-A .. NAME-C (NAME-1A .. NAME-2C for Turbo Sound), each with the other "
                       "channels silent, and NAME-mix");

    progress_ = new QProgressBar(this);
    progress_->setObjectName("RenderProgress");
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setTextVisible(false);

    render_ = new QPushButton("Render", this);
    render_->setObjectName("RenderButton");
    render_->setDefault(true);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("CancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(render_);
    buttons->addWidget(cancel_);

    auto* form = new QFormLayout;
    form->addRow("File:", fileRow);
    form->addRow("Format:", formatBox_);
    form->addRow("Quality:", quality_);
    form->addRow("Times through the song:", passes_);
    form->addRow("Stems:", stems_);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(progress_);
    top->addLayout(buttons);
    setMinimumWidth(460);

    poll_ = new QTimer(this);
    poll_->setInterval(50);
    connect(poll_, &QTimer::timeout, this, &TRenderDlg::poll);
    connect(formatBox_, &QComboBox::currentIndexChanged, this, &TRenderDlg::formatChosen);
    // textEdited fires for the user's typing but not for setText(), so names set by the dialog do
    // not come back through nameTyped().
    connect(file_, &QLineEdit::textEdited, this, &TRenderDlg::nameTyped);
    connect(browse, &QPushButton::clicked, this, &TRenderDlg::browse);
    connect(render_, &QPushButton::clicked, this, &TRenderDlg::startRender);
    connect(cancel_, &QPushButton::clicked, this, &TRenderDlg::reject);
    quality_->setEnabled(AudioFormatOf(format()).lossy);
}

TRenderDlg::~TRenderDlg()
{
    // Destroying a joinable std::thread ends the program, and the worker uses this object's
    // members. The join waits until the worker next reads stop_ and winds up.
    if (worker_.joinable()) {
        stop_ = true;
        worker_.join();
    }
}

AudioFormat TRenderDlg::format() const
{
    // The format is kept as item data because unavailable formats are left out of the box, so an
    // index need not match the enum.
    return static_cast<AudioFormat>(formatBox_->currentData().toInt());
}

QString TRenderDlg::fileName() const
{
    const QString text = file_->text().trimmed();
    if (text.isEmpty())
        return text;
    const QString ext = AudioFormatOf(format()).extension;
    // With the extension wav, "song" becomes "song.wav", "song.WAV" stays, and "song.v2" becomes
    // "song.v2.wav".
    return QFileInfo(text).suffix().compare(ext, Qt::CaseInsensitive) == 0 ? text : text + "." + ext;
}

RenderChoices TRenderDlg::choices() const
{
    return { quality_->value(), passes_->value(), stems_->isChecked() };
}

void TRenderDlg::setChoices(const RenderChoices& c)
{
    quality_->setValue(c.quality);
    passes_->setValue(c.passes);
    stems_->setChecked(c.stems);
}

void TRenderDlg::formatChosen()
{
    quality_->setEnabled(AudioFormatOf(format()).lossy);
    QString text = file_->text().trimmed();
    if (text.isEmpty())
        return;
    const QString suffix = QFileInfo(text).suffix();
    // Only an offered extension is replaced, and the extra 1 removes its dot: "song.flac" is cut
    // by 5 to "song", while "song.v2" keeps its ending and gets the new one after it.
    if (offeredFormat(suffix))
        text.chop(suffix.size() + 1);
    file_->setText(text + "." + AudioFormatOf(format()).extension);
}

void TRenderDlg::nameTyped(const QString& text)
{
    // A name with another format's extension chooses that format.
    if (auto f = offeredFormat(QFileInfo(text).suffix())) {
        // Unblocked, the index change would run formatChosen() and rewrite the text under the
        // user's cursor. The blocker also holds back that method's quality update, so it is
        // repeated here.
        const QSignalBlocker block(formatBox_);
        formatBox_->setCurrentIndex(formatBox_->findData(static_cast<int>(*f)));
        quality_->setEnabled(AudioFormatOf(*f).lossy);
    }
}

void TRenderDlg::browse()
{
    QStringList filters;
    for (const AudioFormatInfo& f : AudioFormats())
        if (AudioFormatAvailable(f.format))
            filters << filterOf(f);
    const QString chosen = chooseFile(fileName(), filters.join(";;"));
    if (chosen.isEmpty())
        return;
    file_->setText(chosen);
    // setText() does not emit textEdited, so the format is matched to the chosen name by hand.
    nameTyped(chosen);
}

void TRenderDlg::setInputsEnabled(bool on)
{
    // Cancel is not in the list, since it has to work during a render.
    for (QWidget* w : std::initializer_list<QWidget*> { file_, formatBox_, passes_, stems_, render_ })
        w->setEnabled(on);
    findChild<QPushButton*>("BrowseButton")->setEnabled(on);
    quality_->setEnabled(on && AudioFormatOf(format()).lossy);
}

void TRenderDlg::startRender()
{
    // Assigning a new thread to a worker_ that is still joinable would end the program.
    if (rendering())
        return;
    const QString name = fileName();
    if (name.isEmpty()) {
        QMessageBox::warning(this, "Zelvik Tracker II", "Choose the file to render to.");
        return;
    }
    const AudioFormat fmt = format();
    EncodeSettings encode;
    if (AudioFormatOf(fmt).lossy && quality_->value() >= kMinEncodeQuality)
        encode.quality = quality_->value();
    encode.title = Cp1252ToUtf8(first_->Title);
    encode.author = Cp1252ToUtf8(first_->Author);
    // The sound card's rate, unless the encoder takes another.
    const int rate = EncodeSampleRate(fmt, settings_.SampleRate);
    if (Status s = CheckEncodeSettings(fmt, encode, rate); !s.ok()) {
        QMessageBox::warning(this, "Zelvik Tracker II", QString::fromStdString(s.message()));
        return;
    }
    // The job holds raw pointers to the clones; they stay valid because the worker is joined
    // before the dialog's members are destroyed.
    RenderJob job;
    job.first = first_.get();
    job.second = second_.get();
    job.passes = passes_->value();
    job.ticks = RenderTicksForPasses(*first_, second_.get(), job.passes);
    // The size is worked out with an emulator set up just as the render's will be, and a song that
    // is too long is turned down before any work starts.
    if (fmt == AudioFormat::Wav) {
        AYEmulator probe;
        SetUpRenderEmulator(probe, settings_, weights_, rate);
        if (RenderDataBound(probe, job.ticks) > kMaxWavData) {
            QMessageBox::warning(this, "Zelvik Tracker II",
                "The song is longer than the 4 GiB of samples a WAV file can hold; render it to FLAC or "
                "fewer "
                "times through.");
            return;
        }
    }
    std::vector<StemFile> files { { name.toStdString(), "", { 7, 7 } } };
    if (stems_->isChecked()) {
        const QFileInfo info(name);
        // completeBaseName() drops only the last suffix, so "dir/song.v2.wav" gives stems named
        // after "dir/song.v2".
        files = PlanStems(fmt, second_ ? 2 : 1, (info.path() + "/" + info.completeBaseName()).toStdString());
    }
    // Every file is asked about before the worker starts, and one refusal abandons the whole
    // render with the dialog unchanged. With no allowSave set, nothing is asked.
    for (const StemFile& f : files)
        if (allowSave && !allowSave(QString::fromStdString(f.path)))
            return;
    file_->setText(name);
    // The flags are reset before the thread starts; a done_ left over from an earlier render would
    // make poll() treat the new one as finished.
    stop_ = false;
    done_ = false;
    permille_ = 0;
    progress_->setValue(0);
    setInputsEnabled(false);
    worker_ = std::thread([this, job, files, fmt, encode, rate] {
        // Each file is rendered complete before any goes into place: all or none.
        std::vector<RenderedFile> rendered(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            // A new emulator for each file, so no sound state carries over from the previous one.
            AYEmulator emulator;
            SetUpRenderEmulator(emulator, settings_, weights_, rate);
            RenderJob one = job;
            one.heard = files[i].heard;
            outcome_ = RenderToPendingFile(
                emulator, one, files[i].path, fmt, encode,
                [this, i, n = files.size()](double done) {
                    // Progress runs over all the files together: halfway through the second of
                    // four, (1 + 0.5) * 1000 / 4 = 375.
                    permille_ = static_cast<int>(std::lround((static_cast<double>(i) + done) * 1000 / n));
                    return !stop_;
                },
                rendered[i]);
            if (!outcome_.status.ok())
                break;
        }
        if (outcome_.status.ok())
            outcome_.status = CommitRenderedFiles(rendered);
        // Set last, because poll() reads outcome_ without a lock once it sees this flag.
        done_ = true;
    });
    poll_->start();
}

void TRenderDlg::poll()
{
    progress_->setValue(permille_);
    if (!done_)
        return;
    // Stopped before any message box opens: the box runs its own event loop, and another timeout
    // would find done_ still set and join a second time.
    poll_->stop();
    worker_.join();
    setInputsEnabled(true);
    if (outcome_.status.ok()) {
        progress_->setValue(progress_->maximum());
        accept();
        return;
    }
    progress_->setValue(0);
    // A cancelled render ends without a message, and the dialog stays open with its inputs enabled
    // again.
    if (!outcome_.cancelled)
        QMessageBox::warning(this, "Zelvik Tracker II", QString::fromStdString(outcome_.status.message()));
}

void TRenderDlg::reject()
{
    // During a render, Cancel does not close the dialog; once poll() has joined the worker, a
    // second Cancel does.
    if (rendering()) {
        stop_ = true; // the poll sees the render end, with nothing written
        return;
    }
    QDialog::reject();
}

} // namespace zk
