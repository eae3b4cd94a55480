// The settings table: every key of config.ini declared once, in the order
// in which the file is written, with its name in the file, its member of
// Settings, the values it accepts, when it is written and when applied.
// Reading and writing the file, applying settings, the options dialog's
// snapshot and restore, and the round-trip test walk this table; code that
// names one key does so by its member (settingKey<&Settings::X>), which the
// compiler checks.
#pragma once

#include <array>
#include <climits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/settings.h"

namespace zk {

// Where a key's value lives in a Settings value; the pointer's type is the
// key's kind (a boolean stored as 1 or 0, an integer, a string).
using SettingField = std::variant<bool*, int*, std::string*>;

// One key of the settings table.
struct SettingKey {
    enum Flag : unsigned {
        Dialog = 1, // shown by the options dialog; its Cancel restores it
        WindowPlace = 2, // written only while the main window is not maximised
        AudioFormat = 4, // not applied while sound plays
        Instance = 8, // this instance's own: a reload after another instance saved keeps it
        Merged = 16, // its owner merges a value into what it holds (the recent files)
    };
    // The member, or the member array and the element.
    using Member = std::variant<bool Settings::*, int Settings::*, std::string Settings::*,
        std::array<std::string, 6> Settings::*, std::array<bool, 3> Settings::*>;

    std::string_view name; // the key in config.ini
    Member member;
    int element = 0;
    unsigned flags = 0;
    // Integers: the accepted range, or when `allowed` is not empty exactly
    // those values. A stored value outside gives the default.
    int min = INT_MIN, max = INT_MAX;
    std::span<const int> allowed {};

