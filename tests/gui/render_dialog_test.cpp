// File, Exports, "Render to file...": the dialog renders the active song in
// the format chosen, with the module's tags; a render cancelled halfway
// leaves neither the file nor a temporary; a failure is shown and keeps the
// dialog open.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include "app/render_dialog.h"
#include "editor/child_window.h"
#include "formats/module_loader.h"
#include "gui_support.h"
#include "tests/cli/decoded_audio.h"

namespace zk {
namespace {

using test::Frame;
using test::openModule;

// Runs `drive` on the render dialog once it is shown modally.
void onRenderDialog(std::function<void(TRenderDlg&)> drive)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        auto* d = qobject_cast<TRenderDlg*>(QApplication::activeModalWidget());
        if (!d)
            return;
        timer->stop();
        timer->deleteLater();
        drive(*d);
    });
    timer->start();
}

void choose(QComboBox* box, const QString& startsWith)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    while (!box->currentText().startsWith(startsWith) && box->currentIndex() + 1 < box->count())
        QTest::keyClick(box, Qt::Key_Down);
}

// Renders through the dialog in the format whose name starts with `format`;
// returns the file the dialog proposed.
QString renderThroughDialog(Frame& f, const QString& format, const QString& typed = QString())
{
    QString proposed;
    onRenderDialog([&](TRenderDlg& d) {
        auto* file = d.findChild<QLineEdit*>("FileEdit");
        proposed = file->text();
        choose(d.findChild<QComboBox*>("FormatBox"), format);
        if (!typed.isEmpty()) {
            file->selectAll();
            QTest::keyClicks(file, typed);
        }
        QTest::mouseClick(d.findChild<QPushButton*>("RenderButton"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 60000));
    });
    f.form->action("RenderToFile")->trigger();
    return proposed;
}

TEST(RenderToFile, RendersTheActiveSongInTheChosenFormat)
{
    Frame f;
    ASSERT_NE(openModule(f, *test::smallSong(), "song.zk2"), nullptr);

    const QString proposed = renderThroughDialog(f, "WAV");
    EXPECT_EQ(proposed, QDir(f.path("")).filePath("song.wav"));
    const test::DecodedAudio wav = test::decodeAudio(f.path("song.wav").toStdString());
    ASSERT_TRUE(wav.ok) << wav.error;
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_GT(wav.frames(), 10000u);

    // Choosing FLAC changes the extension, and the next render starts there.
    EXPECT_EQ(renderThroughDialog(f, "FLAC"), QDir(f.path("")).filePath("song.wav"));
    const test::DecodedAudio flac = test::decodeAudio(f.path("song.flac").toStdString());
    ASSERT_TRUE(flac.ok) << flac.error;
    EXPECT_TRUE(flac.samples == wav.samples);
    EXPECT_EQ(flac.title, "Test tune");
    EXPECT_EQ(flac.author, "Tester");

    // A typed name with another format's extension chooses that format;
    // Opus renders at the rate it takes.
    EXPECT_EQ(renderThroughDialog(f, "FLAC", f.path("typed.opus")), QDir(f.path("")).filePath("song.flac"));
    const test::DecodedAudio opus = test::decodeAudio(f.path("typed.opus").toStdString());
    ASSERT_TRUE(opus.ok) << opus.error;
    EXPECT_EQ(opus.rate, 48000);
    EXPECT_EQ(opus.channels, 2);
}

TEST(RenderToFile, BrowseOffersTheAvailableFormatsAndTakesTheChosenOnesFormat)
{
    Frame f;
    ASSERT_NE(openModule(f, *test::smallSong(), "song.zk2"), nullptr);
    QString filters, proposal;
    onRenderDialog([&](TRenderDlg& d) {
        d.chooseFile = [&](const QString& p, const QString& offered) {
            proposal = p;
            filters = offered;
            return f.path("chosen.mp3");
        };
        QTest::mouseClick(d.findChild<QPushButton*>("BrowseButton"), Qt::LeftButton);
        EXPECT_EQ(d.findChild<QLineEdit*>("FileEdit")->text(), f.path("chosen.mp3"));
        EXPECT_EQ(d.format(), AudioFormat::Mp3);
        EXPECT_TRUE(d.findChild<QSpinBox*>("QualityBox")->isEnabled());
        d.findChild<QPushButton*>("CancelButton")->click();
    });
    f.form->action("RenderToFile")->trigger();
    EXPECT_EQ(proposal, QDir(f.path("")).filePath("song.wav"));
    EXPECT_EQ(filters,
        "WAV files (*.wav);;FLAC files (*.flac);;Ogg Vorbis files (*.ogg);;Opus files (*.opus);;MP3 files "
        "(*.mp3)");
}

