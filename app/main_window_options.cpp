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
    setpriority(PRIO_PROCESS, 0, priorityClass == 128 ? -10 : 0);
}

} // namespace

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

Settings TMainForm::currentSettings() const
{
    const EditorGlobals& g = editorGlobals();
    const EmulatorSettings& e = emulator_->Config().Settings();
    Settings s = stored;
    s.AutoBackups = AutoBackups;
    s.AutoBackupsMins = AutoBackupsMins;
    s.Priority = Priority;
    s.ChanAllocIndex = g.ChanAllocIndex;
    s.AY_Freq = e.AY_Freq;
    s.StdChannelsAllocation = StdChannelsAllocation;
    s.Interrupt_Freq = g.interruptFreq;
    s.SampleRate = e.SampleRate;
    s.SampleBit = e.SampleBit;
    s.NumberOfChannels = e.NumberOfChannels;
    s.BufLen_ms = e.BufLen_ms;
    s.NumberOfBuffers = e.NumberOfBuffers;
    s.WODevice = playback_->control().Device();
    s.ChipType = ChipType;
    s.Optimization = e.Optimization == OptimizationMode::ForQuality;
    s.FeaturesLevel = g.featuresLevel;
    s.DetectFeaturesLevel = g.detectFeaturesLevel;
    s.ZelvikModuleHeader = g.zelvikHeader;
    s.DetectModuleHeader = g.detectModuleHeader;
    for (size_t i = 0; i < 6; ++i)
        s.Recent[i] = RecentFiles[i].toStdString();
    s.LoopMode = GlobalLooping ? 1 : GlobalLoopingAll ? 2 : 0;
    s.GlobalVolume = GlobalVolume;
    s.TrackNumberOfLines = g.TrackNumberOfLines;
    s.TrackFontName = trackFontName_.toStdString();
    s.HotKeys = hotKeys_.stored();
    s.TrackFontSize = g.patternFont.pointSize();
    s.TrackFontBold = g.patternFont.bold();
    s.WindowMaximized = isMaximized();
    s.DefaultTable = g.DefaultTable;
    if (!isMaximized()) {
        s.WindowX = geometry().x();
        s.WindowY = geometry().y();
        s.WindowWidth = geometry().width();
        s.WindowHeight = geometry().height();
    }
    s.Filtering = e.Filtering;
    s.FilterQ = e.FilterQ;
    s.ColorThemeName = ColorThemeName.toStdString();
    s.EnvelopeAsNote = g.EnvelopeAsNote;
    s.DecBaseLines = g.DecBaseLines;
    s.DecBaseNoise = g.DecBaseNoise;
    s.HighlightSpeed = HighlightSpeed;
    s.TestForever = TestForever;
    s.DupNoteParams = g.DupNoteParams;
    s.MoveBetweenPatterns = g.MoveBetweenPatterns;
    s.DisableSeparators = g.DisableSeparators;
    s.ColorThemes = composeColorThemes(themes_);
    s.ShowSound = action("ShowSound")->isChecked();
    return s;
}

