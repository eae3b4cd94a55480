// FXM (Tovrin's AY Language) importer. The music is three small programs
// that are run here: first to find the song's length, loop and usual note
// duration, then tick by tick into patterns. Every combination of amplitude
// program, tone program and mixer setting a note uses becomes a sample and,
// when its pitch moves in semitones, an ornament.
//
// Length and loop: the three programs are run together tick by tick and
// the whole machine state before every tick (each channel's program
// position, stack, waiting time, transposition, programs, mixer, legato and
// last note, and the shared noise) is remembered by its hash. When the state
// before a tick on which a channel jumps was already seen before tick t0,
// everything from t0 on repeats: the song is that many ticks long and loops
// to t0. A channel about to jump counts as standing at the jump's target, so
// a song that jumps back to its start loops to tick 0. A song whose
// programs all run out of notes ends there and loops to the start.
// Programs may jump and call forever by design, so every run is bounded:
// program bytes per note step, stack depth, ticks searched and converted.
#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "formats/importers.h"

namespace zk {

namespace {

constexpr int StackDepth = 32;
constexpr int StepBytes = 4096; // program bytes a channel may run to reach its next note
constexpr int DetectTicks = 90000; // ticks searched for a repeat (30 minutes at 50 Hz)
constexpr size_t MaxSnapshots = DetectTicks; // remembered states
constexpr int FirstPassNotes = 65536; // notes per channel looked at for the tempo
constexpr size_t MaxInstruments = 4096; // distinct combinations turned into samples
constexpr uint8_t DefaultMixer = 0x08; // tone on, noise off until a program says otherwise

struct Combo {
    uint16_t amp = 0, tone = 0;
    uint8_t mixer = 0;
    auto operator<=>(const Combo&) const = default;
};

enum class EventKind { None, Note, Release };

struct Event {
    EventKind kind = EventKind::None;
    int note = 0; // program byte plus the channel's transposition, less 1
    bool legato = false;
    Combo combo;
};

struct Channel {
    uint16_t pc = 0;
    std::array<uint32_t, StackDepth> stack {};
    int depth = 0;
    int transposition = 0;
    uint8_t mixer = DefaultMixer;
    uint16_t tone = 0, amp = 0;
    bool legato = false;
    int wait = 0; // ticks until the channel reads again
    int lastNote = -1;
    bool finished = false;
};

class Machine {
public:
    Machine(const ModuleImage& img, uint16_t table, int mask, ImportReport& report)
        : img_(img)
        , mask_(mask)
        , report_(report)
    {
        for (int c = 0; c < 3; ++c)
            ch_[static_cast<size_t>(c)].pc = img.u16(table + 2 * c);
    }

