// The file question of the sample, ornament and pattern text files: a text
// file to load or save, starting in the folder of the file chosen last.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zk {

// Empty when cancelled. Tests replace it to answer without a dialog.
extern std::function<QString(QWidget* parent, const QString& caption, bool save)> chooseTextFile;

} // namespace zk

namespace zk {

// A message of the sample or ornament page ("Zelvik Tracker II" box). Tests
// replace it to collect the texts.
extern std::function<void(QWidget* parent, const QString& text)> showPageMessage;

} // namespace zk
