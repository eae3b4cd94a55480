// config.ini: every key round-trips, damaged files give defaults, the
// partial reset keeps what it does not own, and the main window applies and
// writes the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <fstream>
#include <optional>
#include <set>
#include <sys/stat.h>

#include "app/settings.h"
#include "app/settings_table.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "formats/ini_file.h"
#include "gui_support.h"

namespace zk {
namespace {

// Returns the whole file byte for byte. A path that cannot be opened gives an empty string, so a
// comparison with non-empty text also fails when the file is gone.
std::string slurp(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// Creates the parent folder first, because an ofstream does not make folders, and replaces what
// the file held. The unnamed stream closes at the end of its statement, so the file is complete on
// return. Errors are not reported.
void spit(const QString& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Writes the settings, parses the text, reads it back and writes the result once more. Equal texts
// then cover the written keys together, without an expectation for each field; a value lost on the
// way would show up in the second text as its default.
TEST(Settings, EveryKeyRoundTripsAndMissingKeysTakeDefaults)
{
    Settings s;
    s.AutoBackups = false;
    s.AutoBackupsMins = 7;
    s.Priority = 128;
    s.ChanAllocIndex = 4;
    s.AY_Freq = 1773400;
    s.StdChannelsAllocation = 3;
    s.Interrupt_Freq = 50000;
    s.SampleRate = 48000;
    s.SampleBit = 8;
    s.NumberOfChannels = 1;
    s.BufLen_ms = 40;
    s.NumberOfBuffers = 5;
    s.WODevice = -1;
    s.ChipType = 1;
    s.Optimization = false;
    s.FeaturesLevel = 2;
    s.DetectFeaturesLevel = false;
    s.ZelvikModuleHeader = false;
    s.DetectModuleHeader = false;
    // The empty entry in the middle has to keep its place: if it were dropped on the way,
    // "/c/three four.stc" would move up from index 3 to 2.
    s.Recent = { "/a/one.pt3", "/b/two.zk2", "", "/c/three four.stc", "", "" };
    s.LoopMode = 2;
    s.GlobalVolume = 40;
    s.TrackNumberOfLines = 45;
    s.TrackFontName = "DejaVu Sans Mono";
    s.HotKeys = "Ctrl+A,Ctrl+B";
    s.TrackFontSize = 14;
    s.TrackFontBold = true;
    s.WindowMaximized = true;
    s.DefaultTable = 4;
    s.WindowX = 7, s.WindowY = 8, s.WindowWidth = 900, s.WindowHeight = 700;
    s.Filtering = false;
    s.FilterQ = 128;
    s.ColorThemeName = "Slate";
    s.EnvelopeAsNote = s.DecBaseLines = s.DecBaseNoise = s.HighlightSpeed = s.TestForever = true;
    s.DupNoteParams = s.MoveBetweenPatterns = s.DisableSeparators = true;
    // The literal is split because a hex escape takes every hex digit that follows it: joined,
    // "\xb4" and "1" would be read as one escape too large for a char.
    s.ColorThemes = "Mine\xb4"
                    "1,2,3,4,5,6,7,8";
    s.ToolBar = { false, true, false };

    IniFile ini;
    writeSettings(ini, s, true);
    IniFile back;
    back.parse(ini.text());
    const Settings r = readSettings(back);
    EXPECT_EQ(r.Recent, s.Recent);
    EXPECT_EQ(r.ColorThemes, s.ColorThemes);
    // The lambda writes the settings that were read back into a fresh IniFile, so nothing left
    // over in `ini` or `back` can make the texts match.
    EXPECT_EQ(ini.text(), [&] {
        IniFile again;
        writeSettings(again, r, true);
        return again.text();
    }());
    // Keys appear in the file's order, in one section.
    const std::string t = ini.text();
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" test that covers the section header and the first three keys.
    EXPECT_EQ(t.rfind("[ZK]\nAutoBackups=0\nAutoBackupsMins=7\nPriority=128\n", 0), 0u);
    EXPECT_LT(t.find("DefaultTable="), t.find("WindowX="));
    EXPECT_LT(t.find("ColorThemes="), t.find("ToolBar0="));

    const Settings d = readSettings(IniFile());
    EXPECT_TRUE(d.AutoBackups);
    EXPECT_EQ(d.FeaturesLevel, 3);
    EXPECT_EQ(d.TrackNumberOfLines, 32);
    EXPECT_EQ(d.TrackFontName, "Lucida Console");
    EXPECT_EQ(d.WindowWidth, 545);
    EXPECT_EQ(d.ColorThemeName, "Default");
    EXPECT_EQ(d.ToolBar, (std::array<bool, 3> { true, true, true }));
}

// Every key of the table: missing it reads as its default, a value other than
// the default is written and read back changing that key alone, and a stored
// number outside what the key accepts reads as the default.
TEST(SettingsTable, EveryKeyDefaultsRoundTripsAndRefusesOutOfRange)
{
    // The struct's own initial values and what the reader gives for an empty file are two separate
    // results; the loop requires them to agree key by key.
    const Settings defaults;
    const Settings missing = readSettings(IniFile());
    std::set<std::string> names;
    for (const SettingKey& k : settingKeys()) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(names.insert(std::string(k.name)).second) << "declared twice";
        EXPECT_EQ(k.text(missing), k.text(defaults));

        // Starts from the defaults again for each key, so exactly one field differs when it is
        // written.
        Settings changed;
        std::optional<int> outside;
        // The variant holds a pointer into `changed`, so assigning through it below alters that
        // object. `outside` stays empty for booleans and strings, which skips the refusal check at
        // the end of the loop.
        SettingField field = k.field(changed);
        if (bool** b = std::get_if<bool*>(&field)) {
            **b = !**b;
        } else if (int** i = std::get_if<int*>(&field)) {
            // A key accepts either a list or a range. From a list the first value other than the
            // default is taken, and the largest plus one is sure to be outside. From a range the
            // maximum is taken, or the minimum if the default is already the maximum: for 0 to 10
            // with default 10, the value tried is 0 and the refused one 11. A maximum of INT_MAX
            // means default plus one instead.
            const int def = **i;
            if (!k.allowed.empty()) {
                **i = *std::find_if(k.allowed.begin(), k.allowed.end(), [&](int v) { return v != def; });
                outside = *std::max_element(k.allowed.begin(), k.allowed.end()) + 1;
            } else {
                **i = def != k.max ? (k.max == INT_MAX ? def + 1 : k.max) : k.min;
                // INT_MAX + 1 would overflow, so a key without an upper limit is tested just below
                // its minimum. With neither limit there is no outside value to try.
                if (k.max != INT_MAX)
                    outside = k.max + 1;
                else if (k.min != INT_MIN)
                    outside = k.min - 1;
            }
            EXPECT_TRUE(k.accepts(**i));
        } else {
            *std::get<std::string*>(field) = "a b,c\xb4"
                                             "d\xb6"
                                             "e";
        }
        // If the new value looked like the default, the comparisons below would prove nothing. An
        // ASSERT leaves the whole test, so later keys are not tried after a failure here.
        ASSERT_NE(k.text(changed), k.text(defaults));
        IniFile ini;
        writeSettings(ini, changed, true);
        IniFile back;
        back.parse(ini.text());
        const Settings read = readSettings(back);
        // Compares the whole table, not just the key that was changed, so a value that lands under
        // another key's name is noticed too.
        for (const SettingKey& other : settingKeys())
            EXPECT_EQ(other.text(read), other.text(other.name == k.name ? changed : defaults)) << other.name;

        if (outside) {
            EXPECT_FALSE(k.accepts(*outside));
            IniFile bad;
            // Puts the number straight into the file text, so it is the reading side alone that
            // has to refuse it.
            bad.writeInt(SettingsSection, std::string(k.name), *outside);
            EXPECT_EQ(k.text(readSettings(bad)), k.text(defaults)) << *outside;
        }
    }
    // The reset rewrites its twelve keys with the defaults and nothing else.
    IniFile reset;
    // Starting from an empty file, the resulting text holds just what the reset writes, so a key
    // too many, a missing one or a changed order all fail the comparison.
    resetAudioSettings(reset);
    EXPECT_EQ(reset.text(),
        "[ZK]\nSampleRate=44100\nSampleBit=16\nBufLen_ms=100\nNumberOfBuffers=3\nWODevice=0\nOptimization=1\n"
        "Filtering=1\nFilterQ=64\nPriority=32\nAY_Freq=1750000\nInterrupt_Freq=48828\nNumberOfChannels=2\n");
}

TEST(Settings, DamagedFileReadsWhatItCanAndDefaultsTheRest)
{
    IniFile ini;
    // The keys stand under "[zk]" and are still found, so the case of the section name does not
    // matter. The unclosed "[ZK" and the lines without an equals sign must not stop the parsing.
    ini.parse("garbage without equals\n\x02\x01\xff binary\n[ZK\n[zk]\n"
              "AutoBackups=2\nOptimization=yes\nSampleRate=44k\nBufLen_ms= 250 \nChipType=7\n"
              "GlobalVolume=99999999999999\nWODevice=-1\n=novalue\nTrackFontName=\"Courier\"\n"
              "TrackNumberOfLines=40\nTrackNumberOfLines=12\nFiltering=\nTrackFontBold=on\n"
              "[Other]\nSampleBit=8\n");
    const Settings s = readSettings(ini);
    EXPECT_FALSE(s.AutoBackups); // only exactly 1 reads as true
    EXPECT_TRUE(s.Optimization); // text in a boolean key is no number: the default
    EXPECT_TRUE(s.Filtering); // an empty boolean: the default
    EXPECT_FALSE(s.TrackFontBold);
    EXPECT_EQ(s.SampleRate, 44100); // an unreadable number gives the default
    // Blanks around the number are ignored.
    EXPECT_EQ(s.BufLen_ms, 250);
    EXPECT_EQ(s.ChipType, 2); // anything but 1 or 2 reads as 2
    EXPECT_EQ(s.GlobalVolume, 56); // out of range of an integer: default
    EXPECT_EQ(s.WODevice, -1);
    // The surrounding quotes are not part of the value.
    EXPECT_EQ(s.TrackFontName, "Courier");
    // The key stands twice, first with 40 and then with 12: the first one counts.
    EXPECT_EQ(s.TrackNumberOfLines, 40);
    EXPECT_EQ(s.SampleBit, 16); // other sections do not count
}

TEST(Settings, ResetRewritesOnlyAudioKeysAndMaximisedSaveKeepsPlace)
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so the save has to create it.
    const QString path = dir.filePath("sub/config.ini");
    Settings s;
    // The sample rate and the filter quality belong to the reset; the recent file and the theme
    // name set below do not, and have to survive it.
    s.SampleRate = 22050;
    s.FilterQ = 256;
    s.Recent[0] = "/x/y.pt3";
    s.ColorThemeName = "Kitty";
    s.WindowX = 33;
    IniFile ini;
    writeSettings(ini, s, true);
    ASSERT_TRUE(ini.save(path.toStdString()).ok());

    ASSERT_TRUE(TMainForm::ResetOptions(path).ok());
    Settings r = readSettings(IniFile::load(path.toStdString()));
    EXPECT_EQ(r.SampleRate, 44100);
    EXPECT_EQ(r.FilterQ, 64);
    EXPECT_EQ(r.Recent[0], "/x/y.pt3");
    EXPECT_EQ(r.ColorThemeName, "Kitty");

    IniFile again = IniFile::load(path.toStdString());
    // The file still holds 33 from the first save. Written without the place, the new 500 must not
    // reach it, and the old entry must not be removed either.
    r.WindowX = 500;
    writeSettings(again, r, false); // maximised: place not written
    EXPECT_EQ(readSettings(again).WindowX, 33);
}

TEST(Settings, ConfigPathFollowsXdgConfigHome)
{
    // The environment's own values (HOME may be unset where this runs) are
    // put back afterwards.
    struct Keep {
        const char* name;
        std::optional<std::string> value;
        explicit Keep(const char* n)
            : name(n)
        {
            // Copied into a string because a later setenv may invalidate the pointer from getenv.
            // A variable that is not set leaves `value` empty, which the destructor tells apart
            // from one set to an empty text.
            if (const char* v = std::getenv(n))
                value = v;
        }
        ~Keep()
        {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    } xdg("XDG_CONFIG_HOME"), home("HOME");
    // The guards above must already exist here, since they record the values these calls
    // overwrite.
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
    EXPECT_EQ(configFilePath(), "/tmp/xdg-here/Zelvik Tracker II 2.0/config.ini");
    const std::string inHome = "/home/someone/.config/Zelvik Tracker II 2.0/config.ini";
    setenv("XDG_CONFIG_HOME", "relative/dir", 1); // not absolute: ignored
    EXPECT_EQ(configFilePath(), inHome);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(configFilePath(), inHome);
}

TEST(Settings, SaveFailureNamesTheFile)
{
    QTemporaryDir dir;
    // A plain file stands where the folder would have to be, so the save fails whatever rights the
    // user has; a write-protected folder would not stop root.
    const QString blocker = dir.filePath("not-a-folder");
    spit(blocker, "x");
    const QString path = blocker + "/config.ini";
    IniFile ini;
    ini.writeInt("ZK", "GlobalVolume", 9);
    const Status saved = ini.save(path.toStdString());
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.message().find(path.toStdString()), std::string::npos);
    EXPECT_EQ(slurp(blocker), "x");
}

TEST(Settings, AFileThatCannotBeReadGivesDefaultsAndIsNotReplaced)
{
    // A pipe would block the start for ever, a device never end; a file past
    // the size limit is not ours. Each is named, the defaults apply, and
    // neither a save nor the reset puts our keys in its place.
    struct Case {
        const char* what;
        const char* reason;
    } cases[] = { { "pipe", "not a regular file (a named pipe)" },
        { "device", "not a regular file (a device)" }, { "too large", "File too large" } };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString config = dir.filePath("cfg/config.ini");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("cfg")));
        const std::string what = c.what;
        std::string large;
        if (what == "pipe") {
            // Nothing in this test may open the pipe for reading, since that would wait for a
            // writer.
            ASSERT_EQ(::mkfifo(config.toLocal8Bit().constData(), 0600), 0);
        } else if (what == "device") {
            // A link to a device needs no special rights, unlike creating a device node.
            ASSERT_TRUE(QFile::link("/dev/zero", config));
        } else {
            // The 20 bytes of section and key come on top of MaxBytes of filler, so the file is 20
            // bytes past that size. If it were read all the same, the volume would be 3 and not
            // the default.
            large = "[ZK]\nGlobalVolume=3\n" + std::string(IniFile::MaxBytes, ';');
            spit(config, large);
        }
        test::app();
        TMainForm form(config);
        // The shared part of the messages: the status bar adds what happens to the settings, while
        // the save and the reset return it unchanged.
        const QString says = "Cannot read file \"" + config + "\": " + c.reason;
        EXPECT_EQ(form.statusBar()->currentMessage(), says + "; the default settings are used") << c.what;
        EXPECT_EQ(form.settings.GlobalVolume, Settings().GlobalVolume) << c.what;
        const Status saved = form.SaveOptions();
        EXPECT_EQ(saved.message(), says.toStdString()) << c.what;
        EXPECT_EQ(TMainForm::ResetOptions(config).message(), says.toStdString()) << c.what;
        // The large file can be compared by content. The pipe and the device cannot be read to an
        // end, so for them it is enough that no regular file has taken their place; isFile()
        // follows links, so the link to the device is judged by its target.
        if (what == "too large")
            EXPECT_TRUE(slurp(config) == large) << "the file was replaced";
        else
            EXPECT_FALSE(QFileInfo(config).isFile()) << c.what << " replaced";
        // Another instance's notice reloads nothing from it: what is in use stays.
        form.settings.AutoBackupsMins = 12;
        form.LoadOptions(true);
        EXPECT_EQ(form.settings.AutoBackupsMins, 12) << c.what;
        EXPECT_EQ(form.statusBar()->currentMessage(), says + "; the settings in use are kept") << c.what;
    }
}