    // Runs channel c to its next note or release; false when none comes
    // within the byte budget (the channel is then finished).
    bool step(int c, Event& ev, bool& jumped)
    {
        Channel& ch = ch_[static_cast<size_t>(c)];
        StepBudget budget(StepBytes);
        while (budget.take()) {
            uint8_t b = u8(ch);
            if (b <= 0x7F) {
                int duration = u8(ch);
                ch.wait = duration ? duration : 256;
                ev.kind = b ? EventKind::Note : EventKind::Release;
                ev.note = b + ch.transposition - 1;
                ev.legato = ch.legato;
                ev.combo = Combo { ch.amp, ch.tone, ch.mixer };
                ch.lastNote = b ? ev.note : -1;
                return true;
            }
            switch (b) {
            case 0x80:
                ch.pc = img_.u16(ch.pc);
                jumped = true;
                break;
            case 0x81:
                push(ch, ModuleImage::wrap(ch.pc + 2));
                ch.pc = img_.u16(ch.pc);
                break;
            case 0x82: {
                uint32_t count = u8(ch);
                push(ch, count << 16 | ch.pc);
                break;
            }
            case 0x83:
                if (ch.depth > 0) {
                    uint32_t& top = ch.stack[static_cast<size_t>(ch.depth - 1)];
                    uint32_t count = ((top >> 16) - 1) & 0xFF;
                    if (count) {
                        top = count << 16 | (top & 0xFFFF);
                        ch.pc = static_cast<uint16_t>(top);
                    } else {
                        --ch.depth;
                    }
                }
                break;
            case 0x84:
                noise_ = u8(ch);
                break;
            case 0x85:
                ch.mixer = u8(ch) & 0x09;
                break;
            case 0x86:
                ch.tone = u16(ch);
                break;
            case 0x87:
                ch.amp = u16(ch);
                break;
            case 0x88:
                ch.transposition = static_cast<int8_t>(u8(ch));
                break;
            case 0x89:
                if (ch.depth > 0)
                    ch.pc = static_cast<uint16_t>(ch.stack[static_cast<size_t>(--ch.depth)]);
                break;
            case 0x8A:
            case 0x8B:
                ch.legato = b == 0x8A;
                break;
            case 0x8C:
                ch.pc = ModuleImage::wrap(ch.pc + 2);
                break;
            case 0x8D:
                noise_ = (noise_ + u8(ch)) & mask_;
                break;
            case 0x8E:
                ch.transposition = static_cast<int8_t>(ch.transposition + static_cast<int8_t>(u8(ch)));
                break;
            case 0x8F:
                push(ch, static_cast<uint8_t>(ch.transposition));
                break;
            case 0x90:
                if (ch.depth > 0)
                    ch.transposition = static_cast<int8_t>(ch.stack[static_cast<size_t>(--ch.depth)]);
                break;
            default:
                ch.pc = ModuleImage::wrap(ch.pc + 1);
                break;
            }
        }
        ch.finished = true;
        ch.wait = 0;
        report_.note("a channel program that plays no more notes was ended");
        return false;
    }

    // One tick: channels whose note has run out read on; events[c] tells
    // what each read. `jumped` is set when a channel executed a jump.
    void tick(std::array<Event, 3>& events, bool& jumped)
    {
        for (int c = 0; c < 3; ++c) {
            Channel& ch = ch_[static_cast<size_t>(c)];
            events[static_cast<size_t>(c)] = Event {};
            if (!ch.finished && ch.wait == 0)
                step(c, events[static_cast<size_t>(c)], jumped);
        }
        for (auto& ch : ch_)
            if (ch.wait > 0)
                --ch.wait;
    }

    bool willRead() const
    {
        return std::any_of(
            ch_.begin(), ch_.end(), [](const Channel& c) { return !c.finished && c.wait == 0; });
    }

    bool allFinished() const
    {
        return std::all_of(ch_.begin(), ch_.end(), [](const Channel& c) { return c.finished; });
    }

    // Hash of everything the rest of the song depends on. A program
    // position at a jump counts as the jump's target, so a channel about to
    // jump back equals the same channel arriving there.
    uint64_t stateHash() const
    {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        auto mix = [&h](uint64_t v) {
            h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        };
        mix(static_cast<uint64_t>(noise_));
        for (const auto& ch : ch_) {
            uint16_t pc = ch.pc;
            for (int hop = 0; hop < 16 && img_.u8(pc) == 0x80; ++hop)
                pc = img_.u16(pc + 1);
            mix(pc | static_cast<uint64_t>(ch.depth) << 16 | static_cast<uint64_t>(ch.mixer) << 24
                | static_cast<uint64_t>(static_cast<uint8_t>(ch.transposition)) << 32
                | static_cast<uint64_t>(ch.legato) << 40 | static_cast<uint64_t>(ch.finished) << 41);
            mix(ch.tone | static_cast<uint64_t>(ch.amp) << 16 | static_cast<uint64_t>(ch.wait) << 32);
            mix(static_cast<uint64_t>(ch.lastNote + 1));
            for (int i = 0; i < ch.depth; ++i)
                mix(ch.stack[static_cast<size_t>(i)]);
        }
        return h;
    }

    int noise() const { return noise_; }
    int waitOf(int c) const { return ch_[static_cast<size_t>(c)].wait; }

private:
    uint8_t u8(Channel& ch) { return img_.u8(ch.pc++); }
    uint16_t u16(Channel& ch)
    {
        uint16_t v = img_.u16(ch.pc);
        ch.pc = ModuleImage::wrap(ch.pc + 2);
        return v;
    }
    void push(Channel& ch, uint32_t v)
    {
        if (ch.depth == StackDepth) {
            report_.note("a channel program nested deeper than its stack; the deepest level was lost");
            std::move(ch.stack.begin() + 1, ch.stack.end(), ch.stack.begin());
            --ch.depth;
        }
        ch.stack[static_cast<size_t>(ch.depth++)] = v;
    }