void TMainForm::applySettings(const Settings& s, ApplyMode mode)
{
    const bool dialog = mode == ApplyMode::Dialog;
    const bool synchronising = mode == ApplyMode::Synchronise;
    const Settings now = currentSettings();
    // From the dialog only the keys it shows, and only those that changed.
    auto want
        = [&](const SettingKey& k) { return !dialog || ((k.flags & SettingKey::Dialog) && !k.same(s, now)); };
    EditorGlobals& g = editorGlobals();
    AYEmulator& emu = emulator();
    Playback& play = playbackLink()->control();
    if (!dialog)
        stored = s;

    if (want(settingKey<&Settings::AutoBackups>) || want(settingKey<&Settings::AutoBackupsMins>)) {
        AutoBackups = s.AutoBackups;
        AutoBackupsMins = s.AutoBackupsMins;
        ChangeBackupTimer();
    }
    if (!dialog) {
        if (s.HotKeys.empty())
            hotKeys_.setDefaults();
        else
            hotKeys_.readStored(s.HotKeys);
        ApplyHotKeys();
    }
    if (want(settingKey<&Settings::Priority>)) {
        Priority = s.Priority;
        setProcessPriority(Priority);
    }
    if (!synchronising) {
        if (want(settingKey<&Settings::ChanAllocIndex>))
            SetChannelsAllocationVis(s.ChanAllocIndex);
        if (want(settingKey<&Settings::StdChannelsAllocation>)) {
            StdChannelsAllocation = s.StdChannelsAllocation;
            action("ToggleChanAlloc")->setText(allocationCaption(StdChannelsAllocation));
            if (dialog)
                play.SetChannelAllocation(StdChannelsAllocation); // heard at once
            else
                emu.Config().SetChannelAllocation(StdChannelsAllocation);
        }
        if (!dialog) {
            g.EnvelopeAsNote = s.EnvelopeAsNote;
            g.MoveBetweenPatterns = s.MoveBetweenPatterns;
            g.DupNoteParams = s.DupNoteParams;
            volume_->setValue(s.GlobalVolume);
            GlobalVolume = volume_->value();
            emu.Config().RebuildLevelTables(GlobalVolume);
            if (s.LoopMode == 1)
                setLooping(true);
            else if (s.LoopMode == 2)
                setLoopingAll(true);
        }
    }
    if (!isPlaying()) {
        if (want(settingKey<&Settings::SampleRate>))
            emu.Config().SetSampleRate(s.SampleRate);
        if (want(settingKey<&Settings::SampleBit>))
            emu.Config().SetSampleBits(s.SampleBit);
        if (want(settingKey<&Settings::NumberOfChannels>))
            emu.Config().SetChannelCount(s.NumberOfChannels);
        if (want(settingKey<&Settings::BufLen_ms>) || want(settingKey<&Settings::NumberOfBuffers>))
            emu.Config().SetBufferLength(s.BufLen_ms, s.NumberOfBuffers);
        if (want(settingKey<&Settings::WODevice>))
            play.SetDevice(s.WODevice);
    }
    if (want(settingKey<&Settings::ChipType>)) {
        SetEmulatingChip(s.ChipType);
        if (dialog)
            StopAndRestart();
    }
    if (want(settingKey<&Settings::Optimization>))
        play.SetOptimization(
            s.Optimization ? OptimizationMode::ForQuality : OptimizationMode::ForPerformance);
    if (want(settingKey<&Settings::FeaturesLevel>))
        g.featuresLevel = s.FeaturesLevel;
    if (want(settingKey<&Settings::DetectFeaturesLevel>))
        g.detectFeaturesLevel = s.DetectFeaturesLevel;
    if (want(settingKey<&Settings::ZelvikModuleHeader>))
        g.zelvikHeader = s.ZelvikModuleHeader;
    if (want(settingKey<&Settings::DetectModuleHeader>))
        g.detectModuleHeader = s.DetectModuleHeader;
    if (want(settingKey<&Settings::AY_Freq>))
        play.SetChipFreq(s.AY_Freq);
    if (want(settingKey<&Settings::Interrupt_Freq>))
        SetIntFreqEx(s.Interrupt_Freq);
    if (want(settingKey<&Settings::Filtering>))
        play.SetFilter(s.Filtering, emu.Config().Settings().FilterQ);
    if (want(settingKey<&Settings::FilterQ>))
        play.SetFilter(emu.Config().Settings().Filtering, s.FilterQ);
    if (want(settingKey<&Settings::DefaultTable>))
        g.DefaultTable = s.DefaultTable;
    if (!dialog)
        for (int n = 5; n >= 0; --n)
            if (!s.Recent[static_cast<size_t>(n)].empty())
                AddFileName(QString::fromStdString(s.Recent[static_cast<size_t>(n)]));
    bool layout = false;
    if (want(settingKey<&Settings::TrackNumberOfLines>) && s.TrackNumberOfLines != g.TrackNumberOfLines) {
        g.TrackNumberOfLines = s.TrackNumberOfLines;
        g.linesChanged = true;
        layout = true;
    }
    if (want(settingKey<&Settings::TrackFontName>) || want(settingKey<&Settings::TrackFontSize>)
        || want(settingKey<&Settings::TrackFontBold>)) {
        trackFontName_ = QString::fromStdString(s.TrackFontName);
        g.patternFont = patternEditorFont(trackFontName_, s.TrackFontSize, s.TrackFontBold);
        g.fontsChanged = true;
        layout = true;
    }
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
    if (!dialog) {
        ColorThemeName = QString::fromStdString(s.ColorThemeName);
        themes_ = parseColorThemes(s.ColorThemes);
        if (synchronising)
            BuildColorThemes();
    } else if (want(settingKey<&Settings::ColorThemeName>)) {
        ApplyThemeByName(QString::fromStdString(s.ColorThemeName));
    }
    if (want(settingKey<&Settings::DecBaseLines>))
        g.DecBaseLines = s.DecBaseLines;
    if (want(settingKey<&Settings::DecBaseNoise>))
        g.DecBaseNoise = s.DecBaseNoise;
    if (want(settingKey<&Settings::DisableSeparators>))
        g.DisableSeparators = s.DisableSeparators;
    if (want(settingKey<&Settings::TestForever>))
        TestForever = s.TestForever;
    if (want(settingKey<&Settings::HighlightSpeed>))
        HighlightSpeed = s.HighlightSpeed;
    if (!dialog) {
        for (int n = 0; n < 3; ++n)
            SetBar(n, s.ToolBar[static_cast<size_t>(n)]);
        action("ShowSound")->setChecked(s.ShowSound);
    }
    if (!redrawSuspended) {
        RedrawChilds();
        if (layout && dialog) {
            layoutLock = true;
            SetChildsPosition(GetChildsCount());
            layoutLock = false;
        }
    }
}

