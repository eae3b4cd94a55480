// Turbo Sound selection dialog.
#include "dialogs/select_ts.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace zk {

TSSelectDialog::TSSelectDialog(QWidget* parent, const QStringList& items, int preselected)
    : QDialog(parent)
{
    setObjectName("TSSel");
    setWindowTitle("Select 2nd module for Turbo Sound");
    auto* v = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("ListBox1");
    list_->addItems(items);
    list_->setCurrentRow(preselected >= 0 && preselected < items.size() ? preselected : 0);
    v->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    v->addWidget(buttons);
}

int TSSelectDialog::selected() const
{
    return list_->currentRow();
}

int TSSelectDialog::choose(QWidget* parent, const QStringList& items, int preselected)
{
    TSSelectDialog d(parent, items, preselected);
    if (d.exec() != QDialog::Accepted)
        return -1;
    return d.selected();
}

} // namespace zk
