// "Save with ZX Spectrum player": the parameters dialog's linked address
// boxes, clamping and hints for both player images and for "Hobeta without
// player", and the export command from the menu action to the file.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "app/export_zx.h"
#include "dialogs/exp_dlg.h"
#include "editor/child_window.h"
#include "formats/module_loader.h"
#include "formats/pt3_writer.h"
#include "formats/zx_cost.h"
#include "gui_support.h"
#include "tests/formats/sized_module.h"

namespace zk {
namespace {

using test::Frame;

// Reads a hint by the label's objectName. A name the dialog lacks yields "(no X)", so the
// comparison fails with the name in its output instead of dereferencing null.
QString label(const TExpDlg& d, const char* name)
{
    const QLabel* l = d.findChild<QLabel*>(name);
    return l ? l->text() : QString("(no %1)").arg(name);
}

TEST(ExportZxDialog, HintsForTheOneChipPlayer)
{
    test::app();
    TExpDlg d;
    EXPECT_EQ(d.windowTitle(), "ZX Spectrum PT3/TS player parameters");
    d.setLoadAddress(0xC000);
    // The arguments are player code, player variables, first module and second module, laid out in
    // that order from the load address. Variables start at C000 + 651 = C651 and the module at
    // C651 + 21D = C86E. The total is 186E, so the highest address in Label1 is 10000 - 186E =
    // E792. A zero fourth size means no second module, hence the dashes.
    d.setSizes(0x651, 0x21D, 0x1000, 0);
    EXPECT_EQ(label(d, "Label1"), "Compilation address (maxE792):");
    EXPECT_EQ(label(d, "InitValue"), "C000");
    EXPECT_EQ(label(d, "PlayValue"), "C005");
    EXPECT_EQ(label(d, "MuteValue"), "C008");
    EXPECT_EQ(label(d, "SetupValue"), "(C00A)");
    EXPECT_EQ(label(d, "PositionValue"), "(C00B)");
    EXPECT_EQ(label(d, "PlayerLengthValue"), "0651");
    EXPECT_EQ(label(d, "VarsAddressValue"), "C651");
    EXPECT_EQ(label(d, "VarsLengthValue"), "021D");
    EXPECT_EQ(label(d, "ModuleAddressValue"), "C86E");
    EXPECT_EQ(label(d, "ModuleLengthValue"), "1000");
    EXPECT_EQ(label(d, "Module2AddressValue"), "----");
    EXPECT_EQ(label(d, "Module2LengthValue"), "----");
    EXPECT_TRUE(
        d.findChild<QPlainTextEdit*>("Memo1")->toPlainText().contains("No loop example (play once):"));
}

TEST(ExportZxDialog, HintsForThePairAndForHobetaWithoutPlayer)
{
    test::app();
    TExpDlg d;
    d.setLoadAddress(0x8000);
    // Code and variables take 951 + 2BB = C0C, which puts the first module at 8C0C and the second,
    // 800 further on, at 940C. With a second module the position hint is blank, while its
    // parentheses stay.
    d.setSizes(0x951, 0x2BB, 0x800, 0x400);
    EXPECT_EQ(label(d, "PositionValue"), "(----)");
    EXPECT_EQ(label(d, "ModuleAddressValue"), "8C0C");
    EXPECT_EQ(label(d, "Module2AddressValue"), "940C");
    EXPECT_EQ(label(d, "Module2LengthValue"), "0400");
    d.findChild<QRadioButton*>("FormatButton1")->click();
    EXPECT_EQ(d.exportType(), ZxExportType::HobetaWithoutPlayer);
    // The modules alone take 800 + 400 = C00, which would allow F400; the expected limit is 10 hex
    // lower, so the limit here is not simply 10000 less the two sizes.
    EXPECT_EQ(label(d, "Label1"), "Compilation address (maxF3F0):");
    for (const char* n :
        { "InitValue", "PlayValue", "MuteValue", "PlayerLengthValue", "VarsAddressValue", "VarsLengthValue" })
        EXPECT_EQ(label(d, n), "----") << n;
    EXPECT_EQ(label(d, "SetupValue"), "(----)");
    // With no player or variables in front, the first module sits at the load address itself and
    // the second 800 after it.
    EXPECT_EQ(label(d, "ModuleAddressValue"), "8000");
    EXPECT_EQ(label(d, "Module2AddressValue"), "8800");
}

TEST(ExportZxDialog, LinkedAddressBoxesAndClamping)
{
    test::app();
    TExpDlg d;
    d.setLoadAddress(0x4000);
    d.setSizes(0x3000, 0x1000, 0x1000, 0); // Z = 0x5000
    auto* hex = d.findChild<QLineEdit*>("Edit1");
    auto* dec = d.findChild<QLineEdit*>("Edit2");
    EXPECT_EQ(hex->text(), "4000");
    EXPECT_EQ(dec->text(), "16384");
    // setLoadAddress has already filled the box with "4000"; without clearing it the typed digits
    // would join that text.
    hex->clear();
    QTest::keyClicks(hex, "c000");
    EXPECT_EQ(dec->text(), "49152");
    // The decimal box follows the typed C000 unclamped, while loadAddress() and the hints use
    // 10000 - 5000 = B000. The typed text has to stay as it is, since the backspace below must
    // turn "c000" into "c00" and not shorten a rewritten "B000".
    EXPECT_EQ(d.loadAddress(), 0xB000) << "clamped to 65536 - Z";
    EXPECT_EQ(label(d, "InitValue"), "B000");
    QTest::keyClicks(hex, "\b"); // "c00"
    EXPECT_EQ(dec->text(), "3072");
    QTest::keyClicks(hex, "g"); // not a hex digit: the value is not taken
    EXPECT_EQ(dec->text(), "3072");
    EXPECT_EQ(d.loadAddress(), 0x0C00);
    dec->clear();
    QTest::keyClicks(dec, "32768");
    EXPECT_EQ(hex->text(), "8000");
    EXPECT_EQ(d.loadAddress(), 0x8000);
    // 8000 plus 3000 of code and 1000 of variables.
    EXPECT_EQ(label(d, "ModuleAddressValue"), "C000");
}

TEST(ExportZxCommand, MenuActionWritesTheChosenContainer)
{
    Frame f;
    const auto song = test::smallSong();
    const QString path = f.path("tune.zk2");
    ASSERT_TRUE(SaveModuleFile(path.toStdString(), *song, nullptr, SaveFormat::Text).ok());
    TMDIChild* w = f.form->CreateModuleWindow(path);
    ASSERT_NE(w, nullptr);
    ExportZX& e = f.form->exportZX();
    QString proposed;
    // The two hooks stand in for running the modal dialogs: each sets the dialog up as a user
    // would, and returning true accepts it. They must be set before the action is triggered.
    e.runParameters = [](TExpDlg& d) {
        d.setLoadAddress(0x9000);
        d.setExportType(ZxExportType::Ay);
        return true;
    };
    e.runFileDialog = [&](QFileDialog& fd) {
        // Taken before selectFile replaces it, so that this is the name the command offered: the
        // module's own name with the suffix of the Ay type chosen above.
        proposed = fd.selectedFiles().value(0);
        EXPECT_EQ(fd.defaultSuffix(), "ay");
        // Picks a type other than the dialog's Ay, so the checks below can tell that the file
        // filter decides what is written.
        fd.selectNameFilter("ZX tape files (TAP) (*.tap)");
        fd.selectFile(f.path("out.tap"));
        return true;
    };
    ASSERT_EQ(f.form->activeChild(), w);
    ASSERT_TRUE(f.form->action("SaveforZXMenu")->isEnabled());
    f.form->action("SaveforZXMenu")->trigger();
    EXPECT_TRUE(proposed.endsWith("/tune.ay")) << proposed.toStdString();
    QFile out(f.path("out.tap"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray b = out.readAll();
    // A TAP file opens with a two-byte block length, then the header's flag and type bytes; the
    // name follows at offset 4, padded with spaces to ten characters.
    EXPECT_EQ(b.mid(4, 10), "zkplayer  ");
    // The start address is stored low byte first. The casts keep 0x90 from being sign-extended
    // where char is signed; the shift binds tighter than the OR, giving 00 | 90 << 8 = 9000.
    EXPECT_EQ(static_cast<uint8_t>(b[16]) | static_cast<uint8_t>(b[17]) << 8, 0x9000);
    EXPECT_EQ(e.dialog().exportType(), ZxExportType::Tap) << "the chosen type becomes the dialog's format";
    EXPECT_EQ(e.SetDialogZXAYExt(5), "tap");
    EXPECT_EQ(e.SetDialogZXAYExt(1), "$m");
}

TEST(ExportZxCommand, PairWithTheTwoChipPlayerAndAnyFileType)
{
    Frame f;
    const auto a = test::smallSong();
    auto b = test::smallSong();
    b->Title = "Second";
    const QString path = f.path("pair.zk2");
    ASSERT_TRUE(SaveModuleFile(path.toStdString(), *a, b.get(), SaveFormat::Text).ok());
    TMDIChild* w = f.form->CreateModuleWindow(path);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(f.form->activeChild()->partner(), nullptr);
    ExportZX& e = f.form->exportZX();
    uint32_t shownModule2 = 0;
    QStringList costLines;
    e.runParameters = [&](TExpDlg& d) {
        // Dashes or a missing label would parse as 0, so the later check for more than 0 shows
        // that the partner's module reached the dialog.
        shownModule2 = label(d, "Module2LengthValue").toUInt(nullptr, 16);
        d.show();
        // The hook replaces the dialog's own event loop, so it has to run events itself until the
        // cost arrives.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.costShown(); }, 60000));
        costLines = label(d, "PlayerCostValue").split('\n');
        d.hide();
        d.setExportType(ZxExportType::Scl);
        d.findChild<QCheckBox*>("CheckBox1")->setChecked(true);
        return true;
    };
    e.runFileDialog = [&](QFileDialog& fd) {
        fd.selectNameFilter("Any file (*.*)");
        fd.selectFile(f.path("pair.bin"));
        return true;
    };
    f.form->action("SaveforZXMenu")->trigger();
    EXPECT_GT(shownModule2, 0u);
    ASSERT_EQ(costLines.size(), 2) << "one line per chip";
    EXPECT_TRUE(costLines[0].startsWith("player: ") && costLines[1].startsWith("player: "));
    QFile out(f.path("pair.bin"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    EXPECT_EQ(bytes.left(8), "SINCLAIR") << "Any file takes the dialog's format";
    // After the 8-byte signature and a count byte come 14-byte directory entries, so the two names
    // are at 9 and 9 + 14 = 23.
    EXPECT_EQ(bytes.mid(9, 8), "tsplayer");
    EXPECT_EQ(bytes.mid(23, 8), "pair    ") << "the name less its last 4 characters";
    // The data follows both entries, at 8 + 1 + 2 * 14 = 37. The player is the first file there,
    // so its setup byte is at ZxSetupOffset from that point; bit 0 reflects the ticked CheckBox1.
    EXPECT_EQ(bytes[37 + ZxSetupOffset] & 1, 1) << "Disable loop";
}

TEST(ExportZxCommand, OverwriteRefusedOpensTheFileDialogAgain)
{
    Frame f;
    const auto song = test::smallSong();
    const QString path = f.path("tune.zk2");
    ASSERT_TRUE(SaveModuleFile(path.toStdString(), *song, nullptr, SaveFormat::Text).ok());
    ASSERT_NE(f.form->CreateModuleWindow(path), nullptr);
    {
        // The inner scope closes the file, so its contents are on disk before the export looks at
        // it.
        QFile old(f.path("old.$c"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ExportZX& e = f.form->exportZX();
    e.runParameters = [](TExpDlg& d) {
        d.setExportType(ZxExportType::HobetaWithPlayer);
        return true;
    };
    int shown = 0;
    e.runFileDialog = [&](QFileDialog& fd) {
        ++shown;
        if (shown == 1) {
            // Armed only on the first pass, when the existing file is picked. A timer that meets
            // no box keeps polling and would answer some later one.
            test::answerNextBox(QMessageBox::No);
            fd.selectFile(f.path("old.$c"));
        } else {
            fd.selectFile(f.path("new.$c"));
        }
        // Both passes accept the file dialog, so the second showing can only come from the "No" in
        // the overwrite box.
        return true;
    };
    f.form->action("SaveforZXMenu")->trigger();
    EXPECT_EQ(shown, 2);
    QFile old(f.path("old.$c"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    EXPECT_TRUE(QFile::exists(f.path("new.$c")));
}

TEST(ExportZxCommand, ModuleTooBigForPT3IsRefusedBeforeTheDialog)
{
    Frame f;
    ASSERT_NE(f.form->CreateModuleWindow(), nullptr);
    TMDIChild* w = f.form->activeChild();
    // Every line of 85 long patterns carries a new note and volume: far
    // beyond 64 KiB once compiled.
    for (int p = 0; p <= MaxPattern; ++p) {
        TPattern& pat = test::fixture(w).ensurePattern(p);
        pat.Length = 256;
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                TChannelCell& c = pat.Lines[static_cast<size_t>(i)].Channel[static_cast<size_t>(ch)];
                // The step of 7 modulo 96 keeps notes in 0..95 and makes each line differ from the
                // one before: channel 0 of pattern 0 runs 0, 7, 14. Volume cycles through 1..15
                // and sample through 1..3, so neighbouring lines never repeat.
                c.Note = static_cast<uint8_t>((i * 7 + p * 5 + ch) % 96);
                c.Volume = static_cast<uint8_t>(1 + (i + ch) % 15);
                c.Sample = static_cast<uint8_t>(1 + (i + p) % 3);
            }
        // Position p plays pattern p, so the song uses each of the patterns filled here.
        test::fixture(w).Positions.Pattern[static_cast<size_t>(p)] = p;
    }
    test::fixture(w).Positions.Length = MaxPattern + 1;
    ExportZX& e = f.form->exportZX();
    bool asked = false;
    e.runParameters = [&](TExpDlg&) {
        asked = true;
        // Cancels, so a wrongly opened parameters dialog shows up in `asked` without leading on to
        // the file dialog.
        return false;
    };
    QString text, title;
    // Must come before the trigger: the box is modal and trigger() does not return until the timer
    // has answered it.
    test::answerNextBox(QMessageBox::Ok, &text, &title);
    f.form->action("SaveforZXMenu")->trigger();
    EXPECT_EQ(
        text, "Cannot compile module due 65536 size limit for PT3-modules. You can save it in text yet.");
    EXPECT_EQ(title, w->caption());
    EXPECT_FALSE(asked);
}

// The cost line as the command line prints it for the module compiled and
// exported at `address`.
std::string costAt(const TModule& m, uint16_t address)
{
    ZxExportJob job;
    job.type = ZxExportType::Tap;
    job.address = address;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has a
    // result.
    EXPECT_TRUE(CompilePT3Module(job.module1, m));
    const ZxPlayer player = ZxPlayerForSong(job.module1, job.module2);
    // The job keeps only a pointer, so `player` must live until the measurement is done.
    job.player = &player;
    const Result<ZxPlayerCost> cost = MeasureZxPlayerCost(job, m, nullptr);
    // A failure returns its message, which then appears in the failed comparison.
    return cost.ok() ? ZxCostLine(*cost) : cost.status().message();
}

TEST(ExportZxCommand, DialogShowsThePlayersCostWithoutWaitingForIt)
{
    Frame f;
    auto song = test::smallSong();
    // A long song: the pattern played many times over.
    song->Positions.Length = 100;
    const QString path = f.path("long.zk2");
    ASSERT_TRUE(SaveModuleFile(path.toStdString(), *song, nullptr, SaveFormat::Text).ok());
    TMDIChild* w = f.form->CreateModuleWindow(path);
    ASSERT_NE(w, nullptr);
    ExportZX& e = f.form->exportZX();
    QString whileMeasuring, atC000, at8000, withoutPlayer;
    e.runParameters = [&](TExpDlg& d) {
        d.setExportType(ZxExportType::Ay);
        d.setLoadAddress(0xC000);
        d.show();
        auto* cost = d.findChild<QLabel*>("PlayerCostValue");
        // Read straight after show(), before the hook runs the event loop again.
        whileMeasuring = cost->text();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.costShown(); }, 60000));
        atC000 = cost->text();
        auto* hex = d.findChild<QLineEdit*>("Edit1");
        hex->clear();
        QTest::keyClicks(hex, "8000");
        // This relies on the typed address making costShown() false again; otherwise the wait
        // would end at once with the text for C000.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.costShown(); }, 60000));
        at8000 = cost->text();
        d.findChild<QRadioButton*>("FormatButton1")->click();
        withoutPlayer = cost->text();
        d.hide();
        // Cancelling ends the command here, so no file dialog hook is needed.
        return false;
    };
    f.form->action("SaveforZXMenu")->trigger();
    EXPECT_EQ(whileMeasuring, "Measuring the player...") << "shown before the measurement ends";
    // The dialog is set to Ay and costAt uses Tap, so equality also requires the cost to be the
    // same for both containers.
    EXPECT_EQ(atC000.toStdString(), costAt(w->module(), 0xC000));
    EXPECT_EQ(at8000.toStdString(), costAt(w->module(), 0x8000));
    EXPECT_TRUE(atC000.startsWith("player: ")) << atC000.toStdString();
    EXPECT_EQ(withoutPlayer, "----");
    EXPECT_EQ(e.dialog().findChild<QLabel*>("PlayerCostValue")->text(), "----") << "cleared after the dialog";
}

TEST(ExportZxCommand, ModuleThePlayerDoesNotFitWithIsRefusedWithTheSizes)
{
    Frame f;
    // 65,280 leaves 256 bytes of the 65,536: the module compiles by itself, but the player's code
    // and variables no longer fit beside it.
    auto big = test::moduleOfImageSize(65280);
    const QString path = f.path("big.zk2");
    ASSERT_TRUE(SaveModuleFile(path.toStdString(), *big, nullptr, SaveFormat::Text).ok());
    ASSERT_NE(f.form->CreateModuleWindow(path), nullptr);
    ExportZX& e = f.form->exportZX();
    QString shown;
    e.runParameters = [&](TExpDlg& d) {
        d.setExportType(ZxExportType::Tap);
        d.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.costShown(); }, 60000));
        shown = d.findChild<QLabel*>("PlayerCostValue")->text();
        d.hide();
        // Accepts in spite of the message already on show, so the refusal has to come from the
        // export command.
        return true;
    };
    e.runFileDialog = [&](QFileDialog& fd) {
        fd.selectFile(f.path("big.tap"));
        return true;
    };
    QString text, title;
    test::answerNextBox(QMessageBox::Ok, &text, &title);
    f.form->action("SaveforZXMenu")->trigger();
    std::vector<uint8_t> image;
    ASSERT_TRUE(CompilePT3Module(image, *big));
    // The expected sizes come from the player chosen for this module, so the text follows the
    // player if its length changes.
    const ZxPlayer p = ZxPlayerForSong(image);
    const QString sizes
        = QString("Size of module with player exceeds 65536 RAM size.\nPlayer %1 bytes code, %2 "
                  "bytes variables; module 65,280 bytes: %3 bytes, 65,536 from 0000 to FFFF.")
              .arg(QString::fromStdString(GroupedDigits(p.codeLength)),
                  QString::fromStdString(GroupedDigits(p.varsLength)),
                  QString::fromStdString(GroupedDigits(p.codeLength + p.varsLength + 65280)));
    EXPECT_EQ(shown, sizes);
    EXPECT_EQ(text, sizes);
    EXPECT_EQ(title, "Cannot export");
    EXPECT_FALSE(QFile::exists(f.path("big.tap")));
}

} // namespace
} // namespace zk