    SettingField field(Settings& s) const;
    bool accepts(int v) const;
    // The key's value in `s`, as written to the file.
    std::string text(const Settings& s) const;
    bool same(const Settings& a, const Settings& b) const;
    // Copies the key's value from `from` into `to`; an integer it does not
    // accept leaves `to` as it is.
    void take(const Settings& from, Settings& to) const;
};

namespace settings_detail {

inline constexpr int PriorityClasses[] = { 32, 128 };
inline constexpr int SampleBits[] = { 8, 16 };
inline constexpr int ChannelCounts[] = { 1, 2 };
inline constexpr int ChipTypes[] = { 1, 2 };
inline constexpr int FilterOrders[] = { 16, 32, 64, 128, 256, 512 };

using K = SettingKey;
inline constexpr unsigned D = K::Dialog, A = K::Dialog | K::AudioFormat, W = K::WindowPlace, I = K::Instance,
                          R = K::Merged;

inline constexpr SettingKey Table[] = {
    { "AutoBackups", &Settings::AutoBackups, 0, D },
    { "AutoBackupsMins", &Settings::AutoBackupsMins, 0, D, 1, 30 },
    { "Priority", &Settings::Priority, 0, D, 0, 0, PriorityClasses },
    { "ChanAllocIndex", &Settings::ChanAllocIndex, 0, D | I, 0, 5 },
    { "AY_Freq", &Settings::AY_Freq, 0, D, 1000000, 3546800 },
    { "StdChannelsAllocation", &Settings::StdChannelsAllocation, 0, D | I, 0, 6 },
    { "Interrupt_Freq", &Settings::Interrupt_Freq, 0, D, 1000, 2000000 },
    { "SampleRate", &Settings::SampleRate, 0, A, 8000, 96000 },
    { "SampleBit", &Settings::SampleBit, 0, A, 0, 0, SampleBits },
    { "NumberOfChannels", &Settings::NumberOfChannels, 0, A, 0, 0, ChannelCounts },
    { "BufLen_ms", &Settings::BufLen_ms, 0, A, 5, 2000 },
    { "NumberOfBuffers", &Settings::NumberOfBuffers, 0, A, 2, 10 },
    { "WODevice", &Settings::WODevice, 0, A, -1, INT_MAX },
    { "ChipType", &Settings::ChipType, 0, D, 0, 0, ChipTypes },
    { "Optimization", &Settings::Optimization, 0, D },
    // 3, one past the last listed level, is the default of a missing key.
    { "FeaturesLevel", &Settings::FeaturesLevel, 0, D, 0, 3 },
    { "DetectFeaturesLevel", &Settings::DetectFeaturesLevel, 0, D },
    { "ZelvikModuleHeader", &Settings::ZelvikModuleHeader, 0, D },
    { "DetectModuleHeader", &Settings::DetectModuleHeader, 0, D },
    { "Recent0", &Settings::Recent, 0, R },
    { "Recent1", &Settings::Recent, 1, R },
    { "Recent2", &Settings::Recent, 2, R },
    { "Recent3", &Settings::Recent, 3, R },
    { "Recent4", &Settings::Recent, 4, R },
    { "Recent5", &Settings::Recent, 5, R },
    { "LoopMode", &Settings::LoopMode, 0, I, 0, 2 },
    { "GlobalVolume", &Settings::GlobalVolume, 0, I, 0, 64 },
    { "TrackNumberOfLines", &Settings::TrackNumberOfLines, 0, D, 3, 64 },
    { "TrackFontName", &Settings::TrackFontName, 0, D },
    { "HotKeys", &Settings::HotKeys },
    { "TrackFontSize", &Settings::TrackFontSize, 0, D, 10, 30 },
    { "TrackFontBold", &Settings::TrackFontBold, 0, D },
    { "WindowMaximized", &Settings::WindowMaximized },
    // Every one of the five note tables can be stored; the dialog offers 1..4.
    { "DefaultTable", &Settings::DefaultTable, 0, D, 0, 4 },
    { "WindowX", &Settings::WindowX, 0, W },
    { "WindowY", &Settings::WindowY, 0, W },
    { "WindowWidth", &Settings::WindowWidth, 0, W, 1, INT_MAX },
    { "WindowHeight", &Settings::WindowHeight, 0, W, 1, INT_MAX },
    { "Filtering", &Settings::Filtering, 0, D },
    { "FilterQ", &Settings::FilterQ, 0, D, 0, 0, FilterOrders },
    { "ColorThemeName", &Settings::ColorThemeName, 0, D },
    { "EnvelopeAsNote", &Settings::EnvelopeAsNote, 0, I },
    { "DecBaseLines", &Settings::DecBaseLines, 0, D },
    { "DecBaseNoise", &Settings::DecBaseNoise, 0, D },
    { "HighlightSpeed", &Settings::HighlightSpeed, 0, D },
    { "TestForever", &Settings::TestForever, 0, D },
    { "DupNoteParams", &Settings::DupNoteParams, 0, I },
    { "MoveBetweenPatrns", &Settings::MoveBetweenPatterns, 0, I },
    { "DisableSeparators", &Settings::DisableSeparators, 0, D },
    { "ColorThemes", &Settings::ColorThemes },
    { "ShowSound", &Settings::ShowSound },
    { "ToolBar0", &Settings::ToolBar, 0 },
    { "ToolBar1", &Settings::ToolBar, 1 },
    { "ToolBar2", &Settings::ToolBar, 2 },
};

// The row of a member; a member without a row does not compile.
template <class T> consteval const SettingKey& find(T Settings::*m)
{
    for (const SettingKey& k : Table)
        if (std::holds_alternative<T Settings::*>(k.member) && std::get<T Settings::*>(k.member) == m)
            return k;
    throw "a member of Settings without a key in the settings table";
}

} // namespace settings_detail

// Every key in the order in which the file is written.
constexpr std::span<const SettingKey> settingKeys()
{
    return settings_detail::Table;
}

// The key of a member of Settings, checked when compiled.
template <auto Member> inline constexpr const SettingKey& settingKey = settings_detail::find(Member);

} // namespace zk
