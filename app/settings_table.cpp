// The settings table.
#include "app/settings_table.h"

#include <algorithm>

namespace zk {

namespace {

SettingKey key(std::string name, SettingKind kind, std::function<SettingField(Settings&)> field,
    unsigned flags = 0, int min = INT_MIN, int max = INT_MAX, std::vector<int> allowed = {})
{
    return SettingKey { std::move(name), kind, std::move(field), min, max, std::move(allowed), flags };
}

// A key is named after its member, so the two cannot drift apart.
#define ZK_BOOL(member, flags)                                                                               \
    key(                                                                                                     \
        #member, SettingKind::Bool, [](Settings& s) { return SettingField(&s.member); }, flags)
#define ZK_STRING(member, flags)                                                                             \
    key(                                                                                                     \
        #member, SettingKind::String, [](Settings& s) { return SettingField(&s.member); }, flags)
#define ZK_INT(member, flags, ...)                                                                           \
    key(                                                                                                     \
        #member, SettingKind::Int, [](Settings& s) { return SettingField(&s.member); },                      \
        flags __VA_OPT__(, ) __VA_ARGS__)

std::vector<SettingKey> buildTable()
{
    using K = SettingKey;
    constexpr unsigned D = K::Dialog, A = K::Dialog | K::AudioFormat;
    std::vector<SettingKey> t = {
        ZK_BOOL(AutoBackups, D),
        ZK_INT(AutoBackupsMins, D, 1, 30),
        ZK_INT(Priority, D, 0, 0, { 32, 128 }),
        ZK_INT(ChanAllocIndex, D, 0, 5),
        ZK_INT(AY_Freq, D, 1000000, 3546800),
        ZK_INT(StdChannelsAllocation, D, 0, 6),
        ZK_INT(Interrupt_Freq, D, 1000, 2000000),
        ZK_INT(SampleRate, A, 8000, 96000),
        ZK_INT(SampleBit, A, 0, 0, { 8, 16 }),
        ZK_INT(NumberOfChannels, A, 0, 0, { 1, 2 }),
        ZK_INT(BufLen_ms, A, 5, 2000),
        ZK_INT(NumberOfBuffers, A, 2, 10),
        ZK_INT(WODevice, A, -1, INT_MAX),
        ZK_INT(ChipType, D, 0, 0, { 1, 2 }),
        ZK_BOOL(Optimization, D),
        // 3, one past the last listed level, is the default of a missing key.
        ZK_INT(FeaturesLevel, D, 0, 3),
        ZK_BOOL(DetectFeaturesLevel, D),
        ZK_BOOL(ZelvikModuleHeader, D),
        ZK_BOOL(DetectModuleHeader, D),
    };
    for (size_t i = 0; i < 6; ++i)
        t.push_back(key("Recent" + std::to_string(i), SettingKind::String,
            [i](Settings& s) { return SettingField(&s.Recent[i]); }));
    std::vector<SettingKey> rest = {
        ZK_INT(LoopMode, 0, 0, 2),
        ZK_INT(GlobalVolume, 0, 0, 64),
        ZK_INT(TrackNumberOfLines, D, 3, 64),
        ZK_STRING(TrackFontName, D),
        ZK_STRING(HotKeys, 0),
        ZK_INT(TrackFontSize, D, 10, 30),
        ZK_BOOL(TrackFontBold, D),
        ZK_BOOL(WindowMaximized, 0),
        // Every one of the five note tables can be stored; the dialog offers 1..4.
        ZK_INT(DefaultTable, D, 0, 4),
        ZK_INT(WindowX, K::WindowPlace),
        ZK_INT(WindowY, K::WindowPlace),
        ZK_INT(WindowWidth, K::WindowPlace, 1, INT_MAX),
        ZK_INT(WindowHeight, K::WindowPlace, 1, INT_MAX),
        ZK_BOOL(Filtering, D),
        ZK_INT(FilterQ, D, 0, 0, { 16, 32, 64, 128, 256, 512 }),
        ZK_STRING(ColorThemeName, D),
        ZK_BOOL(EnvelopeAsNote, 0),
        ZK_BOOL(DecBaseLines, D),
        ZK_BOOL(DecBaseNoise, D),
        ZK_BOOL(HighlightSpeed, D),
        ZK_BOOL(TestForever, D),
        ZK_BOOL(DupNoteParams, 0),
        ZK_BOOL(MoveBetweenPatrns, 0),
        ZK_BOOL(DisableSeparators, D),
        ZK_STRING(ColorThemes, 0),
    };
    t.insert(t.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    for (size_t i = 0; i < 3; ++i)
        t.push_back(key("ToolBar" + std::to_string(i), SettingKind::Bool,
            [i](Settings& s) { return SettingField(&s.ToolBar[i]); }));
    return t;
}

#undef ZK_BOOL
#undef ZK_STRING
#undef ZK_INT

} // namespace

bool SettingKey::accepts(int v) const
{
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

const std::vector<SettingKey>& settingKeys()
{
    static const std::vector<SettingKey> table = buildTable();
    return table;
}

const SettingKey* findSettingKey(const std::string& name)
{
    for (const SettingKey& k : settingKeys())
        if (k.name == name)
            return &k;
    return nullptr;
}

} // namespace zk
