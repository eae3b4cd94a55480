// The tracker's preferences; each member's initialiser is its default. The
// settings table (app/settings_table.h) gives each member its config.ini
// key. The main window holds the program's live values, which the editors
// read through editorGlobals().
#pragma once

#include <array>
#include <string>

namespace zk {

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

} // namespace zk
