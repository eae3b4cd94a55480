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
class ModuleEditor;

class TToglSams final : public QDialog {
    Q_OBJECT
public:
    // `activeModule` gives the active editor window's editing layer (or
    // null); `allModules` every open window's, for FormHide.
    TToglSams(QWidget* parent, std::function<ModuleEditor*()> activeModule,
        std::function<std::vector<ModuleEditor*>()> allModules);

    QCheckBox* box(int sample) const { return boxes_[static_cast<size_t>(sample - 1)]; }
    // Sets the 31 boxes from a module's samples (absent samples are ticked).
    void showModule(const TModule* m);
    void CheckBoxClick(int sample);
    void FormHide();

protected:
    void hideEvent(QHideEvent* e) override;

private:
    std::array<QCheckBox*, 31> boxes_ {};
    std::function<ModuleEditor*()> activeModule_;
    std::function<std::vector<ModuleEditor*>()> allModules_;
};

} // namespace zk
