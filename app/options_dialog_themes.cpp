// The options dialog: the colour themes of the Window page and the hot-key capture.
#include "app/options_dialog.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include "app/main_window.h"
#include "app/options_dialog_tables.h"
#include "dialogs/hot_keys.h"
#include "editor/color_themes.h"

namespace zk {

using namespace options;

// ---- Colour themes ----------------------------------------------------------

void TForm1::refillThemes()
{
    // Clearing, filling and selecting rows all emit row-change signals; blocking them keeps a
    // refill from being taken for a choice by the user.
    const QSignalBlocker b(themeList_);
    themeList_->clear();
    for (const TColorTheme& t : form_.themes())
        themeList_->addItem(t.name);
    // A negative index means that no theme is current, so the first one is applied. The index is
    // then read again below instead of being kept from before the call.
    if (form_.currentThemeIndex() < 0)
        form_.ApplyTheme(0);
    themeList_->setCurrentRow(form_.currentThemeIndex());
    setThemeButtons();
    showThemeColors();
}

// Save, rename and delete are for user themes only. The row is -1 when nothing is selected, so the
// range test has to come before the list is indexed.
void TForm1::setThemeButtons()
{
    const int row = themeList_->currentRow();
    const bool user = row >= 0 && row < static_cast<int>(form_.themes().size())
        && !form_.themes()[static_cast<size_t>(row)].fixed;
    themeSave_->setEnabled(user);
    themeRename_->setEnabled(user);
    themeDelete_->setEnabled(user);
}

// Reloads `colors_`, the working copy that colorLabelClick edits, from the current theme and
// repaints the labels from it. All eight are repainted because they share colours: label 2 is
// drawn with colours 2 and 3, and so is label 3, so a change of colour 2 shows on both.
void TForm1::showThemeColors()
{
    const int i = form_.currentThemeIndex();
    if (i < 0)
        return;
    const auto c = form_.themes()[static_cast<size_t>(i)].colors();
    std::copy(c.begin(), c.end(), colors_.begin());
    for (int k = 0; k < 8; ++k) {
        QLabel* l = colorLabels_[static_cast<size_t>(k)];
        QPalette p = l->palette();
        p.setColor(QPalette::Window, fromWinColor(colors_[static_cast<size_t>(ColorLabels[k].background)]));
        p.setColor(QPalette::WindowText, fromWinColor(colors_[static_cast<size_t>(ColorLabels[k].text)]));
        l->setPalette(p);
    }
}

// Selects the row with signals blocked, so that doing so does not report another row change. The
// selection comes before setThemeButtons, which reads the list's current row.
void TForm1::themeListClick(int row)
{
    if (row < 0 || row >= static_cast<int>(form_.themes().size()))
        return;
    {
        const QSignalBlocker b(themeList_);
        themeList_->setCurrentRow(row);
    }
    setThemeButtons();
    form_.ApplyTheme(row);
}

// Asks again until the name is neither blank nor taken, or the user cancels. `name` goes in as the
// proposal and comes out as typed: trimming serves only the blank test, so outer spaces stay.
// Confirming the name of an existing theme simply asks again.
bool TForm1::askThemeName(const QString& prompt, QString& name)
{
    for (;;) {
        if (!askText(prompt, name))
            return false;
        if (!name.trimmed().isEmpty() && findTheme(form_.themes(), name) < 0)
            return true;
    }
}

void TForm1::themeClone()
{
    const int row = themeList_->currentRow();
    if (row < 0 || row >= static_cast<int>(form_.themes().size()))
        return;
    // Taken by value, so the new name goes to the copy and the source theme keeps its own.
    TColorTheme copy = form_.themes()[static_cast<size_t>(row)];
    QString name = copy.name;
    if (!askThemeName("Enter new theme name", name))
        return;
    copy.name = name;
    form_.addTheme(copy);
    refillThemes();
}

void TForm1::themeRename()
{
    const int row = themeList_->currentRow();
    if (row < 0 || row >= static_cast<int>(form_.themes().size())
        || form_.themes()[static_cast<size_t>(row)].fixed)
        return;
    QString name = form_.themes()[static_cast<size_t>(row)].name;
    if (!askThemeName("Enter new name", name))
        return;
    form_.renameTheme(row, name);
    refillThemes();
}

void TForm1::themeDelete()
{
    const int row = themeList_->currentRow();
    if (row < 0 || row >= static_cast<int>(form_.themes().size())
        || form_.themes()[static_cast<size_t>(row)].fixed)
        return;
    // Any answer but OK, closing the box included, keeps the theme.
    if (QMessageBox::warning(this, MessageCaption, "Are you sure?", QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    form_.deleteTheme(row);
    refillThemes();
}

void TForm1::themeSave()
{
    const int row = themeList_->currentRow();
    if (row < 0 || row >= static_cast<int>(form_.themes().size())
        || form_.themes()[static_cast<size_t>(row)].fixed)
        return;
    const TColorTheme& t = form_.themes()[static_cast<size_t>(row)];
    // A theme named "Night" is proposed as "Night.zkt", in the last used folder once there is one.
    const QString proposed = t.name + ".zkt";
    const QString path
        = askThemeFile(true, themeFolder_.isEmpty() ? proposed : themeFolder_ + "/" + proposed);
    if (path.isEmpty())
        return;
    // Remembered before the write, so the next file prompt starts in this folder even if writing
    // fails.
    themeFolder_ = QFileInfo(path).absolutePath();
    const std::string error = writeThemeFile(path, t);
    if (!error.empty())
        QMessageBox::warning(this, MessageCaption, QString::fromStdString(error));
}

void TForm1::themeLoad()
{
    const QString path = askThemeFile(false, themeFolder_);
    if (path.isEmpty())
        return;
    themeFolder_ = QFileInfo(path).absolutePath();
    const int cur = form_.currentThemeIndex();
    // The reader is given a theme in every case: the current one, or the first built-in when none
    // is current.
    const TColorTheme current = cur >= 0 ? form_.themes()[static_cast<size_t>(cur)] : builtInThemes().front();
    TColorTheme t;
    const std::string error = readThemeFile(path, current, t);
    if (!error.empty()) {
        QMessageBox::warning(this, MessageCaption, QString::fromStdString(error));
        return;
    }
    // Unlike cloning, loading does not ask for a name; a clash with a listed theme is settled
    // here, before the theme is added.
    t.name = uniqueThemeName(form_.themes(), t.name);
    form_.addTheme(t);
    refillThemes();
}

// Edits the current theme, which is looked up from the form and not from the list's selected row.
// A fixed theme is never changed: the user may clone it, and the click ends there, so the colour
// has to be clicked again afterwards.
void TForm1::colorLabelClick(int label)
{
    const int cur = form_.currentThemeIndex();
    if (cur < 0)
        return;
    if (form_.themes()[static_cast<size_t>(cur)].fixed) {
        if (QMessageBox::question(this, MessageCaption,
                "Cannot change fixed ZK theme. Do you want to clone it?", QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes) {
            // themeClone copies the list's selected row, so the selection is first moved to the
            // current theme. The blocker lasts until the clone is done.
            const QSignalBlocker b(themeList_);
            themeList_->setCurrentRow(cur);
            themeClone();
        }
        return;
    }
    const size_t k = static_cast<size_t>(ColorLabels[label].edits);
    const QColor picked = pickColor(fromWinColor(colors_[k]));
    if (picked.isValid())
        colors_[k] = toWinColor(picked);
    // The labels' colours (changed or not) become the theme's.
    TColorTheme t;
    // `t` serves only to carry the eight colours; its name is left as constructed, and the theme
    // to change is told by `cur`.
    std::array<WinColor, 8> c {};
    std::copy(colors_.begin(), colors_.end(), c.begin());
    t.setColors(c);
    form_.setThemeColors(cur, t);
    showThemeColors();
}

// ---- Hot keys ---------------------------------------------------------------

void TForm1::HotKeyListKeyDown(QKeyEvent* e)
{
    QTreeWidgetItem* item = HotKeyList->currentItem();
    if (!item)
        return;
    // The row number doubles as the command number passed to ApplyHotKey, so the list must keep
    // its rows in command order; sorting it would bind keys to the wrong commands.
    const int row = HotKeyList->indexOfTopLevelItem(item);
    const QString text = hotKeyText(*e);
    if (text.isEmpty())
        return;
    // A text of one character, such as "A", is refused before the system-key and duplicate tests.
    if (text.size() == 1) {
        QMessageBox::information(this, MessageCaption, "Can't assing the \"" + text + "\" key.");
        return;
    }
    if (isSystemKey(text)) {
        QMessageBox::information(this, MessageCaption, "Error: Key \"" + text + "\" is a system key.");
        return;
    }
    // A negative result means the key is free. Otherwise the result indexes HotKeyCommands, and
    // the key stays with its holder: it has to be released there before it can be given to another
    // command.
    if (const int other = form_.hotKeys().assignedTo(text); other >= 0) {
        QMessageBox::information(this, MessageCaption,
            "Key \"" + text + "\" already assigned to \"" + HotKeyCommands[static_cast<size_t>(other)].name
                + "\" function.");
        return;
    }
    form_.ApplyHotKey(row, text);
    item->setText(1, text);
}

} // namespace zk
