/*
 * Gathers the notes of an import and judges whether the loaded module is real music or garbage
 * read as a song. garbageSigns measures the finished module and its report, and garbageVerdict
 * weighs those counts into a message. The cutShort sign is weighed too, but garbageSigns does not
 * fill it in.
 */
#include "formats/load_context.h"

#include "core/song_time.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace zk {

// A line already present is not added again, so the count of notes is one of distinct lines.
void ImportReport::note(const std::string& line)
{
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end())
        lines_.push_back(line);
}

GarbageSigns garbageSigns(const TModule& m, const ImportReport& report)
{
    GarbageSigns g;
    g.importNotes = static_cast<int>(report.lines().size());
    // The readers' words for a pointer that leads nowhere.
    static constexpr std::string_view pointerWords[] = { "outside the file", "not in the file", "beyond the",
        "missing from", "cannot be followed", "out of range" };
    // A line counts once however many of the words it holds. The match is on the text itself, so
    // rewording an importer's note can change the verdict.
    for (const std::string& line : report.lines())
        if (std::any_of(std::begin(pointerWords), std::end(pointerWords),
                [&](std::string_view w) { return line.find(w) != std::string::npos; }))
            ++g.pointerNotes;
    for (const std::string* text : { &m.Title, &m.Author })
        for (unsigned char c : *text)
            if (c < 32 && c != 0)
                g.controlText = true;
    g.positions = std::clamp(m.Positions.Length, 0, MaxPositions);
    g.ticks = SongLength(m);
    g.speed = m.Speed;
    // A pattern is counted once, however many positions play it.
    std::array<bool, MaxPattern + 1> counted {};
    for (int i = 0; i < g.positions; ++i) {
        const int n = m.Positions.Pattern[static_cast<size_t>(i)];
        const TPattern* p = m.pattern(n);
        if (!p || n < 0 || counted[static_cast<size_t>(n)])
            continue;
        counted[static_cast<size_t>(n)] = true;
        for (int l = 0; l < std::clamp(p->Length, 1, MaxPatternLength); ++l)
            for (const TChannelCell& cell : p->Lines[static_cast<size_t>(l)].Channel) {
                // Values from NoteCount up are not pitches and do not count as notes.
                if (cell.Note >= NoteCount)
                    continue;
                ++g.notes;
                if (cell.Note < 12 || cell.Note >= NoteCount - 12)
                    ++g.extremeNotes;
            }
    }
    for (int i = 1; i <= MaxSample; ++i) {
        const TSample* sample = m.sample(i);
        if (!sample)
            continue;
        const int length = std::clamp<int>(sample->Length, 1, MaxSampleLength);
        for (int t = 1; t < length; ++t) {
            ++g.sampleSteps;
            // A step from 2 to 10 is a jump, one from 2 to 9 is not.
            if (std::abs(sample->Ticks[t].Amplitude - sample->Ticks[t - 1].Amplitude) >= 8)
                ++g.sampleJumps;
        }
    }
    return g;
}

std::string garbageVerdict(const GarbageSigns& g)
{
    // Thresholds from real modules of every format we read: none comes near
    // them (there at most 63 % of the notes at an end of the range, 7 % of the
    // sample steps jumping, one import note, six minutes of song, speed 11).
    std::string why;
    // The verdict needs a weight of 2: one strong sign or two weak ones.
    int weight = 0;
    auto sign = [&](bool present, int w, const char* text) {
        if (!present)
            return;
        weight += w;
        why += why.empty() ? text : std::string("; ") + text;
    };
    sign(g.positions == 0, 2, "the song has no position");
    constexpr int Hour = 50 * 3600; // ticks at the usual 50 Hz
    // Twenty positions with 19 notes qualify. An empty position list is left to the sign above, so
    // it is not weighed twice.
    const bool hardlyANote
        = g.positions > 0 && (g.notes == 0 || (g.positions >= 16 && g.notes < g.positions));
    // Hour / 6 is 30000 ticks, or ten minutes.
    sign(hardlyANote, g.ticks >= Hour / 6 ? 2 : 1, "hardly a note to play");
    // The next sign stops where this one starts, so only one applies: 98 extreme notes of 100
    // weigh 2, 90 to 97 weigh 1.
    sign(g.notes >= 64 && g.extremeNotes * 100 >= g.notes * 98, 2,
        "nearly every note is at the end of the range");
    sign(g.notes >= 32 && g.extremeNotes * 100 >= g.notes * 90 && g.extremeNotes * 100 < g.notes * 98, 1,
        "most notes are at the end of the range");
    sign(g.ticks > 3 * Hour, 2, "the song would play for hours");
    sign(g.ticks > Hour && g.ticks <= 3 * Hour, 1, "the song would play for over an hour");
    sign(g.controlText, 1, "the title holds control characters");
    sign(g.pointerNotes > 0, g.pointerNotes >= 3 ? 2 : 1, "parts point outside the file");
    sign(g.speed > 31, 1, "the song starts slower than any tune would");
    // Pointer notes are among these, so eight of them weigh 2 above and 1 more here.
    sign(g.importNotes >= 8, 1, "much had to be mended");
    sign(g.cutShort, 1, "the file ends before its data");
    sign(g.sampleSteps >= 64 && g.sampleJumps * 100 >= g.sampleSteps * 15, 1,
        "the samples' volumes jump about");
    return weight >= 2 ? why : std::string();
}

// Moves a line already noted to the front, so the latest warning comes first.
void ImportReport::warn(const std::string& line)
{
    std::erase(lines_, line);
    lines_.insert(lines_.begin(), line);
}

LoadQuestions& LoadContext::ask()
{
    // One object serves every context that has no questions of its own.
    static DefaultAnswers defaults;
    return questions ? *questions : defaults;
}

} // namespace zk
