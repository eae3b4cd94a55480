// Tab on the editor window's "Patterns" tab: every control in reading order,
// round from the last to the first, and the pattern editor keeps Tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <algorithm>

#include "editor/child_window.h"
#include "editor/position_list.h"
#include "editor/tracks_view.h"
#include "gui_support.h"

namespace zk {
namespace {

// The control of the order that holds the focus (a spin box for its text field).
QString focused(const TMDIChild& w)
{
    const std::vector<QWidget*> order = w.patternsTabOrder();
    for (QWidget* f = QApplication::focusWidget(); f; f = f->parentWidget())
        if (std::find(order.begin(), order.end(), f) != order.end())
            return f->objectName();
    return "(outside)";
}

TEST(TabOrder, WalksThePatternsTabInReadingOrder)
{
    test::Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    QApplication::setActiveWindow(f.form.get());
    const QStringList readingOrder = { "qt_tabwidget_tabbar", // "Patterns", "Samples", ...
        "SpeedButton26", "SpeedButton27", "UpDown1", "UpDown5", // load, save, pattern, length
        "UpDown3", "UpDown2", // speed, octave
        "SpeedButton22", "UpDown12", "SpeedButton15", "SpeedButton16", "SpeedButton17", "SpeedButton18",
        "SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4", // Chan A, T, N, E
        "SpeedButton5", "SpeedButton6", "SpeedButton7", "SpeedButton8", // Chan B
        "SpeedButton9", "SpeedButton10", "SpeedButton11", "SpeedButton12", // Chan C
        "Edit3", "Edit4", "StringGrid1", "AutoHL", "UpDown15", "TSBut", "Tracks" };
    QStringList walked;
    w->findChild<QTabBar*>()->setFocus();
    QApplication::processEvents();
    for (int i = 0; i < readingOrder.size(); ++i) {
        walked << focused(*w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, readingOrder);
    // The pattern editor takes Tab and Shift+Tab for its own columns.
    EXPECT_EQ(QApplication::focusWidget(), w->tracks());
    QTest::keyClick(w->tracks(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->tracks());

    // Below the pattern editor, then round to the top; Shift+Tab goes back.
    struct Step {
        QWidget* from;
        bool back;
        const char* to;
    };
    const Step steps[] = {
        { test::control<QCheckBox>(w, "chk1"), false, "DuplicateNoteParams" },
        { test::control<QCheckBox>(w, "BeetweenPatterns"), false, "qt_tabwidget_tabbar" },
        { w->findChild<QTabBar*>(), true, "BeetweenPatterns" },
        { test::control<QLineEdit>(w, "Edit3"), true, "SpeedButton12" },
        { w->positionList(), true, "Edit4" },
        { w->positionList(), false, "AutoHL" },
    };
    for (const Step& s : steps) {
        s.from->setFocus();
        QApplication::processEvents();
        if (s.back)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focused(*w), s.to) << "from " << s.from->objectName().toStdString();
    }
}

} // namespace
} // namespace zk
