// config.ini (section "ZK"): the file's place, and reading and writing the
// tracker's preferences (editor/settings_values.h). Reading, writing and the
// partial reset walk the settings table (app/settings_table.h); the main
// window's applySettings hands the values to their owners.
#pragma once

#include <string>

#include "editor/settings_values.h"
#include "formats/ini_file.h"

namespace zk {

inline constexpr const char* SettingsSection = "ZK";
inline constexpr const char* SettingsFolderName = "Zelvik Tracker II 2.0";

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
