// Icons of the tool bar's commands: the desktop's icon theme where it has
// one, else a small picture drawn here, so that no command shows as text
// among icons; and tool tips that name each command's current shortcut.
#pragma once

#include <QIcon>
#include <QString>

class QAction;

namespace zk {

// The icon for a command by its action name ("FileNew1", "ToggleLoopingAll", ...).
QIcon commandIcon(const QString& actionName);
// Keeps the action's tool tip as its caption followed by its shortcut, also
// when the shortcut changes later (hot keys).
void showShortcutInToolTip(QAction* action);

} // namespace zk
