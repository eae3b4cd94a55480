// The settings table.
#include "app/settings_table.h"

#include <algorithm>

namespace zk {

namespace {

// Builds the ordered list of keys that links each name in the file to a member of Settings. Each
// entry holds an accessor returning a typed pointer, and that type decides how the value is read
// and turned into text. The table is built on the first call of settingKeys and then shared by all
// callers, while accepts, text and same work on a single entry.
SettingKey key(std::string name, std::function<SettingField(Settings&)> field, unsigned flags = 0,
    int min = INT_MIN, int max = INT_MAX, std::vector<int> allowed = {})
{
    return SettingKey { std::move(name), std::move(field), min, max, std::move(allowed), flags };
}

// A key is named after its member, so the two cannot drift apart; the
// member's type is the key's kind.
#define ZK_KEY(member, flags, ...)                                                                           \
    key(                                                                                                     \
        #member, [](Settings& s) { return SettingField(&s.member); }, flags __VA_OPT__(, ) __VA_ARGS__)

// The order here is the order of the file. Array elements cannot go through the macro, which makes
// the key's name from the member's, so they are added in loops between and after the two lists.
std::vector<SettingKey> buildTable()
{
    using K = SettingKey;
    // `A` contains the Dialog flag too, so audio format keys are also restored by the dialog's
    // Cancel.
    constexpr unsigned D = K::Dialog, A = K::Dialog | K::AudioFormat;
    std::vector<SettingKey> t = {
        ZK_KEY(AutoBackups, D),
        ZK_KEY(AutoBackupsMins, D, 1, 30),
        ZK_KEY(Priority, D, 0, 0, { 32, 128 }),
        ZK_KEY(ChanAllocIndex, D, 0, 5),
        ZK_KEY(AY_Freq, D, 1000000, 3546800),
        ZK_KEY(StdChannelsAllocation, D, 0, 6),
        ZK_KEY(Interrupt_Freq, D, 1000, 2000000),
        ZK_KEY(SampleRate, A, 8000, 96000),
        ZK_KEY(SampleBit, A, 0, 0, { 8, 16 }),
        ZK_KEY(NumberOfChannels, A, 0, 0, { 1, 2 }),
        ZK_KEY(BufLen_ms, A, 5, 2000),
        ZK_KEY(NumberOfBuffers, A, 2, 10),
        ZK_KEY(WODevice, A, -1, INT_MAX),
        ZK_KEY(ChipType, D, 0, 0, { 1, 2 }),
        ZK_KEY(Optimization, D),
        // 3, one past the last listed level, is the default of a missing key.
        ZK_KEY(FeaturesLevel, D, 0, 3),
        ZK_KEY(DetectFeaturesLevel, D),
        ZK_KEY(ZelvikModuleHeader, D),
        ZK_KEY(DetectModuleHeader, D),
    };
    // Gives Recent0 to Recent5. The index is captured by value because the accessor outlives the
    // loop.
    for (size_t i = 0; i < 6; ++i)
        t.push_back(
            key("Recent" + std::to_string(i), [i](Settings& s) { return SettingField(&s.Recent[i]); }));
    // A separate list, so that these keys follow the Recent ones.
    std::vector<SettingKey> rest = {
        ZK_KEY(LoopMode, 0, 0, 2),
        ZK_KEY(GlobalVolume, 0, 0, 64),
        ZK_KEY(TrackNumberOfLines, D, 3, 64),
        ZK_KEY(TrackFontName, D),
        ZK_KEY(HotKeys, 0),
        ZK_KEY(TrackFontSize, D, 10, 30),
        ZK_KEY(TrackFontBold, D),
        ZK_KEY(WindowMaximized, 0),
        // Every one of the five note tables can be stored; the dialog offers 1..4.
        ZK_KEY(DefaultTable, D, 0, 4),
        ZK_KEY(WindowX, K::WindowPlace),
        ZK_KEY(WindowY, K::WindowPlace),
        ZK_KEY(WindowWidth, K::WindowPlace, 1, INT_MAX),
        ZK_KEY(WindowHeight, K::WindowPlace, 1, INT_MAX),
        ZK_KEY(Filtering, D),
        ZK_KEY(FilterQ, D, 0, 0, { 16, 32, 64, 128, 256, 512 }),
        ZK_KEY(ColorThemeName, D),
        ZK_KEY(EnvelopeAsNote, 0),
        ZK_KEY(DecBaseLines, D),
        ZK_KEY(DecBaseNoise, D),
        ZK_KEY(HighlightSpeed, D),
        ZK_KEY(TestForever, D),
        ZK_KEY(DupNoteParams, 0),
        ZK_KEY(MoveBetweenPatrns, 0),
        ZK_KEY(DisableSeparators, D),
        ZK_KEY(ColorThemes, 0),
        ZK_KEY(ShowSound, 0),
    };
    t.insert(t.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    for (size_t i = 0; i < 3; ++i)
        t.push_back(
            key("ToolBar" + std::to_string(i), [i](Settings& s) { return SettingField(&s.ToolBar[i]); }));
    return t;
}

#undef ZK_KEY

} // namespace

// A list of allowed values replaces the range altogether. Priority has the range 0..0 and the list
// 32, 128, so 32 passes and 0 does not. A key with neither takes any integer.
bool SettingKey::accepts(int v) const
{
    if (!allowed.empty())
        return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
    return v >= min && v <= max;
}

// The pointer type picks the branch at compile time: true becomes "1", 44100 becomes "44100", and
// a string is returned unchanged.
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

// Compares only this key, in its written form, which spares a comparison for each type.
bool SettingKey::same(const Settings& a, const Settings& b) const
{
    return text(a) == text(b);
}

// A local static is initialised once, on the first call, even with several threads. Callers get a
// const reference, so pointers returned by findSettingKey stay valid while the program runs.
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
