// The toggle-samples window.
#include "dialogs/toggle_samples.h"

#include <QCheckBox>
#include <QHideEvent>

#include "core/module.h"
#include "core/module_edit.h"
#include "formats/text_notation.h"

namespace zk {

TToglSams::TToglSams(QWidget* parent, std::function<ModuleEditor*()> activeModule,
    std::function<std::vector<ModuleEditor*>()> allModules)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , activeModule_(std::move(activeModule))
    , allModules_(std::move(allModules))
{
    setObjectName("ToglSams");
    setWindowTitle("Toggle samples");
    int boxHeight = 0;
    for (int n = 1; n <= 31; ++n) {
        auto* c = new QCheckBox(QString(QChar(SampleNumberText(static_cast<uint8_t>(n)))), this);
        c->setObjectName(QString("CheckBox%1").arg(n));
        c->setProperty("sample", n);
        c->setChecked(true);
        boxHeight = c->sizeHint().height();
        // Four columns of eight: 1..8, 9..16, 17..24, 25..31.
        const int column = (n - 1) / 8, row = (n - 1) % 8;
        // Sample 12 gives column 1, row 3: x is 48 and, with boxes 20 high, y is 92.
        c->setGeometry(8 + 40 * column, 8 + row * (boxHeight + 8), 32, boxHeight);
        // Uses clicked, which setChecked does not emit, so showModule can set the boxes without
        // writing back to a module.
        connect(c, &QCheckBox::clicked, this, [this, n] { CheckBoxClick(n); });
        boxes_[static_cast<size_t>(n - 1)] = c;
    }
    // Eight rows of boxHeight + 8 plus the top margin of 8 make 8 * boxHeight + 72.
    setFixedSize(164, 8 * boxHeight + 72);
}

void TToglSams::showModule(const TModule* m)
{
    for (int n = 1; n <= 31; ++n) {
        const TSample* s = m ? m->Samples[static_cast<size_t>(n)].get() : nullptr;
        box(n)->setChecked(!s || s->Enabled);
    }
}

void TToglSams::CheckBoxClick(int sample)
{
    // The box has already flipped when clicked arrives, so isChecked below is the new state.
    ModuleEditor* m = activeModule_ ? activeModule_() : nullptr;
    if (m && sample >= 1 && sample <= 31)
        m->SetSampleEnabled(sample, box(sample)->isChecked());
}

void TToglSams::FormHide()
{
    if (!allModules_)
        return;
    // Goes through all modules, since samples may have been silenced in several as the active
    // window changed.
    for (ModuleEditor* m : allModules_())
        if (m)
            m->EnableAllSamples();
}

void TToglSams::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    // A spontaneous hide comes from the window system, such as minimising, and leaves the silenced
    // samples as they are.
    if (!e->spontaneous())
        FormHide();
}

} // namespace zk
