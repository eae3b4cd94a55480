// The settings table: every key of config.ini declared once, in the order
// in which the file is written, with its member of Settings, the values it
// accepts and when it is written. Reading and writing the file, the options
// dialog's snapshot and restore, and the round-trip test walk this table.
#pragma once

#include <climits>
#include <functional>
#include <string>
#include <variant>
#include <vector>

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
    };
    std::string name;
    std::function<SettingField(Settings&)> field;
    // Integers: the accepted range, or when `allowed` is not empty exactly
    // those values. A stored value outside gives the default.
    int min = INT_MIN, max = INT_MAX;
    std::vector<int> allowed;
    unsigned flags = 0;

    bool accepts(int v) const;
    // The key's value in `s`, as written to the file.
    std::string text(const Settings& s) const;
    bool same(const Settings& a, const Settings& b) const;
};

// Every key in the order in which the file is written.
const std::vector<SettingKey>& settingKeys();
// The key of that name (exact case), or null.
const SettingKey* findSettingKey(const std::string& name);

} // namespace zk