TEST(Settings, SavedThroughALinkKeepsTheLink)
{
    // A settings file kept elsewhere and linked into place stays linked.
    QTemporaryDir dir;
    const QString real = dir.filePath("elsewhere.ini"), link = dir.filePath("config.ini");
    spit(real, "[ZK]\nGlobalVolume=1\n");
    ASSERT_TRUE(QFile::link(real, link));
    IniFile ini;
    ini.writeInt("ZK", "GlobalVolume", 9);
    ASSERT_TRUE(ini.save(link.toStdString()).ok());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_NE(slurp(real).find("GlobalVolume=9"), std::string::npos) << slurp(real);
    // Only the file and its link may be in the folder; a visible temporary file left by the save
    // would make it three.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

TEST(MainWindowSettings, AppliedAtStartAndWrittenOnClose)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg/config.ini");
    spit(path,
        "[ZK]\nGlobalVolume=30\nLoopMode=2\nChipType=1\nStdChannelsAllocation=2\nRecent0=/m/first.pt3\n"
        "Recent1=/m/second.zk2\nTrackNumberOfLines=21\nToolBar1=0\nWindowMaximized=0\nWindowX=40\n"
        "WindowY=50\nWindowWidth=700\nWindowHeight=500\nHotKeys=kept,as,is\nDefaultTable=99\n");
    test::app();
    {
        // The form lives in an inner block, so it is closed and destroyed before the file is read
        // back.
        TMainForm f(path);
        EXPECT_EQ(f.settings.GlobalVolume, 30);
        EXPECT_EQ(f.settings.LoopMode, 2);
        EXPECT_EQ(f.action("ToggleChip")->text(), "AY");
        EXPECT_EQ(f.action("ToggleChanAlloc")->text(), "ACB");
        EXPECT_EQ(f.settings.Recent[0], "/m/first.pt3");
        EXPECT_EQ(f.settings.Recent[1], "/m/second.zk2");
        // The value has to reach the settings shared through liveSettings() as well as the form's
        // own copy.
        EXPECT_EQ(liveSettings().TrackNumberOfLines, 21);
        // The menu entries count from 1 and the keys from 0: Recent0 and Recent1 fill RFile1 and
        // RFile2, so RFile3 stays hidden.
        EXPECT_TRUE(f.action("RFile2")->isVisible());
        EXPECT_FALSE(f.action("RFile3")->isVisible());
        // A note table that does not exist is not handed to new modules.
        EXPECT_EQ(f.CreateModuleWindow()->module().NoteTable, 2);
        // The file started with LoopMode 2; switching looping on makes it 1, the value expected in
        // the file after the close.
        f.setLooping(true);
        f.close();
    }
    const Settings s = readSettings(IniFile::load(path.toStdString()));
    EXPECT_EQ(s.LoopMode, 1);
    // The values nobody touched must come back as they were in the file, not as defaults.
    EXPECT_EQ(s.GlobalVolume, 30);
    EXPECT_EQ(s.ChipType, 1);
    EXPECT_EQ(s.StdChannelsAllocation, 2);
    EXPECT_EQ(s.Recent[0], "/m/first.pt3");
    EXPECT_FALSE(s.ToolBar[1]);
    // Texts naming no key take their entries' defaults, as do the entries the string did not reach.
    EXPECT_EQ(s.HotKeys.rfind("F5,F6,F7,F8,Esc,", 0), 0u);
    EXPECT_EQ(s.TrackNumberOfLines, 21);
}

} // namespace
} // namespace zk