TEST(RenderToFile, TheNextRenderOffersTheQualityAndPassesOfTheLast)
{
    Frame f;
    ASSERT_NE(openModule(f, *test::smallSong(), "song.zk2"), nullptr);
    onRenderDialog([&](TRenderDlg& d) {
        choose(d.findChild<QComboBox*>("FormatBox"), "Ogg");
        for (const char* name : { "QualityBox", "PassesBox" }) {
            auto* box = d.findChild<QSpinBox*>(name);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Up);
            QTest::keyClick(box, Qt::Key_Up);
        }
        QTest::mouseClick(d.findChild<QPushButton*>("RenderButton"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 60000));
    });
    f.form->action("RenderToFile")->trigger();
    RenderChoices offered;
    QString file;
    onRenderDialog([&](TRenderDlg& d) {
        offered = d.choices();
        file = d.fileName();
        d.findChild<QPushButton*>("CancelButton")->click();
    });
    f.form->action("RenderToFile")->trigger();
    EXPECT_EQ(offered.quality, 1); // from the encoder's default (-1) two steps up
    EXPECT_EQ(offered.passes, 3);
    EXPECT_EQ(file, QDir(f.path("")).filePath("song.ogg"));
    // The render ran three times through the song: its 16 and 12 lines at
    // speed 4, then twice more from the loop, the 12 lines.
    const test::DecodedAudio rendered = test::decodeAudio(f.path("song.ogg").toStdString());
    ASSERT_TRUE(rendered.ok) << rendered.error;
    const EmulatorSettings& s = f.form->emulator().Config().Settings();
    const double ticks = (16 + 12) * 4 + 2 * 12 * 4;
    EXPECT_NEAR(static_cast<double>(rendered.frames()), ticks * s.SampleRate * 1000 / s.Interrupt_Freq, 1000);
}

