// The settings table's accessors; the table itself is in the header so that
// a key named in code is checked when compiled.
#include "app/settings_table.h"

#include <algorithm>

namespace zk {

// The pointer aims into s, so it lasts only as long as s does. The ToolBar1 row, for instance,
// yields the address of element 1 of s.ToolBar.
SettingField SettingKey::field(Settings& s) const
{
    return std::visit(
        [&](auto m) -> SettingField {
            auto& value = s.*m;
            // A string also has size() and operator[], so it is excluded by type; otherwise the
            // result would be a pointer to one character, which SettingField cannot hold.
            if constexpr (requires {
                              value.size();
                              value[0];
                          }
                && !std::is_same_v<decltype(m), std::string Settings::*>)
                return &value[static_cast<size_t>(element)];
            else
                return &value;
        },
        member);
}

bool SettingKey::accepts(int v) const
{
    // A list replaces the range: the SampleBit row has min and max 0, yet 16 passes because it is
    // listed.
    if (!allowed.empty())
        return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
    return v >= min && v <= max;
}

std::string SettingKey::text(const Settings& s) const
{
    Settings& m = const_cast<Settings&>(s); // the field accessor only reads here
    return std::visit(
        [](auto* p) -> std::string {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, bool>)
                return *p ? "1" : "0";
            else if constexpr (std::is_same_v<T, int>)
                return std::to_string(*p);
            else
                return *p;
        },
        field(m));
}

bool SettingKey::same(const Settings& a, const Settings& b) const
{
    return text(a) == text(b);
}

void SettingKey::take(const Settings& from, Settings& to) const
{
    SettingField source = field(const_cast<Settings&>(from)); // only read
    std::visit(
        [&](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            // Both fields come from the same member, so source holds the same pointer type as
            // target and std::get finds it. Booleans and strings are copied without a check.
            const T& value = *std::get<T*>(source);
            if constexpr (std::is_same_v<T, int>)
                if (!accepts(value))
                    return;
            *target = value;
        },
        field(to));
}

} // namespace zk
