// Main window: applying settings to their owners (at start-up, after another
// instance saved, and from the options dialog), collecting them back for
// config.ini, the hot keys and the colour themes.
#include <QAction>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>

#include <cstdio>

#include <sys/resource.h>

#include "app/application.h"
#include "app/main_window.h"
#include "app/playback_link.h"
#include "app/settings_table.h"
#include "app/window_geometry.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "sound/ay_emulator.h"

namespace zk {

namespace {

// The priority classes as the process's nice value: 32 (normal) is 0, 128
// (high) -10. Raising the priority needs the system's permission; without it
// the process stays as it is.
void setProcessPriority(int priorityClass)
{
    // Every class but 128 maps to 0, so an unknown value also means normal. The result is not
    // looked at, since a refused raise just leaves the old value in force.
    setpriority(PRIO_PROCESS, 0, priorityClass == 128 ? -10 : 0);
}

} // namespace

// Reads the file and hands the result to applySettings. After a read problem the two uses part:
// synchronising stops here, because applying what was read would overwrite good settings in use,
// while the start goes on with whatever readSettings makes of the ini.
void TMainForm::LoadOptions(bool synchronising)
{
    std::string problem;
    const IniFile ini = IniFile::load(configPath_.toStdString(), &problem);
    if (!problem.empty()) {
        const QString text = QString::fromLocal8Bit(problem.c_str())
            + (synchronising ? "; the settings in use are kept" : "; the default settings are used");
        std::fprintf(stderr, "zelvik: %s\n", text.toLocal8Bit().constData());
        statusBar()->showMessage(text);
        if (synchronising)
            return;
    }
    applySettings(readSettings(ini), synchronising ? ApplyMode::Synchronise : ApplyMode::Start);
}

// Starts from the settings in memory and overlays the values whose live state is held elsewhere:
// the hot key table, the theme list, the ShowSound action and the window. Both applySettings and
// SaveOptions depend on it to see what is really in force.
Settings TMainForm::currentSettings() const
{
    Settings s = settings;
    s.HotKeys = hotKeys_.stored();
    s.ColorThemes = composeColorThemes(themes_);
    s.ShowSound = action("ShowSound")->isChecked();
    s.WindowMaximized = isMaximized();
    // A maximised window keeps the place last read or saved.
    if (!isMaximized()) {
        s.WindowX = geometry().x();
        s.WindowY = geometry().y();
        s.WindowWidth = geometry().width();
        s.WindowHeight = geometry().height();
    }
    return s;
}

// Works in two stages: the accepted keys are first copied into settings, then each owner is told
// of its own keys. Start accepts keys of all kinds, Synchronise leaves out those flagged Instance,
// and Dialog accepts just the changed ones. In all modes the AudioFormat keys wait while something
// plays, in settings as well as in the emulator.
void TMainForm::applySettings(const Settings& s, ApplyMode mode)
{
    const bool dialog = mode == ApplyMode::Dialog;
    const bool synchronising = mode == ApplyMode::Synchronise;
    // Taken before the loop below writes to settings. The lambdas compare against this copy, so a
    // key still counts as changed after its new value has been stored.
    const Settings before = currentSettings();
    // Read once, so that takes gives the same answer for a key throughout the call, even if a
    // later step stops or restarts playback.
    const bool playing = isPlaying();
    // From the dialog only the keys it shows, and only those that changed.
    auto want = [&](const SettingKey& k) {
        return !dialog || ((k.flags & SettingKey::Dialog) && !k.same(s, before));
    };
    auto takes = [&](const SettingKey& k) {
        return want(k) && !(synchronising && (k.flags & SettingKey::Instance))
            && !(playing && (k.flags & SettingKey::AudioFormat));
    };
    // Must run before the owners are told, because several steps below read the new value from
    // settings and not from s.
    for (const SettingKey& k : settingKeys())
        if (takes(k) && !(k.flags & SettingKey::Merged))
            k.take(s, settings);

    // The owners that act on a change, in order.
    EditorGlobals& g = editorGlobals();
    AYEmulator& emu = emulator();
    Playback& play = playbackLink()->control();
    using St = Settings;
    if (takes(settingKey<&St::AutoBackups>) || takes(settingKey<&St::AutoBackupsMins>))
        ChangeBackupTimer();
    // An empty stored list means the defaults, not a tracker without keys. The dialog mode leaves
    // the hot keys alone.
    if (!dialog) {
        if (s.HotKeys.empty())
            hotKeys_.setDefaults();
        else
            hotKeys_.readStored(s.HotKeys);
        ApplyHotKeys();
    }
    if (takes(settingKey<&St::Priority>))
        setProcessPriority(settings.Priority);
    if (takes(settingKey<&St::ChanAllocIndex>))
        SetChannelsAllocationVis(s.ChanAllocIndex);
    if (takes(settingKey<&St::StdChannelsAllocation>)) {
        action("ToggleChanAlloc")->setText(allocationCaption(settings.StdChannelsAllocation));
        if (dialog)
            play.SetChannelAllocation(settings.StdChannelsAllocation); // heard at once
        else
            emu.Config().SetChannelAllocation(settings.StdChannelsAllocation);
    }
    if (takes(settingKey<&St::GlobalVolume>)) {
        volume_->setValue(s.GlobalVolume);
        emu.Config().RebuildLevelTables(settings.GlobalVolume);
    }
    if (takes(settingKey<&St::LoopMode>)) {
        if (s.LoopMode == 1)
            setLooping(true);
        else if (s.LoopMode == 2)
            setLoopingAll(true);
    }
    if (takes(settingKey<&St::SampleRate>))
        emu.Config().SetSampleRate(s.SampleRate);
    if (takes(settingKey<&St::SampleBit>))
        emu.Config().SetSampleBits(s.SampleBit);
    if (takes(settingKey<&St::NumberOfChannels>))
        emu.Config().SetChannelCount(s.NumberOfChannels);
    // The emulator takes both numbers in one call, so a change to either one sends the other
    // along.
    if (takes(settingKey<&St::BufLen_ms>) || takes(settingKey<&St::NumberOfBuffers>))
        emu.Config().SetBufferLength(s.BufLen_ms, s.NumberOfBuffers);
    if (takes(settingKey<&St::WODevice>))
        play.SetDevice(s.WODevice);
    if (takes(settingKey<&St::ChipType>)) {
        SetEmulatingChip(s.ChipType);
        if (dialog)
            StopAndRestart();
    }
    if (takes(settingKey<&St::Optimization>))
        play.SetOptimization(
            s.Optimization ? OptimizationMode::ForQuality : OptimizationMode::ForPerformance);
    if (takes(settingKey<&St::AY_Freq>))
        play.SetChipFreq(s.AY_Freq);
    if (takes(settingKey<&St::Interrupt_Freq>))
        SetIntFreqEx(s.Interrupt_Freq);
    // SetFilter needs both values each time. Whichever key is not being applied is filled in from
    // the emulator's present configuration, so either can change alone.
    if (takes(settingKey<&St::Filtering>))
        play.SetFilter(s.Filtering, emu.Config().Settings().FilterQ);
    if (takes(settingKey<&St::FilterQ>))
        play.SetFilter(emu.Config().Settings().Filtering, s.FilterQ);
    // AddFileName puts its file in front, so the list is walked from the back to keep its order:
    // with A and B stored, B is added first and then A, which leaves A, B.
    if (!dialog)
        for (int n = 5; n >= 0; --n)
            if (!s.Recent[static_cast<size_t>(n)].empty())
                AddFileName(QString::fromStdString(s.Recent[static_cast<size_t>(n)]));
    bool layout = false;
    // Outside the dialog takes does not compare values, hence the extra test: an unchanged line
    // count sets no flag.
    if (takes(settingKey<&St::TrackNumberOfLines>) && s.TrackNumberOfLines != before.TrackNumberOfLines) {
        g.linesChanged = true;
        layout = true;
    }
    if (takes(settingKey<&St::TrackFontName>) || takes(settingKey<&St::TrackFontSize>)
        || takes(settingKey<&St::TrackFontBold>)) {
        g.patternFont = patternEditorFont(
            QString::fromStdString(settings.TrackFontName), settings.TrackFontSize, settings.TrackFontBold);
        g.fontsChanged = true;
        layout = true;
    }
    // The window is placed at the start alone; a later synchronisation does not move or resize it.
    if (mode == ApplyMode::Start) {
        if (s.WindowMaximized) {
            setWindowState(windowState() | Qt::WindowMaximized);
        } else {
            setWindowState(windowState() & ~Qt::WindowMaximized);
            // The stored place is the client rectangle both ways (the frame is
            // not known before the window is shown), so it never drifts; it is
            // brought inside the screens there are now.
            QList<QRect> screens;
            if (QScreen* primary = QGuiApplication::primaryScreen())
                screens << primary->availableGeometry();
            for (QScreen* sc : QGuiApplication::screens())
                screens << sc->availableGeometry();
            setGeometry(fitIntoScreens(QRect(s.WindowX, s.WindowY, s.WindowWidth, s.WindowHeight), screens,
                QSize(minimumWidth(), 200)));
        }
    }
    // The list is replaced before BuildColorThemes runs, because that method appends the built-in
    // themes to whatever is there; without the replacement they would pile up with each
    // synchronisation.
    if (!dialog) {
        themes_ = parseColorThemes(s.ColorThemes);
        if (synchronising)
            BuildColorThemes();
    } else if (takes(settingKey<&St::ColorThemeName>)) {
        ApplyThemeByName(QString::fromStdString(s.ColorThemeName));
    }
    if (!dialog) {
        for (int n = 0; n < 3; ++n)
            SetBar(n, s.ToolBar[static_cast<size_t>(n)]);
        action("ShowSound")->setChecked(s.ShowSound);
    }
    // RedrawChilds also clears linesChanged and fontsChanged. While redrawing is suspended the
    // flags set above stay up for the next call.
    if (!redrawSuspended) {
        RedrawChilds();
        if (layout && dialog) {
            // The lock is held while the windows are set side by side again for the new font or
            // line count. Passing the present count, not 0, tells SetChildsPosition that this is
            // no first window.
            layoutLock = true;
            SetChildsPosition(GetChildsCount());
            layoutLock = false;
        }
    }
}

// Stores the live state in settings, then reads the file afresh and writes the keys into that
// copy, so other content of the file is carried over. A failure to read or save returns early,
// with settings already updated and no message sent to other instances.
Status TMainForm::SaveOptions()
{
    // Normal priority while the file is written, until Priority is applied again.
    setProcessPriority(32);
    const Settings s = currentSettings();
    settings = s;
    std::string problem;
    IniFile ini = IniFile::load(configPath_.toStdString(), &problem);
    if (!problem.empty())
        return Status::Failure(problem); // what is there is not replaced by our keys alone
    writeSettings(ini, s, !isMaximized());
    if (Status saved = ini.save(configPath_.toStdString()); !saved.ok())
        return saved;
    // The file is already saved here, so a failure returned from this point concerns the message
    // alone. While closing, no message is sent.
    if (!closing)
        return SendSyncMessage();
    return {};
}

void TMainForm::ReportSettingsFailure(const Status& failure)
{
    TrackerApplication::AppException(QString::fromLocal8Bit(failure.message().c_str()));
}

// Works on the file alone and leaves the settings in memory as they are. An empty path means the
// usual configuration file, and a file that cannot be read is not written.
Status TMainForm::ResetOptions(const QString& configPath)
{
    setProcessPriority(32);
    const std::string path = configPath.isEmpty() ? configFilePath() : configPath.toStdString();
    std::string problem;
    IniFile ini = IniFile::load(path, &problem);
    if (!problem.empty())
        return Status::Failure(problem);
    resetAudioSettings(ini);
    return ini.save(path);
}

// ---- Hot keys ---------------------------------------------------------------

void TMainForm::ApplyHotKey(int index, const QString& text)
{
    // The index goes straight into HotKeyCommands, so it must lie from 0 to HotKeyCount - 1. The
    // text is stored even when no action is found for the command.
    hotKeys_.setKey(index, text);
    if (QAction* a = action(HotKeyCommands[static_cast<size_t>(index)].action)) {
        a->setShortcut(hotKeySequence(text));
        a->setShortcutContext(Qt::WindowShortcut);
    }
}

// Gives each key its own stored text again; the purpose is the side effect of ApplyHotKey, which
// carries it to the action's shortcut.
void TMainForm::ApplyHotKeys()
{
    for (int i = 0; i < HotKeyCount; ++i)
        ApplyHotKey(i, hotKeys_.key(i));
}

// ---- Colour themes ----------------------------------------------------------

void TMainForm::BuildColorThemes()
{
    const auto& fixed = builtInThemes();
    // The built-in themes go behind the stored ones, so index 0, the fallback below, is a stored
    // theme if there is one.
    themes_.insert(themes_.end(), fixed.begin(), fixed.end());
    const int i = findTheme(themes_, QString::fromStdString(settings.ColorThemeName));
    // Forces ApplyTheme to redraw: a theme read again may have kept its name but changed its
    // colours.
    appliedThemeName_.clear();
    ApplyTheme(i >= 0 ? i : 0);
}

void TMainForm::ApplyTheme(int index)
{
    if (index < 0 || index >= static_cast<int>(themes_.size()))
        return;
    const TColorTheme& t = themes_[static_cast<size_t>(index)];
    // Compared with the name last applied, not with settings.ColorThemeName, since applySettings
    // may have stored the new name there before this runs.
    const bool changed = t.name != appliedThemeName_;
    appliedThemeName_ = t.name;
    settings.ColorThemeName = t.name.toStdString();
    editorGlobals().colors = t.trackColors();
    emit themeApplied(index);
    if (changed && !redrawSuspended)
        RedrawChilds();
}

// An unknown name falls back to "Default". If that is not found either, the negative index makes
// ApplyTheme return and the present theme stays.
void TMainForm::ApplyThemeByName(const QString& name)
{
    const int i = findTheme(themes_, name);
    ApplyTheme(i >= 0 ? i : findTheme(themes_, "Default"));
}

int TMainForm::currentThemeIndex() const
{
    return findTheme(themes_, QString::fromStdString(settings.ColorThemeName));
}

void TMainForm::setThemeColors(int index, const TColorTheme& colors)
{
    if (index < 0 || index >= static_cast<int>(themes_.size()) || themes_[static_cast<size_t>(index)].fixed)
        return;
    themes_[static_cast<size_t>(index)].setColors(colors.colors());
    // Done here and not through ApplyTheme, which would skip the redraw because the name is the
    // same.
    if (index == currentThemeIndex()) {
        editorGlobals().colors = themes_[static_cast<size_t>(index)].trackColors();
        RedrawChilds();
    }
}

// The new theme goes in front and becomes current, so indexes held from before are one too low.
// Clearing fixed lets a copy of a built-in theme be edited, renamed and deleted.
int TMainForm::addTheme(TColorTheme t)
{
    t.fixed = false;
    themes_.insert(themes_.begin(), std::move(t));
    appliedThemeName_.clear(); // the index moved: apply again whatever its name
    ApplyTheme(0);
    return 0;
}

void TMainForm::renameTheme(int index, const QString& name)
{
    if (index < 0 || index >= static_cast<int>(themes_.size()) || themes_[static_cast<size_t>(index)].fixed)
        return;
    // Asked before the rename, because the current theme is looked up by name and the old name
    // would no longer be found afterwards.
    const bool current = index == currentThemeIndex();
    themes_[static_cast<size_t>(index)].name = name;
    if (current) {
        appliedThemeName_ = name;
        settings.ColorThemeName = name.toStdString();
    }
}

void TMainForm::deleteTheme(int index)
{
    if (index < 0 || index >= static_cast<int>(themes_.size()) || themes_[static_cast<size_t>(index)].fixed)
        return;
    // Later themes move down by one: after deleting index 0, the former index 1 is the one
    // applied. Fixed themes cannot be deleted, so while the list holds one, index 0 exists.
    themes_.erase(themes_.begin() + index);
    ApplyTheme(0);
}

} // namespace zk
