// The tracker's preferences as stored in config.ini (section "ZK"): the
// values (each member's initialiser is its default) and the file's place.
// Reading, writing and the partial reset walk the settings table
// (app/settings_table.h). Applying the values to their owners is the main
// window's LoadOptions.
#pragma once

#include <array>
#include <string>

#include "formats/ini_file.h"

namespace zk {

inline constexpr const char* SettingsSection = "ZK";
inline constexpr const char* SettingsFolderName = "Zelvik Tracker II 2.0";

struct Settings {
    bool AutoBackups = true;
    int AutoBackupsMins = 1;
    int Priority = 32; // 32 normal, 128 high
    int ChanAllocIndex = 0;
    int AY_Freq = 1750000; // Hz
    int StdChannelsAllocation = 1; // 0 Mono, 1 ABC .. 6 CBA
    int Interrupt_Freq = 48828; // millihertz
    int SampleRate = 44100;
    int SampleBit = 16;
    int NumberOfChannels = 2;
    int BufLen_ms = 100;
    int NumberOfBuffers = 3;
    int WODevice = 0;
    int ChipType = 2; // 1 AY, 2 YM; anything else reads as 2
    bool Optimization = true;
    int FeaturesLevel = 3;
    bool DetectFeaturesLevel = true;
    bool ZelvikModuleHeader = true;
    bool DetectModuleHeader = true;
    std::array<std::string, 6> Recent {}; // 0 = most recent
    int LoopMode = 0; // 0 none, 1 looping, 2 looping all
    int GlobalVolume = 56; // 0..64
    int TrackNumberOfLines = 32;
    std::string TrackFontName = "Lucida Console";
    std::string HotKeys;
    int TrackFontSize = 12;
    bool TrackFontBold = false;
    bool WindowMaximized = false;
    int DefaultTable = 2;
    int WindowX = 100, WindowY = 100, WindowWidth = 545, WindowHeight = 600;
    bool Filtering = true;
    int FilterQ = 64;
    std::string ColorThemeName = "Default";
    bool EnvelopeAsNote = false;
    bool DecBaseLines = false;
    bool DecBaseNoise = false;
    bool HighlightSpeed = false;
    bool TestForever = false;
    bool DupNoteParams = false;
    bool MoveBetweenPatterns = false;
    bool DisableSeparators = false;
    std::string ColorThemes;
    bool ShowSound = false; // the dock with the oscilloscope, meters and registers
    std::array<bool, 3> ToolBar { true, true, true };
};

// "<XDG_CONFIG_HOME if absolute, else ~/.config>/Zelvik Tracker II 2.0/config.ini".
std::string configFilePath();

// Every key, missing, unreadable or out-of-range ones taking their defaults.
Settings readSettings(const IniFile& ini);
// Writes every key in file order. The window place and size are written only
// when `writeWindowPlace` (the window is not maximised), so a maximised save
// keeps the stored place.
void writeSettings(IniFile& ini, const Settings& s, bool writeWindowPlace);
// Rewrites only the audio and emulation keys with their fixed values.
void resetAudioSettings(IniFile& ini);

} // namespace zk
