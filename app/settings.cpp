// Reading and writing config.ini through the settings table.
#include "app/settings.h"

#include "app/settings_table.h"

#include <algorithm>
#include <cstdlib>

namespace zk {

namespace {
constexpr const char* S = SettingsSection;
}

// Only builds the path; nothing is created or checked on disk. An empty HOME counts as missing,
// and the result is then relative to the working directory.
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
    Settings s; // defaults
    for (const SettingKey& k : settingKeys()) {
        // The pointer leads into s, so each branch writes its result in place, and the default
        // already there serves as the fallback for the read.
        SettingField field = k.field(s);
        if (bool** b = std::get_if<bool*>(&field)) {
            **b = f.readBool(S, std::string(k.name), **b);
        } else if (int** i = std::get_if<int*>(&field)) {
            const int v = f.readInt(S, std::string(k.name), **i);
            // A rejected number leaves the default standing: a BufLen_ms of 3000 falls outside 5
            // to 2000 and is dropped, not clamped to 2000.
            if (k.accepts(v))
                **i = v;
        } else {
            std::string* str = std::get<std::string*>(field);
            *str = f.readString(S, std::string(k.name), *str);
        }
    }
    return s;
}

void writeSettings(IniFile& f, const Settings& s, bool writeWindowPlace)
{
    // Skipped rows are not touched in f, so whatever window place it already holds survives.
    for (const SettingKey& k : settingKeys())
        if (writeWindowPlace || !(k.flags & SettingKey::WindowPlace))
            f.write(S, std::string(k.name), k.text(s));
}

void resetAudioSettings(IniFile& f)
{
    // The fixed values are the table's defaults, written in this order.
    using St = Settings;
    static constexpr const SettingKey* keys[] = { &settingKey<&St::SampleRate>, &settingKey<&St::SampleBit>,
        &settingKey<&St::BufLen_ms>, &settingKey<&St::NumberOfBuffers>, &settingKey<&St::WODevice>,
        &settingKey<&St::Optimization>, &settingKey<&St::Filtering>, &settingKey<&St::FilterQ>,
        &settingKey<&St::Priority>, &settingKey<&St::AY_Freq>, &settingKey<&St::Interrupt_Freq>,
        &settingKey<&St::NumberOfChannels> };
    // A fresh Settings supplies the values, so the user's current ones play no part; keys not
    // listed above stay as f has them.
    const Settings defaults;
    for (const SettingKey* k : keys)
        f.write(S, std::string(k->name), k->text(defaults));
}

} // namespace zk