Status TMainForm::SaveOptions()
{
    // Normal priority while the file is written, until Priority is applied again.
    setProcessPriority(32);
    const Settings s = currentSettings();
    stored = s;
    std::string problem;
    IniFile ini = IniFile::load(configPath_.toStdString(), &problem);
    if (!problem.empty())
        return Status::Failure(problem); // what is there is not replaced by our keys alone
    writeSettings(ini, s, !isMaximized());
    if (Status saved = ini.save(configPath_.toStdString()); !saved.ok())
        return saved;
    if (!closing)
        return SendSyncMessage();
    return {};
}

void TMainForm::ReportSettingsFailure(const Status& failure)
{
    TrackerApplication::AppException(QString::fromLocal8Bit(failure.message().c_str()));
}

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
    hotKeys_.setKey(index, text);
    if (QAction* a = action(HotKeyCommands[static_cast<size_t>(index)].action)) {
        a->setShortcut(hotKeySequence(text));
        a->setShortcutContext(Qt::WindowShortcut);
    }
}

void TMainForm::ApplyHotKeys()
{
    for (int i = 0; i < HotKeyCount; ++i)
        ApplyHotKey(i, hotKeys_.key(i));
}

// ---- Colour themes ----------------------------------------------------------

void TMainForm::BuildColorThemes()
{
    const auto& fixed = builtInThemes();
    themes_.insert(themes_.end(), fixed.begin(), fixed.end());
    const int i = findTheme(themes_, ColorThemeName);
    appliedThemeName_.clear();
    ApplyTheme(i >= 0 ? i : 0);
}

void TMainForm::ApplyTheme(int index)
{
    if (index < 0 || index >= static_cast<int>(themes_.size()))
        return;
    const TColorTheme& t = themes_[static_cast<size_t>(index)];
    const bool changed = t.name != appliedThemeName_;
    ColorThemeName = appliedThemeName_ = t.name;
    editorGlobals().colors = t.trackColors();
    emit themeApplied(index);
    if (changed && !redrawSuspended)
        RedrawChilds();
}

void TMainForm::ApplyThemeByName(const QString& name)
{
    const int i = findTheme(themes_, name);
    ApplyTheme(i >= 0 ? i : findTheme(themes_, "Default"));
}

int TMainForm::currentThemeIndex() const
{
    return findTheme(themes_, ColorThemeName);
}

void TMainForm::setThemeColors(int index, const TColorTheme& colors)
{
    if (index < 0 || index >= static_cast<int>(themes_.size()) || themes_[static_cast<size_t>(index)].fixed)
        return;
    themes_[static_cast<size_t>(index)].setColors(colors.colors());
    if (index == currentThemeIndex()) {
        editorGlobals().colors = themes_[static_cast<size_t>(index)].trackColors();
        RedrawChilds();
    }
}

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
    const bool current = index == currentThemeIndex();
    themes_[static_cast<size_t>(index)].name = name;
    if (current)
        ColorThemeName = appliedThemeName_ = name;
}

void TMainForm::deleteTheme(int index)
{
    if (index < 0 || index >= static_cast<int>(themes_.size()) || themes_[static_cast<size_t>(index)].fixed)
        return;
    themes_.erase(themes_.begin() + index);
    ApplyTheme(0);
}

} // namespace zk
