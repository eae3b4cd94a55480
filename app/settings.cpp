// Reading and writing the keys of config.ini.
#include "app/settings.h"

#include <cstdlib>

namespace zk {

namespace {
constexpr const char* S = SettingsSection;
}

std::string configFilePath()
{
    std::string base;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = ".config";
    return base + "/" + SettingsFolderName + "/config.ini";
}

Settings readSettings(const IniFile& f)
{
    Settings d; // defaults
    Settings s;
    s.AutoBackups = f.readBool(S, "AutoBackups", d.AutoBackups);
    s.AutoBackupsMins = f.readInt(S, "AutoBackupsMins", d.AutoBackupsMins);
    s.Priority = f.readInt(S, "Priority", d.Priority);
    s.ChanAllocIndex = f.readInt(S, "ChanAllocIndex", d.ChanAllocIndex);
    s.AY_Freq = f.readInt(S, "AY_Freq", d.AY_Freq);
    s.StdChannelsAllocation = f.readInt(S, "StdChannelsAllocation", d.StdChannelsAllocation);
    s.Interrupt_Freq = f.readInt(S, "Interrupt_Freq", d.Interrupt_Freq);
    s.SampleRate = f.readInt(S, "SampleRate", d.SampleRate);
    s.SampleBit = f.readInt(S, "SampleBit", d.SampleBit);
    s.NumberOfChannels = f.readInt(S, "NumberOfChannels", d.NumberOfChannels);
    s.BufLen_ms = f.readInt(S, "BufLen_ms", d.BufLen_ms);
    s.NumberOfBuffers = f.readInt(S, "NumberOfBuffers", d.NumberOfBuffers);
    s.WODevice = f.readInt(S, "WODevice", d.WODevice);
    s.ChipType = f.readInt(S, "ChipType", d.ChipType);
    if (s.ChipType != 1 && s.ChipType != 2)
        s.ChipType = 2;
    s.Optimization = f.readBool(S, "Optimization", d.Optimization);
    s.FeaturesLevel = f.readInt(S, "FeaturesLevel", d.FeaturesLevel);
    s.DetectFeaturesLevel = f.readBool(S, "DetectFeaturesLevel", d.DetectFeaturesLevel);
    s.ZelvikModuleHeader = f.readBool(S, "ZelvikModuleHeader", d.ZelvikModuleHeader);
    s.DetectModuleHeader = f.readBool(S, "DetectModuleHeader", d.DetectModuleHeader);
    for (int i = 0; i < 6; ++i)
        s.Recent[i] = f.readString(S, "Recent" + std::to_string(i), "");
    s.LoopMode = f.readInt(S, "LoopMode", d.LoopMode);
    s.GlobalVolume = f.readInt(S, "GlobalVolume", d.GlobalVolume);
    s.TrackNumberOfLines = f.readInt(S, "TrackNumberOfLines", d.TrackNumberOfLines);
    s.TrackFontName = f.readString(S, "TrackFontName", d.TrackFontName);
    s.HotKeys = f.readString(S, "HotKeys", d.HotKeys);
    s.TrackFontSize = f.readInt(S, "TrackFontSize", d.TrackFontSize);
    s.TrackFontBold = f.readBool(S, "TrackFontBold", d.TrackFontBold);
    s.WindowMaximized = f.readBool(S, "WindowMaximized", d.WindowMaximized);
    s.DefaultTable = f.readInt(S, "DefaultTable", d.DefaultTable);
    s.WindowX = f.readInt(S, "WindowX", d.WindowX);
    s.WindowY = f.readInt(S, "WindowY", d.WindowY);
    s.WindowWidth = f.readInt(S, "WindowWidth", d.WindowWidth);
    s.WindowHeight = f.readInt(S, "WindowHeight", d.WindowHeight);
    s.Filtering = f.readBool(S, "Filtering", d.Filtering);
    s.FilterQ = f.readInt(S, "FilterQ", d.FilterQ);
    s.ColorThemeName = f.readString(S, "ColorThemeName", d.ColorThemeName);
    s.EnvelopeAsNote = f.readBool(S, "EnvelopeAsNote", d.EnvelopeAsNote);
    s.DecBaseLines = f.readBool(S, "DecBaseLines", d.DecBaseLines);
    s.DecBaseNoise = f.readBool(S, "DecBaseNoise", d.DecBaseNoise);
    s.HighlightSpeed = f.readBool(S, "HighlightSpeed", d.HighlightSpeed);
    s.TestForever = f.readBool(S, "TestForever", d.TestForever);
    s.DupNoteParams = f.readBool(S, "DupNoteParams", d.DupNoteParams);
    s.MoveBetweenPatrns = f.readBool(S, "MoveBetweenPatrns", d.MoveBetweenPatrns);
    s.DisableSeparators = f.readBool(S, "DisableSeparators", d.DisableSeparators);
    s.ColorThemes = f.readString(S, "ColorThemes", d.ColorThemes);
    for (int i = 0; i < 3; ++i)
        s.ToolBar[i] = f.readBool(S, "ToolBar" + std::to_string(i), d.ToolBar[i]);
    return s;
}

void writeSettings(IniFile& f, const Settings& s, bool writeWindowPlace)
{
    f.writeBool(S, "AutoBackups", s.AutoBackups);
    f.writeInt(S, "AutoBackupsMins", s.AutoBackupsMins);
    f.writeInt(S, "Priority", s.Priority);
    f.writeInt(S, "ChanAllocIndex", s.ChanAllocIndex);
    f.writeInt(S, "AY_Freq", s.AY_Freq);
    f.writeInt(S, "StdChannelsAllocation", s.StdChannelsAllocation);
    f.writeInt(S, "Interrupt_Freq", s.Interrupt_Freq);
    f.writeInt(S, "SampleRate", s.SampleRate);
    f.writeInt(S, "SampleBit", s.SampleBit);
    f.writeInt(S, "NumberOfChannels", s.NumberOfChannels);
    f.writeInt(S, "BufLen_ms", s.BufLen_ms);
    f.writeInt(S, "NumberOfBuffers", s.NumberOfBuffers);
    f.writeInt(S, "WODevice", s.WODevice);
    f.writeInt(S, "ChipType", s.ChipType);
    f.writeBool(S, "Optimization", s.Optimization);
    f.writeInt(S, "FeaturesLevel", s.FeaturesLevel);
    f.writeBool(S, "DetectFeaturesLevel", s.DetectFeaturesLevel);
    f.writeBool(S, "ZelvikModuleHeader", s.ZelvikModuleHeader);
    f.writeBool(S, "DetectModuleHeader", s.DetectModuleHeader);
    for (int i = 0; i < 6; ++i)
        f.write(S, "Recent" + std::to_string(i), s.Recent[i]);
    f.writeInt(S, "LoopMode", s.LoopMode);
    f.writeInt(S, "GlobalVolume", s.GlobalVolume);
    f.writeInt(S, "TrackNumberOfLines", s.TrackNumberOfLines);
    f.write(S, "TrackFontName", s.TrackFontName);
    f.write(S, "HotKeys", s.HotKeys);
    f.writeInt(S, "TrackFontSize", s.TrackFontSize);
    f.writeBool(S, "TrackFontBold", s.TrackFontBold);
    f.writeBool(S, "WindowMaximized", s.WindowMaximized);
    f.writeInt(S, "DefaultTable", s.DefaultTable);
    if (writeWindowPlace) {
        f.writeInt(S, "WindowX", s.WindowX);
        f.writeInt(S, "WindowY", s.WindowY);
        f.writeInt(S, "WindowWidth", s.WindowWidth);
        f.writeInt(S, "WindowHeight", s.WindowHeight);
    }
    f.writeBool(S, "Filtering", s.Filtering);
    f.writeInt(S, "FilterQ", s.FilterQ);
    f.write(S, "ColorThemeName", s.ColorThemeName);
    f.writeBool(S, "EnvelopeAsNote", s.EnvelopeAsNote);
    f.writeBool(S, "DecBaseLines", s.DecBaseLines);
    f.writeBool(S, "DecBaseNoise", s.DecBaseNoise);
    f.writeBool(S, "HighlightSpeed", s.HighlightSpeed);
    f.writeBool(S, "TestForever", s.TestForever);
    f.writeBool(S, "DupNoteParams", s.DupNoteParams);
    f.writeBool(S, "MoveBetweenPatrns", s.MoveBetweenPatrns);
    f.writeBool(S, "DisableSeparators", s.DisableSeparators);
    f.write(S, "ColorThemes", s.ColorThemes);
    for (int i = 0; i < 3; ++i)
        f.writeBool(S, "ToolBar" + std::to_string(i), s.ToolBar[i]);
}

void resetAudioSettings(IniFile& f)
{
    f.writeInt(S, "SampleRate", 44100);
    f.writeInt(S, "SampleBit", 16);
    f.writeInt(S, "BufLen_ms", 100);
    f.writeInt(S, "NumberOfBuffers", 3);
    f.writeInt(S, "WODevice", 0);
    f.writeBool(S, "Optimization", true);
    f.writeBool(S, "Filtering", true);
    f.writeInt(S, "FilterQ", 64);
    f.writeInt(S, "Priority", 32);
    f.writeInt(S, "AY_Freq", 1750000);
    f.writeInt(S, "Interrupt_Freq", 48828);
    f.writeInt(S, "NumberOfChannels", 2);
}

} // namespace zk
