// TToglSams, "Toggle samples": a tool window of 31 check boxes, one per
// sample, that silences the unticked samples of the active editor window's
// module during playback. Hiding the window switches every sample of every
// open module on again; the boxes keep their states.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;

namespace zk {

struct TModule;

class TToglSams final : public QDialog {
    Q_OBJECT
public:
    // `activeModule` gives the active editor window's module (or null);
    // `allModules` every open window's module, for FormHide.
    // `whilePaused` runs a change that creates a sample with the playback
    // thread held.
    TToglSams(QWidget* parent, std::function<TModule*()> activeModule,
        std::function<std::vector<TModule*>()> allModules,
        std::function<void(const std::function<void()>&)> whilePaused);

    QCheckBox* box(int sample) const { return boxes_[static_cast<size_t>(sample - 1)]; }
    // Sets the 31 boxes from a module's samples (absent samples are ticked).
    void showModule(const TModule* m);
    void CheckBoxClick(int sample);
    void FormHide();

protected:
    void hideEvent(QHideEvent* e) override;

private:
    std::array<QCheckBox*, 31> boxes_ {};
    std::function<TModule*()> activeModule_;
    std::function<std::vector<TModule*>()> allModules_;
    std::function<void(const std::function<void()>&)> whilePaused_;
};

} // namespace zk
