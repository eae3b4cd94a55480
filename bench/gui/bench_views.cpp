// What one repaint costs the window thread on the offscreen platform: the
// pattern view of the demo song in a 1600 x 1000 main window (target: under
// 2 ms), and the sound dock with a picture of two chips.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "app/main_window.h"
#include "editor/child_window.h"
#include "editor/sound_view.h"
#include "editor/tracks_view.h"

namespace {

void BM_PatternViewPaint(benchmark::State& state)
{
    QTemporaryDir dir;
    zk::TMainForm form(dir.filePath("config.ini"));
    form.setFixedSize(1600, 1000); // the frame does not shrink round its one window
    form.show();
    zk::TMDIChild* w = form.CreateModuleWindow(ZK_SOURCE_DIR "/resources/demo.zk2");
    if (!w) {
        state.SkipWithError("the demo did not load");
        return;
    }
    // One window fills the frame.
    w->subWindow()->showMaximized();
    QApplication::processEvents();
    zk::TTracks* tracks = w->tracks();
    QImage image(tracks->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        tracks->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["width"] = tracks->width();
    state.counters["height"] = tracks->height();
    state.counters["rows"] = tracks->VisibleLines;
}
BENCHMARK(BM_PatternViewPaint)->Unit(benchmark::kMicrosecond);

void BM_SoundViewPaint(benchmark::State& state)
{
    zk::SoundTap tap;
    // A picture of two chips: square waves in every channel.
    for (int block = 0; block < 4; ++block)
        for (int chip = 0; chip < 2; ++chip)
            for (int i = 0; i < 64; ++i)
                tap.channelRun(chip, 16, 1u << 16,
                    { static_cast<int16_t>(i % 2 ? 20000 : 0), static_cast<int16_t>(i % 4 < 2 ? 9000 : 0),
                        static_cast<int16_t>(i % 8 < 4 ? 30000 : 0) });
    const zk::RegisterFrame frames[2] {};
    tap.publish(nullptr, 0, 16, 2, frames);
    zk::TSoundView view(tap, nullptr);
    view.resize(800, 160);
    view.refresh();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SoundViewPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
