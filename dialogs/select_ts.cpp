// Turbo Sound selection dialog.
#include "dialogs/select_ts.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zk {

TSSelectDialog::TSSelectDialog(QWidget* parent, const QStringList& items, int preselected)
    : QDialog(parent)
{
    setObjectName("TSSel");
    setWindowTitle("Select module for Turbo Sound mode");
    setSizeGripEnabled(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(this);
    list_->setObjectName("ListBox1");
    list_->addItems(items);
    // An index outside the list falls back to row 0: with three items, both -1 and 3 select the
    // first.
    list_->setCurrentRow(preselected >= 0 && preselected < items.size() ? preselected : 0);
    // Key presses reach the list itself but mouse events go to its viewport, so the filter has to
    // sit on both.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    v->addWidget(list_);
}

bool TSSelectDialog::eventFilter(QObject* watched, QEvent* e)
{
    // ListBox1MouseUp and ListBox1KeyPress.
    if (watched == list_->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        // A release below the last entry finds no item and falls through to the base class,
        // leaving the dialog open.
        if (QListWidgetItem* item = list_->itemAt(m->position().toPoint())) {
            list_->setCurrentItem(item);
            accept();
            return true;
        }
    } else if (watched == list_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

int TSSelectDialog::selected() const
{
    return list_->currentRow();
}

void TSSelectDialog::addEntry(const QString& text)
{
    list_->addItem(text);
}

void TSSelectDialog::removeEntry(int index)
{
    // Entry 0 is fixed and can't be removed. takeItem hands the item's ownership to the caller,
    // hence the delete.
    if (index > 0 && index < list_->count())
        delete list_->takeItem(index);
}

void TSSelectDialog::setEntryText(int index, const QString& text)
{
    if (QListWidgetItem* item = list_->item(index))
        item->setText(text);
}

int TSSelectDialog::chooseEntry(int preselected)
{
    // The index is checked again here because entries may have been added or removed since the
    // constructor ran.
    list_->setCurrentRow(preselected >= 0 && preselected < list_->count() ? preselected : 0);
    if (exec() != QDialog::Accepted)
        return -1;
    // The row is read after exec returns; the dialog is hidden by then but its list is unchanged.
    return selected();
}

int TSSelectDialog::choose(QWidget* parent, const QStringList& items, int preselected)
{
    TSSelectDialog d(parent, items, preselected);
    return d.chooseEntry(preselected);
}

} // namespace zk
