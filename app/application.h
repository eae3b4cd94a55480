// The tracker's QApplication: the title, and the last-resort error handler
// that offers to reset the settings file and then ends the program.
#pragma once

#include <QApplication>

namespace zk {

class TrackerApplication final : public QApplication {
public:
    TrackerApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Shows the reset offer for an exception no handler took, then quits.
    static void AppException(const QString& what);
};

} // namespace zk
