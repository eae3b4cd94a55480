/*
 * Gives file items consecutive numbers as they are first asked for, expands ornaments of steps
 * into value lists, and settles the ornaments so numbered into a module. Renumbering is the shared
 * state: the numbers from use() go into pattern cells, so storeOrnaments() has to come after the
 * patterns are filled. It may take one number away, and then changes the cells, the numbering and
 * the unrolled list together. The remaining functions are independent conversions of text,
 * offsets, volumes and speeds.
 */
#include "formats/import_renumbering.h"

#include <cstdlib>

namespace zk::importer {

std::string trimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

std::string trimBoth(std::string s)
{
    s = trimRight(std::move(s));
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

int8_t extraOffset(int v, bool noiseOn, ImportReport& report)
{
    if (v >= -16 && v <= 15)
        return static_cast<int8_t>(v);
    // The low five bits are what counts here: 20 becomes -12, which is 32 away.
    if (noiseOn)
        return static_cast<int8_t>(signExtend(v, 5));
    report.note("envelope offsets beyond -16..+15 were held to that range");
    return static_cast<int8_t>(clampInt(v, -16, 15));
}

Renumbering::Renumbering(int fileItems, int capacity)
    : map_(static_cast<size_t>(fileItems), 0)
    , capacity_(capacity)
{
}

int Renumbering::use(int item)
{
    if (item < 0 || item >= static_cast<int>(map_.size()))
        return 0;
    int& n = map_[static_cast<size_t>(item)];
    if (n == 0) {
        if (count() >= capacity_) {
            overflowed_ = true;
            return 0;
        }
        // The item is appended first, so the new count is its number: the first item gets 1, which
        // leaves 0 in map_ free to mean not numbered yet.
        order_.push_back(item);
        n = count();
    }
    return n;
}

void Renumbering::drop(int number)
{
    if (number < 1 || number > count())
        return;
    // This must precede the erase, because fileItem() looks the item up in order_. The loop below
    // then keeps map_ in step with the shifted order_: dropping 2 of 3 turns 3 into 2.
    map_[static_cast<size_t>(fileItem(number))] = 0;
    order_.erase(order_.begin() + (number - 1));
    for (auto& n : map_)
        if (n > number)
            --n;
}

TOrnament unrollOrnament(const std::vector<OrnamentStep>& steps, const UnrollRules& rules)
{
    TOrnament orn;
    int count = 0;
    if (!steps.empty()) {
        int running = 0, loop = 0, loopValue = 0;
        size_t loopStep = 0;
        size_t start = 0;
        // Every pass but the first adds at least one value or stops, so
        // 256 passes always suffice.
        for (int pass = 0; pass < 256; ++pass) {
            bool clipped = false;
            for (size_t i = start; i < steps.size() && count < 255; ++i) {
                const auto& s = steps[i];
                if (s.loopStart) {
                    // Taken before the step is applied, so loopValue is the running value on
                    // entering the loop. A later pass meets this step again and moves loop to the
                    // start of that pass.
                    loop = count;
                    loopValue = running;
                    loopStep = i;
                }
                int v = s.relative ? running + s.value : s.value;
                if (v < -rules.range || v > rules.range) {
                    clipped = true;
                    continue;
                }
                running = v;
                orn.Steps[static_cast<size_t>(count++)] = static_cast<int8_t>(v);
            }
            if (rules.singlePass) {
                loop = count - 1;
                break;
            }
            if (clipped || count >= 255 || running == loopValue)
                break;
            start = loopStep;
        }
        orn.Loop = loop;
    }
    if (count == 0) {
        orn.Steps[0] = 0;
        count = 1;
    }
    orn.Length = count;
    // A single looping step of +1 with range 85 gives 1 to 85; the next pass sets loop to 85 and
    // is clipped, so the clamp to 84 makes the ornament hold its last value.
    orn.Loop = clampInt(orn.Loop, 0, count - 1);
    return orn;
}

void removeOrnamentNumber(TModule& m, int number)
{
    for (int p = 0; p <= MaxPattern; ++p) {
        TPattern* pat = m.pattern(p);
        if (!pat)
            continue;
        for (auto& line : pat->Lines)
            for (auto& cell : line.Channel) {
                if (cell.Ornament == number)
                    cell.Ornament = 0;
                else if (cell.Ornament > number)
                    --cell.Ornament;
            }
    }
}

void storeOrnaments(
    TModule& m, Renumbering& numbers, const std::function<TOrnament(int)>& read, ImportReport& report)
{
    std::vector<TOrnament> unrolled;
    for (int n = 1; n <= numbers.count(); ++n)
        unrolled.push_back(read(numbers.fileItem(n)));
    int dropped = 0;
    for (int n = 1; n <= numbers.count(); ++n) {
        const auto& o = unrolled[static_cast<size_t>(n - 1)];
        if (o.Length == 1 && o.Steps[0] == 0) {
            dropped = n;
            break;
        }
    }
    if (dropped == 0 && numbers.count() > MaxOrnament) {
        dropped = numbers.count();
        report.note("more than 15 ornaments: the 16th plays as none");
    }
    if (numbers.overflowed())
        report.note("more than 16 ornaments: ornaments past the 16th play as none");
    if (dropped) {
        removeOrnamentNumber(m, dropped);
        numbers.drop(dropped);
        unrolled.erase(unrolled.begin() + (dropped - 1));
    }
    for (int n = 1; n <= numbers.count() && n <= MaxOrnament; ++n)
        m.ensureOrnament(n) = unrolled[static_cast<size_t>(n - 1)];
}

int slideVolume(int volume, int period, int ticks, int& carried, ImportReport& report)
{
    report.note("volume slides were rendered as volume changes once per line");
    // With period 4 and 6 ticks a line, the first line makes 1 step and carries 2, the next has 8
    // ticks and makes 2. The period must not be 0, as it is the divisor.
    const int total = carried + ticks;
    const int steps = total / std::abs(period);
    carried = total % std::abs(period);
    const int next = clampInt(period > 0 ? volume + steps : volume - steps, 0, 15);
    if (next == 0 && volume != 0)
        report.note("volume slides down to 0 stop at the last volume above 0");
    return next;
}

uint8_t initialSpeed(int speed, ImportReport& report)
{
    if (speed == 0) {
        report.note("initial speed 0 was set to 1");
        return 1;
    }
    return static_cast<uint8_t>(speed);
}

} // namespace zk::importer