// Stems: a file per channel named after the chosen file, each with the
// other channels silent, and the mix, which is the plain render; the next
// render offers stems again.
TEST(RenderToFile, StemsGiveAFilePerChannelAndTheMix)
{
    Frame f;
    ASSERT_NE(openModule(f, *test::smallSong(), "song.zk2"), nullptr);
    renderThroughDialog(f, "WAV");
    bool offeredAgain = false;
    onRenderDialog([&](TRenderDlg& d) {
        QTest::mouseClick(d.findChild<QCheckBox*>("StemsBox"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton*>("RenderButton"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 20000));
    });
    f.form->action("RenderToFile")->trigger();
    onRenderDialog([&](TRenderDlg& d) {
        offeredAgain = d.findChild<QCheckBox*>("StemsBox")->isChecked();
        d.findChild<QPushButton*>("CancelButton")->click();
    });
    f.form->action("RenderToFile")->trigger();
    EXPECT_TRUE(offeredAgain);
    EXPECT_EQ(QDir(f.path("")).entryList(QDir::Files),
        (QStringList { "song-A.wav", "song-B.wav", "song-C.wav", "song-mix.wav", "song.wav", "song.zk2" }));

    const test::DecodedAudio plain = test::decodeAudio(f.path("song.wav").toStdString());
    const test::DecodedAudio mix = test::decodeAudio(f.path("song-mix.wav").toStdString());
    ASSERT_TRUE(mix.ok) << mix.error;
    EXPECT_TRUE(mix.samples == plain.samples);
    for (const char* stem : { "song-A.wav", "song-B.wav" }) {
        SCOPED_TRACE(stem);
        const test::DecodedAudio one = test::decodeAudio(f.path(stem).toStdString());
        ASSERT_TRUE(one.ok) << one.error;
        EXPECT_EQ(one.frames(), mix.frames());
        EXPECT_FALSE(one.samples == mix.samples);
        EXPECT_TRUE(
            std::any_of(one.samples.begin(), one.samples.end(), [&](auto v) { return v != one.samples[0]; }));
    }
}

// A song of many hours: no render of it ends before the test cancels it.
std::unique_ptr<TModule> longSong()
{
    auto m = test::smallSong();
    m->Speed = 31;
    m->ensurePattern(0).Length = 256;
    m->Positions.Length = 256;
    for (int i = 0; i < 256; ++i)
        m->Positions.Pattern[i] = 0;
    return m;
}

TEST(RenderToFile, ACancelledRenderLeavesNoFileAndNoTemporary)
{
    Frame f;
    ASSERT_NE(openModule(f, *longSong(), "long.zk2"), nullptr);
    // The render reads its own copy of the song: playback goes on beside it.
    f.form->PlayFromStart();
    ASSERT_TRUE(f.form->isPlaying());
    bool closed = false;
    onRenderDialog([&](TRenderDlg& d) {
        choose(d.findChild<QComboBox*>("FormatBox"), "Ogg");
        auto* progress = d.findChild<QProgressBar*>("RenderProgress");
        auto* render = d.findChild<QPushButton*>("RenderButton");
        QTest::mouseClick(render, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return progress->value() > 0; }, 60000));
        EXPECT_FALSE(render->isEnabled());
        EXPECT_FALSE(d.findChild<QLineEdit*>("FileEdit")->isEnabled());
        QTest::mouseClick(d.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.rendering(); }, 60000));
        QTest::qWait(100); // the poll that sees the end
        EXPECT_TRUE(d.isVisible()); // the first Cancel stops the render only
        EXPECT_TRUE(render->isEnabled());
        EXPECT_EQ(progress->value(), 0);
        QTest::mouseClick(d.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
        closed = !d.isVisible();
    });
    f.form->action("RenderToFile")->trigger();
    EXPECT_TRUE(f.form->isPlaying());
    f.form->StopPlayback();
    EXPECT_TRUE(closed);
    EXPECT_EQ(QDir(f.path("")).entryList(QDir::Files), QStringList { "long.zk2" });
}

// A render whose file is the module open in a window (here through a link)
// is refused: the module's file would be gone with nothing to say so.
TEST(RenderToFile, TheFileOfAnOpenModuleIsRefused)
{
    Frame f;
    ASSERT_NE(openModule(f, *test::smallSong(), "song.zk2"), nullptr);
    auto bytes = [&] {
        QFile file(f.path("song.zk2"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(QFile::link(f.path("song.zk2"), f.path("song.wav")));
    QString text;
    bool open = false;
    onRenderDialog([&](TRenderDlg& d) {
        test::answerNextBox(QMessageBox::Ok, &text);
        QTest::mouseClick(d.findChild<QPushButton*>("RenderButton"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 60000));
        open = d.isVisible() && !d.rendering();
        d.findChild<QPushButton*>("CancelButton")->click();
    });
    f.form->action("RenderToFile")->trigger();
    EXPECT_TRUE(open);
    EXPECT_EQ(text, "\"song.wav\" is the module open in window 1; choose another file.");
    EXPECT_EQ(bytes(), before);
}

TEST(RenderToFile, AFailureIsShownAndTheDialogStaysOpen)
{
    Frame f;
    ASSERT_NE(openModule(f, *test::smallSong(), "song.zk2"), nullptr);
    QString text;
    bool open = false;
    onRenderDialog([&](TRenderDlg& d) {
        auto* file = d.findChild<QLineEdit*>("FileEdit");
        file->selectAll();
        QTest::keyClicks(file, f.path("absent/x.mp3"));
        test::answerNextBox(QMessageBox::Ok, &text);
        QTest::mouseClick(d.findChild<QPushButton*>("RenderButton"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 60000));
        open = d.isVisible();
        d.findChild<QPushButton*>("CancelButton")->click();
    });
    f.form->action("RenderToFile")->trigger();
    EXPECT_TRUE(open);
    EXPECT_TRUE(text.contains("No such file or directory")) << text.toStdString();
    EXPECT_FALSE(QDir(f.path("absent")).exists());
}

} // namespace
} // namespace zk