    const ModuleImage& img_;
    int mask_;
    ImportReport& report_;
    std::array<Channel, 3> ch_ {};
    int noise_ = 0;
};

uint64_t soundOf(const std::array<Event, 3>& events, int noise)
{
    uint64_t h = static_cast<uint64_t>(noise) * 0x9E3779B97F4A7C15ull;
    for (const auto& e : events) {
        uint64_t v = static_cast<uint64_t>(e.kind) | static_cast<uint64_t>(e.note & 0xFFFF) << 2
            | static_cast<uint64_t>(e.legato) << 18 | static_cast<uint64_t>(e.combo.mixer) << 19
            | static_cast<uint64_t>(e.combo.amp) << 27 | static_cast<uint64_t>(e.combo.tone) << 43;
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    return h;
}

struct Proposal {
    int length = 1;
    int loop = 0;
    bool lengthKnown = true; // false: boxes 1 and 2 stay empty, or no repeat was found
};

// Finds where the song repeats (see the unit's header): the state before
// each tick is remembered; when the state before a tick on which a channel
// jumps was seen before tick t0, the song loops from t0 to this tick. The
// loop then moves back over ticks that sound the same one period later
// (state that differs but is not heard yet, such as a program address set
// again before its next note).
Proposal detectLength(const ModuleImage& img, uint16_t table, int mask, int limit, ImportReport& report)
{
    Machine m(img, table, mask, report);
    std::unordered_map<uint64_t, int> seen;
    std::vector<uint64_t> heard; // per tick: what the tick's reads sound like
    std::array<Event, 3> events;
    for (int t = 0; t < limit; ++t) {
        // Only ticks on which a channel reads can start or close a repeat;
        // the quiet ticks between are the same each time round.
        const bool reads = m.willRead();
        const uint64_t before = reads ? m.stateHash() : 0;
        bool jumped = false;
        m.tick(events, jumped);
        heard.push_back(soundOf(events, m.noise()));
        if (m.allFinished())
            return { std::max(t, 1), 0, true };
        if (!reads)
            continue;
        if (jumped)
            if (auto it = seen.find(before); it != seen.end()) {
                int length = t, loop = it->second, period = t - loop;
                while (loop > 0
                    && heard[static_cast<size_t>(loop - 1)]
                        == heard[static_cast<size_t>(loop - 1 + period)]) {
                    --loop;
                    --length;
                }
                return { length, loop, true };
            }
        if (seen.size() < MaxSnapshots)
            seen.emplace(before, t);
    }
    return { limit, 0, false };
}

// The most frequent note duration over the first notes of each channel, and
// whether a note would fall below 0 with the usual transposition of -1.
void firstPass(const ModuleImage& img, uint16_t table, int mask, int notes, int& tempo, bool& fallsBelowZero,
    ImportReport& report)
{
    Machine m(img, table, mask, report);
    std::array<int, 257> count {};
    fallsBelowZero = false;
    for (int c = 0; c < 3; ++c)
        for (int n = 0; n < notes; ++n) {
            Event ev;
            bool jumped = false;
            if (!m.step(c, ev, jumped))
                break;
            if (ev.kind == EventKind::Note && ev.note - 1 < 0)
                fallsBelowZero = true;
            ++count[static_cast<size_t>(std::clamp(m.waitOf(c), 1, 256))];
        }
    tempo = 0;
    for (int d = 1; d <= 256; ++d)
        if (count[static_cast<size_t>(d)] > (tempo ? count[static_cast<size_t>(tempo)] : 0))
            tempo = d;
    tempo = tempo ? std::min(tempo, 255) : 3;
}

// Runs an amplitude program and a tone program for up to 64 ticks into a
// sample and an ornament.
struct Instrument {
    TSample sample;
    TOrnament ornament;
    bool tonesFollowVolumeLoop = true;
};

// Length and loop of a program closed by a jump back to an address first
// reached at tick `k` when `n` ticks were made; a loop that adds no tick
// holds the last one.
void closeLoop(int n, int k, int& length, int& loop)
{
    length = std::max(n, 1);
    loop = std::clamp(k, 0, length - 1);
}

// Runs an instrument program from `start` until it has made 64 ticks or
// StepBytes bytes. 0x80 jumps to the 16-bit address that follows; a jump to
// a byte already run closes the loop (see closeLoop) and ends the run. Every
// other byte goes to `step(b, in)`, which reads its operands from `in` and
// counts the ticks it makes in n. Returns whether a loop was closed.
template <class Step>
bool runProgram(const ModuleImage& img, uint16_t start, int& n, int& length, int& loop, Step step)
{
    std::map<uint16_t, int> reached;
    ImageCursor in(img, start);
    StepBudget budget(StepBytes);
    while (n < 64 && budget.take()) {
        uint16_t at = in.pos();
        uint8_t b = in.u8();
        if (b == 0x80) {
            uint16_t target = in.u16();
            if (auto it = reached.find(target); it != reached.end()) {
                closeLoop(n, it->second, length, loop);
                return true;
            }
            in.seek(target);
            continue;
        }
        reached.emplace(at, n);
        step(b, in);
    }
    return false;
}

Instrument buildInstrument(const ModuleImage& img, const Combo& combo, ImportReport& report)
{
    Instrument ins;
    std::array<int, 64> amp {};
    int ampLength = 64, ampLoop = 63;
    {
        int n = 0;
        bool closed = runProgram(img, combo.amp, n, ampLength, ampLoop, [&](uint8_t b, ImageCursor& in) {
            if (b < 30) {
                int hold = in.u8();
                if (b > 15)
                    report.note("amplitudes above 15 were held to 15");
                for (int i = 0; i < (hold ? hold : 256) && n < 64; ++i)
                    amp[static_cast<size_t>(n++)] = std::min<int>(b, 15);
            } else {
                if (b - 50 < 0 || b - 50 > 15)
                    report.note("amplitudes outside 0..15 were held to that range");
                amp[static_cast<size_t>(n++)] = std::clamp(b - 50, 0, 15);
            }
        });
        if (!closed)
            amp[63] = 0;
    }

    std::array<int, 64> value {}, offset {};
    std::array<uint8_t, 64> mixer {};
    int ornLength = 64, ornLoop = 63;
    {
        int n = 0, v = 0;
        uint8_t mix = combo.mixer;
        bool relative = false;
        bool closed = runProgram(img, combo.tone, n, ornLength, ornLoop, [&](uint8_t b, ImageCursor&) {
            if (b == 0x82 || b == 0x83) {
                relative = b == 0x82;
            } else if (b == 0x84) {
                mix ^= 0x09;
            } else {
                if (relative)
                    v = std::clamp(v + static_cast<int8_t>(b), -95, 95);
                else
                    offset[static_cast<size_t>(n)] = static_cast<int8_t>(b);
                value[static_cast<size_t>(n)] = v;
                mixer[static_cast<size_t>(n)] = mix;
                ++n;
            }
        });
        // A program that ran out of bytes holds its last state.
        for (int i = std::max(n, 1); i < 64 && !closed; ++i) {
            value[static_cast<size_t>(i)] = value[static_cast<size_t>(i - 1)];
            mixer[static_cast<size_t>(i)] = n ? mixer[static_cast<size_t>(i - 1)] : combo.mixer;
        }
        if (n == 0)
            mixer[0] = combo.mixer;
    }

    ins.sample.Length = static_cast<uint8_t>(ampLength);
    ins.sample.Loop = static_cast<uint8_t>(ampLoop);
    bool tonesMove = false;
    for (int i = 0; i < 64; ++i) {
        TSampleTick& t = ins.sample.Ticks[static_cast<size_t>(i)];
        if (i >= ampLength)
            break;
        // Tone offsets and mixer changes come from the tone program, which
        // may loop elsewhere; past its own end it repeats its loop.
        int k = i < ornLength ? i : ornLoop + (i - ornLength) % (ornLength - ornLoop);
        t.Amplitude = static_cast<uint8_t>(amp[static_cast<size_t>(i)]);
        t.ToneAccumulate = true;
        t.ToneOffset = static_cast<int16_t>(offset[static_cast<size_t>(k)]);
        t.ToneOn = !(mixer[static_cast<size_t>(k)] & 1);
        t.NoiseOn = !(mixer[static_cast<size_t>(k)] & 8);
        tonesMove = tonesMove || t.ToneOffset != 0 || mixer[static_cast<size_t>(k)] != combo.mixer;
    }
    ins.tonesFollowVolumeLoop = !tonesMove || (ornLength == ampLength && ornLoop == ampLoop);
    ins.ornament.Length = ornLength;
    ins.ornament.Loop = ornLoop;
    for (int i = 0; i < ornLength; ++i)
        ins.ornament.Steps[static_cast<size_t>(i)] = static_cast<int8_t>(value[static_cast<size_t>(i)]);
    return ins;
}

bool sameSample(const TSample& a, const TSample& b)
{
    return a.Length == b.Length && a.Loop == b.Loop
        && std::equal(a.Ticks.begin(), a.Ticks.begin() + a.Length, b.Ticks.begin());
}

bool sameOrnament(const TOrnament& a, const TOrnament& b)
{
    return a.Length == b.Length && a.Loop == b.Loop
        && std::equal(a.Steps.begin(), a.Steps.begin() + a.Length, b.Steps.begin());
}

// Writes lines into patterns of the chosen size, one position per pattern.
class Packer {
public:
    Packer(TModule& m, int patternSize, ImportReport& report)
        : m_(m)
        , size_(patternSize)
        , report_(report)
    {
    }

    // A line of `ticks` ticks; false once 85 patterns are full.
    bool line(const std::array<TChannelCell, 3>& cells, int noise, int ticks, bool loopStart)
    {
        if (loopStart && lines_ > 0)
            lines_ = size_;
        if (pattern_ < 0 || lines_ == size_) {
            if (pattern_ == MaxPattern) {
                report_.note("the song was cut at 85 patterns");
                full_ = true;
                return false;
            }
            ++pattern_;
            lines_ = 0;
            TPattern& p = m_.ensurePattern(pattern_);
            p = TPattern {};
            p.Length = 0;
        }
        if (loopStart)
            loopPattern_ = pattern_;
        TPattern& p = *m_.pattern(pattern_);
        TPatternLine& l = p.Lines[static_cast<size_t>(lines_)];
        l.Channel = cells;
        l.Noise = static_cast<uint8_t>(noise & 31);
        if (lines_ == 0 || ticks != lastTicks_) {
            l.Channel[0].Command = CmdSetSpeed;
            l.Channel[0].Delay = 0;
            l.Channel[0].Parameter = static_cast<uint8_t>(ticks);
        }
        lastTicks_ = ticks;
        p.Length = ++lines_;
        return true;
    }

    void finish()
    {
        int count = pattern_ + 1;
        for (int i = 0; i < count; ++i)
            m_.Positions.Pattern[static_cast<size_t>(i)] = i;
        m_.Positions.Length = count;
        m_.Positions.Loop = loopPattern_ < count ? loopPattern_ : 0;
    }

    bool full() const { return full_; }

private:
    TModule& m_;
    int size_;
    ImportReport& report_;
    int pattern_ = -1;
    int lines_ = 0;
    int lastTicks_ = -1;
    int loopPattern_ = 0;
    bool full_ = false;
};

class FxmImport {
public:
    FxmImport(const ModuleImage& img, TModule& m, LoadContext& ctx)
        : img_(img)
        , m_(m)
        , ctx_(ctx)
    {
    }

    Status run()
    {
        const uint16_t table = ctx_.detect.loadAddress;
        const int count = ctx_.detect.count;
        ImportReport& report = ctx_.report;
        const int fileMask = ctx_.detect.parameter;

        // With a length given, only a loop inside it is of use.
        const int search = std::clamp(ctx_.options.fxmSearchTicks, 1, DetectTicks);
        const int limit = count == 0 ? search : std::min(search, 2 * std::min(std::abs(count), search));
        Proposal found = detectLength(img_, table, fileMask, limit, report);
        Proposal proposal;
        if (count == 0) {
            proposal = found;
            if (!found.lengthKnown) {
                report.note("the song did not repeat within " + std::to_string(limit) + " ticks");
                proposal.lengthKnown = true;
            }
        } else {
            proposal.length = std::min(std::abs(count), FxmParameters::MaxLength);
            proposal.loop = found.loop < proposal.length ? found.loop : 0;
            proposal.lengthKnown = count > 0;
        }
        int tempo = 3;
        bool fallsBelowZero = false;
        firstPass(
            img_, table, fileMask, std::min(proposal.length, FirstPassNotes), tempo, fallsBelowZero, report);

        FxmParameters params;
        if (proposal.lengthKnown) {
            params.length = proposal.length;
            params.loop = proposal.loop;
        }
        params.tempo = tempo;
        params.patternSize = DefaultPatternLength;
        params.transpose = fallsBelowZero ? 0 : -1;
        params.noiseMask = fileMask;
        if (!ctx_.ask().askFxmParameters(params))
            return Status::Failure("the FXM import was cancelled");

        length_ = pick(params.length, 1, FxmParameters::MaxLength, proposal.length, "Length");
        loop_ = pick(
            params.loop, 0, length_ - 1, proposal.loop < length_ ? proposal.loop : 0, "Loop interrupt");
        tempo_ = pick(params.tempo, 1, 255, tempo, "Initial tempo");
        patternSize_ = pick(params.patternSize, 1, MaxPatternLength, DefaultPatternLength, "Pattern size");
        transpose_ = pick(params.transpose, -95, 95, fallsBelowZero ? 0 : -1, "Global transpose");
        mask_ = fileMask;
        if (params.noiseMask) {
            static constexpr int masks[] = { 0, 1, 3, 7, 15, 31 };
            if (std::find(std::begin(masks), std::end(masks), *params.noiseMask) != std::end(masks))
                mask_ = *params.noiseMask;
            else
                report.note("amad_andsix: " + std::to_string(*params.noiseMask) + " is not valid; "
                    + std::to_string(fileMask) + " was used");
        }

        m_.Title = ctx_.detect.title;
        m_.Author = ctx_.detect.author;
        m_.NoteTable = 1;
        m_.Speed = static_cast<uint8_t>(tempo_);
        convert();
        return {};
    }

private:
    int pick(const std::optional<int>& v, int lo, int hi, int fallback, const char* name)
    {
        if (v && *v >= lo && *v <= hi)
            return *v;
        if (v)
            ctx_.report.note(std::string(name) + " " + std::to_string(*v) + " is out of range; "
                + std::to_string(fallback) + " was used");
        return fallback;
    }

    // Sample and ornament numbers of a combination, built on first use.
    std::pair<int, int> numbers(const Combo& combo)
    {
        if (auto it = numbers_.find(combo); it != numbers_.end())
            return it->second;
        if (numbers_.size() >= MaxInstruments) {
            ctx_.report.note(
                "too many instrument combinations: the rest play with the channel's last sample");
            return { 0, 0 };
        }
        Instrument ins = buildInstrument(img_, combo, ctx_.report);
        int s = 0, o = 0;
        for (int n = 1; n <= samples_ && !s; ++n)
            if (sameSample(*m_.sample(n), ins.sample))
                s = n;
        if (!s) {
            if (samples_ < MaxSample) {
                s = ++samples_;
                m_.ensureSample(s) = ins.sample;
                if (!ins.tonesFollowVolumeLoop)
                    ctx_.report.note("sample " + std::to_string(s)
                        + ": tone changes that loop apart from the volume follow the volume loop");
            } else {
                ctx_.report.note("more than 31 samples: the rest play with the channel's last sample");
            }
        }
        bool zero = std::all_of(ins.ornament.Steps.begin(), ins.ornament.Steps.begin() + ins.ornament.Length,
            [](int8_t v) { return v == 0; });
        if (!zero) {
            for (int n = 1; n <= ornaments_ && !o; ++n)
                if (sameOrnament(*m_.ornament(n), ins.ornament))
                    o = n;
            if (!o) {
                if (ornaments_ < MaxOrnament) {
                    o = ++ornaments_;
                    m_.ensureOrnament(o) = ins.ornament;
                } else {
                    ctx_.report.note("more than 15 ornaments: the rest play without one");
                }
            }
        }
        return numbers_[combo] = { s, o };
    }

    struct Pending {
        int tick = 0;
        std::array<TChannelCell, 3> cells {};
        int noise = 0;
        bool loopStart = false;
    };

    // Lines for the event at p.tick lasting `ticks`: runs up to the tempo
    // become one line, longer ones lines of the tempo and the remainder.
    bool flush(const Pending& p, int ticks, Packer& packer)
    {
        bool first = true;
        while (ticks > 0) {
            int n = std::min(ticks, tempo_);
            std::array<TChannelCell, 3> cells = first ? p.cells : std::array<TChannelCell, 3> {};
            if (!packer.line(cells, p.noise, n, first && p.loopStart))
                return false;
            first = false;
            ticks -= n;
        }
        return true;
    }

    void convert()
    {
        Machine machine(img_, ctx_.detect.loadAddress, mask_, ctx_.report);
        Packer packer(m_, patternSize_, ctx_.report);
        std::array<int, 3> lastNote { -1, -1, -1 }, lastSample { -1, -1, -1 }, lastOrnament { -1, -1, -1 };
        std::array<Event, 3> events;
        Pending pending;
        int prevNoise = -1;
        bool stopped = false;
        for (int t = 0; t < length_ && !stopped; ++t) {
            bool jumped = false;
            machine.tick(events, jumped);
            std::array<TChannelCell, 3> cells {};
            bool event = t == 0 || t == loop_ || machine.noise() != prevNoise;
            if (t == loop_) {
                // After the loop the player comes from the song's end: state
                // everything again.
                lastNote = lastSample = lastOrnament = { -1, -1, -1 };
            }
            for (int c = 0; c < 3; ++c) {
                const Event& ev = events[static_cast<size_t>(c)];
                TChannelCell& cell = cells[static_cast<size_t>(c)];
                if (ev.kind == EventKind::Release) {
                    cell.Note = NoteRelease;
                    lastNote[static_cast<size_t>(c)] = -1;
                    event = true;
                } else if (ev.kind == EventKind::Note) {
                    int note = std::clamp(ev.note + transpose_, 0, 95);
                    if (ev.legato && note == lastNote[static_cast<size_t>(c)])
                        continue;
                    lastNote[static_cast<size_t>(c)] = note;
                    cell.Note = static_cast<uint8_t>(note);
                    auto [s, o] = numbers(ev.combo);
                    if (s != lastSample[static_cast<size_t>(c)]
                        || o != lastOrnament[static_cast<size_t>(c)]) {
                        cell.Sample = static_cast<uint8_t>(s);
                        cell.Ornament = static_cast<uint8_t>(o);
                        if (o == 0)
                            cell.EnvelopeType = 15;
                        lastSample[static_cast<size_t>(c)] = s;
                        lastOrnament[static_cast<size_t>(c)] = o;
                    }
                    event = true;
                }
            }
            prevNoise = machine.noise();
            if (!event)
                continue;
            if (t > 0 && !flush(pending, t - pending.tick, packer))
                stopped = true;
            pending = Pending { t, cells, machine.noise(), t == loop_ };
        }
        if (!stopped)
            flush(pending, length_ - pending.tick, packer);
        packer.finish();
    }

    const ModuleImage& img_;
    TModule& m_;
    LoadContext& ctx_;
    int length_ = 1, loop_ = 0, tempo_ = 3, patternSize_ = 64, transpose_ = -1, mask_ = 31;
    std::map<Combo, std::pair<int, int>> numbers_;
    int samples_ = 0, ornaments_ = 0;
};

} // namespace

Status ImportFXM(const ModuleImage& image, TModule& module, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    return FxmImport(image, module, ctx).run();
}

} // namespace zk
