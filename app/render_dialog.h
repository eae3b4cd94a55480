// TRenderDlg: "Render to file" (File, Exports). Renders the active window's
// song (both chips of a Turbo Sound pair) with the tracker's emulator
// settings into a WAV, FLAC, Ogg Vorbis, Opus or MP3 file, on a thread of
// its own, with a progress bar and Cancel; or into one file per chip
// channel and the mix (stems). The render is the command line's
// (render/render_file.h): the files appear complete or not at all, and a
// cancelled render leaves neither a file nor a temporary.
#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/module.h"
#include "render/render_file.h"
#include "sound/emulator_config.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace zk {

// What the dialog offers again the next time.
struct RenderChoices {
    int quality = -1; // -1: the encoder's default
    int passes = 1;
    bool stems = false;
};

class TRenderDlg final : public QDialog {
    Q_OBJECT
public:
    // Renders copies of `first` and `second` (chip 2, or null) taken now,
    // so that playback and edits go on untouched; the settings are copied
    // too. `proposal` is the file offered, whose extension chooses the
    // format when it names one.
    TRenderDlg(QWidget* parent, const TModule& first, const TModule* second, const EmulatorSettings& settings,
        const ChannelWeights& weights, const QString& proposal);
    ~TRenderDlg() override; // a render still running is cancelled first

    // The file to render to; with stems, the name the stems are named after.
    QString fileName() const;
    AudioFormat format() const;
    RenderChoices choices() const;
    void setChoices(const RenderChoices& c);
    bool rendering() const { return worker_.joinable(); }

    // Asked before an existing file is replaced; true goes on.
    std::function<bool(const QString&)> allowSave;
    // The Browse button's file dialog: the file chosen, empty when cancelled.
    std::function<QString(const QString& proposal, const QString& filters)> chooseFile;

protected:
    void reject() override; // Cancel, Esc, the close box: stops a render first

private:
    void formatChosen();
    void nameTyped(const QString& text);
    void browse();
    void startRender();
    void poll();
    void setInputsEnabled(bool on);

    std::unique_ptr<TModule> first_, second_;
    EmulatorSettings settings_;
    ChannelWeights weights_;

    QLineEdit* file_ = nullptr;
    QComboBox* formatBox_ = nullptr;
    QSpinBox* quality_ = nullptr;
    QSpinBox* passes_ = nullptr;
    QCheckBox* stems_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* render_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* poll_ = nullptr;

    std::thread worker_;
    std::atomic<bool> stop_ { false };
    std::atomic<bool> done_ { false };
    std::atomic<int> permille_ { 0 };
    RenderOutcome outcome_; // the worker's, read once done_
};

} // namespace zk
