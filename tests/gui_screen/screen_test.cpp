// The main window on a screen of a given size (the first argument, e.g.
// 1024x700) with window-manager borders: its frame, title bar included,
// stays inside the screen's available area on the first start and after a
// restore, and at 1024x700 the pattern view keeps at least 16 rows. Each
// size is its own process, since the screen is fixed when the application
// starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/main_window.h"
#include "editor/child_window.h"
#include "editor/tracks_view.h"
#include "gui/gui_support.h"

namespace zk {
namespace {

QSize screenSize;

// Lets the frame's placement settle: the check after the last move waits a
// little, and a loaded machine may take long to run it.
void settle(const TMainForm& form)
{
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.frameCheckPending(); }, 60000));
    QApplication::processEvents();
}

void expectFrameInside(const TMainForm& form, const char* when)
{
    const QRect available = form.screen()->availableGeometry();
    const QRect frame = form.frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << when << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height() << " on " << available.width() << "x" << available.height();
    // The borders are really there, so the title bar is part of what is checked.
    EXPECT_GT(form.geometry().top(), frame.top()) << when;
}

TEST(ScreenFit, AFirstStartWithoutFilesFitsTheScreen)
{
    test::app();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    std::unique_ptr<TMainForm> form(createMainForm({}));
    settle(*form);
    expectFrameInside(*form, "first start without files");
}

TEST(ScreenFit, TheFrameStaysOnTheScreenAndThePatternViewKeepsItsRows)
{
    test::app();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), screenSize);
    std::unique_ptr<TMainForm> form(createMainForm({ QStringLiteral(ZK_SOURCE_DIR "/resources/demo.zk2") }));
    settle(*form);
    ASSERT_EQ(form->GetChildsCount(), 1);
    expectFrameInside(*form, "first start");
    TMDIChild* w = form->activeChild();
    ASSERT_NE(w, nullptr);
    const int rows = w->tracks()->VisibleLines;
    std::printf("%dx%d: frame %dx%d, pattern rows %d\n", screenSize.width(), screenSize.height(),
        form->frameGeometry().width(), form->frameGeometry().height(), rows);
    if (screenSize.height() <= 700) {
        EXPECT_GE(rows, 16);
    }

    // A normal place larger than the screen and partly off it comes back
    // inside when the window is restored to it.
    form->setGeometry(-50, -40, screenSize.width() + 300, screenSize.height() + 200);
    form->showMaximized();
    settle(*form);
    form->showNormal();
    settle(*form);
    expectFrameInside(*form, "after a restore");

    // A second file: the frame grows around both windows, still inside.
    form->CheckCommandLine({ QStringLiteral(ZK_SOURCE_DIR "/resources/demo.zk2") });
    settle(*form);
    expectFrameInside(*form, "two windows");
    for (QMdiSubWindow* s : form->mdiArea()->subWindowList())
        if (auto* c = qobject_cast<TMDIChild*>(s->widget()))
            c->setModified(false);
}

} // namespace
} // namespace zk

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const QString size = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("1024x700");
    const QStringList wh = size.split('x');
    if (wh.size() != 2 || wh[0].toInt() <= 0 || wh[1].toInt() <= 0) {
        std::fprintf(stderr, "usage: %s WIDTHxHEIGHT [gtest options]\n", argv[0]);
        return 2;
    }
    zk::screenSize = QSize(wh[0].toInt(), wh[1].toInt());
    // One offscreen screen of that size whose windows get borders and a title bar.
    QTemporaryDir dir;
    const QString configPath = dir.filePath("screen.json");
    QFile json(configPath);
    if (!json.open(QIODevice::WriteOnly))
        return 2;
    json.write(QString(R"({"windowFrameMargins": true, "screens": [{"name": "test", "x": 0, "y": 0,)"
                       R"( "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(zk::screenSize.width())
                   .arg(zk::screenSize.height())
                   .toUtf8());
    json.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configPath));
    qputenv("SDL_AUDIODRIVER", "dummy");
    return RUN_ALL_TESTS();
}
