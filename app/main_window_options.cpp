// Main window: applying config.ini at start-up and writing it back.
#include <QAction>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>

#include "app/main_window.h"
#include "app/playback_link.h"
#include "app/window_geometry.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "sound/ay_emulator.h"

namespace zk {

namespace {
const char* const AllocationNames[7] = { "Mono", "ABC", "ACB", "BAC", "BCA", "CAB", "CBA" };
}

void TMainForm::LoadOptions(bool synchronising)
{
    const Settings s = readSettings(IniFile::load(configPath_.toStdString()));
    stored = s;
    EditorGlobals& g = editorGlobals();
    AYEmulator& emu = emulator();

    AutoBackups = s.AutoBackups;
    AutoBackupsMins = s.AutoBackupsMins;
    ApplyHotKeys(s.HotKeys);
    Priority = s.Priority; // process priority classes have no counterpart here; the value is kept
    if (!synchronising) {
        SetChannelsAllocationVis(s.ChanAllocIndex);
        StdChannelsAllocation
            = s.StdChannelsAllocation >= 0 && s.StdChannelsAllocation <= 6 ? s.StdChannelsAllocation : 1;
        emu.SetChannelAllocation(StdChannelsAllocation);
        action("ToggleChanAlloc")->setText(AllocationNames[StdChannelsAllocation]);
        g.EnvelopeAsNote = s.EnvelopeAsNote;
        g.MoveBetweenPatrns = s.MoveBetweenPatrns;
        g.DupNoteParams = s.DupNoteParams;
        volume_->setValue(std::clamp(s.GlobalVolume, 0, 64));
        GlobalVolume = volume_->value();
        emu.RebuildLevelTables(GlobalVolume);
        if (s.LoopMode == 1)
            setLooping(true);
        else if (s.LoopMode == 2)
            setLoopingAll(true);
    }
    if (!isPlaying()) {
        emu.SetSampleRate(s.SampleRate);
        emu.SetSampleBits(s.SampleBit);
        emu.SetChannelCount(s.NumberOfChannels);
        emu.SetBufferLength(s.BufLen_ms, s.NumberOfBuffers);
        playbackLink()->control().SetDevice(s.WODevice);
    }
    SetEmulatingChip(s.ChipType);
    Playback& play = playbackLink()->control();
    play.SetOptimization(s.Optimization ? OptimizationMode::ForQuality : OptimizationMode::ForPerformance);
    g.featuresLevel = s.FeaturesLevel;
    g.detectFeaturesLevel = s.DetectFeaturesLevel;
    g.zelvikHeader = s.ZelvikModuleHeader;
    g.detectModuleHeader = s.DetectModuleHeader;
    play.SetChipFreq(s.AY_Freq);
    SetIntFreqEx(s.Interrupt_Freq);
    play.SetFilter(s.Filtering, emu.Settings().FilterQ);
    play.SetFilter(emu.Settings().Filtering, s.FilterQ);
    // Only the five note tables exist; a damaged value would reach new modules.
    g.DefaultTable = s.DefaultTable >= 0 && s.DefaultTable <= 4 ? s.DefaultTable : Settings {}.DefaultTable;
    for (int n = 5; n >= 0; --n)
        if (!s.Recent[static_cast<size_t>(n)].empty())
            AddFileName(QString::fromStdString(s.Recent[static_cast<size_t>(n)]));
    if (s.TrackNumberOfLines != g.TrackNumberOfLines) {
        g.TrackNumberOfLines = std::clamp(s.TrackNumberOfLines, 3, 256);
        g.linesChanged = true;
    }
    // A damaged size would make the pattern view unusable: the default stands in.
    const int fontSize
        = s.TrackFontSize >= 1 && s.TrackFontSize <= 200 ? s.TrackFontSize : Settings {}.TrackFontSize;
    g.patternFont = patternEditorFont(QString::fromStdString(s.TrackFontName), fontSize, s.TrackFontBold);
    g.fontsChanged = true;
    if (!synchronising) {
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
    // Colour themes: the current theme's name and the user themes are kept; the
    // editors draw with the default theme until themes can be chosen.
    g.DecBaseLines = s.DecBaseLines;
    g.DecBaseNoise = s.DecBaseNoise;
    g.DisableSeparators = s.DisableSeparators;
    TestForever = s.TestForever;
    HighlightSpeed = s.HighlightSpeed;
    for (int n = 0; n < 3; ++n)
        SetBar(n, s.ToolBar[static_cast<size_t>(n)]);
    RedrawChilds();
}

void TMainForm::SaveOptions()
{
    const EditorGlobals& g = editorGlobals();
    const EmulatorSettings& e = emulator().Settings();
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
    s.WODevice = playbackLink()->control().Device();
    s.ChipType = ChipType;
    s.Optimization = e.Optimization == OptimizationMode::ForQuality;
    s.FeaturesLevel = g.featuresLevel;
    s.DetectFeaturesLevel = g.detectFeaturesLevel;
    s.ZelvikModuleHeader = g.zelvikHeader;
    s.DetectModuleHeader = g.detectModuleHeader;
    for (int i = 0; i < 6; ++i)
        s.Recent[static_cast<size_t>(i)] = RecentFiles[static_cast<size_t>(i)].toStdString();
    s.LoopMode = GlobalLooping ? 1 : GlobalLoopingAll ? 2 : 0;
    s.GlobalVolume = GlobalVolume;
    s.TrackNumberOfLines = g.TrackNumberOfLines;
    s.TrackFontSize = g.patternFont.pointSize();
    s.TrackFontBold = g.patternFont.bold();
    s.WindowMaximized = isMaximized();
    s.DefaultTable = g.DefaultTable;
    const bool place = !isMaximized();
    if (place) {
        s.WindowX = geometry().x();
        s.WindowY = geometry().y();
        s.WindowWidth = geometry().width();
        s.WindowHeight = geometry().height();
    }
    s.Filtering = e.Filtering;
    s.FilterQ = e.FilterQ;
    s.EnvelopeAsNote = g.EnvelopeAsNote;
    s.DecBaseLines = g.DecBaseLines;
    s.DecBaseNoise = g.DecBaseNoise;
    s.HighlightSpeed = HighlightSpeed;
    s.TestForever = TestForever;
    s.DupNoteParams = g.DupNoteParams;
    s.MoveBetweenPatrns = g.MoveBetweenPatrns;
    s.DisableSeparators = g.DisableSeparators;
    stored = s;
    IniFile ini = IniFile::load(configPath_.toStdString());
    writeSettings(ini, s, place);
    std::string error;
    if (!ini.save(configPath_.toStdString(), &error))
        throw std::runtime_error(error); // reaches the application's error handler
    if (!closing)
        SendSyncMessage();
}

bool TMainForm::ResetOptions(const QString& configPath, std::string* error)
{
    const std::string path = configPath.isEmpty() ? configFilePath() : configPath.toStdString();
    IniFile ini = IniFile::load(path);
    resetAudioSettings(ini);
    return ini.save(path, error);
}

} // namespace zk
