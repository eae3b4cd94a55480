// Sample generation. Both modes advance the chips from one possible output
// change to the next (chip_batch.h) instead of step by step; quality mode
// queues the steps as runs of equal value, filters them and averages them
// down to the output rate; performance mode notes the level changes of each
// chip and turns their running sum into PCM in one pass.
#include "sound/ay_emulator.h"
#include "sound/chip_batch.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace zk {

namespace {

// Quality steps generated per round, bounding the queue.
constexpr uint32_t GenerateSteps = FilterChunk;

// Steps per sample stay below 64, and their sums below 2^31 (at most 64
// steps below 2^18). x * (1 + 2^-40) / d truncated is then x / d towards
// zero: the product lies above x / d by less than 2^-8, and a quotient that
// is not whole lies 1/d or more below the next integer.
const auto averageReciprocals = [] {
    std::array<double, 64> t {};
    for (uint32_t d = 1; d < 64; ++d)
        t[d] = (1.0 + 0x1p-40) / d;
    return t;
}();

// Sum / steps, rounding towards zero.
inline int64_t average(int64_t sum, uint32_t steps)
{
    if (steps >= 64)
        return sum / steps;
    return static_cast<int64_t>(static_cast<double>(sum) * averageReciprocals[steps]);
}

// What a channel sink is told of a chip's channels now. A channel that
// cannot be heard reads 0: its generators are not kept up to date.
inline std::array<int16_t, 3> sinkLevels(const ChipState& s, const ChannelLevels& levels)
{
    std::array<int16_t, 3> out {};
    const int envelope = s.EnvelopePosition & 31;
    for (int c = 0; c < 3; ++c) {
        const bool heard = (levels.left[c] | levels.right[c]) != 0;
        const int e = s.usesEnvelope(c) ? envelope : 2 * (s.Amplitude[c] & 15) + 1;
        if (heard && s.channelOutput(c))
            out[c] = static_cast<int16_t>(YMLevels[e] >> 1);
    }
    return out;
}

} // namespace

namespace {

// Room after the filtered steps of a chunk for reading a whole block.
constexpr uint32_t SumBlock = 8;

#if defined(__SSE2__) && defined(__x86_64__)
// Row n keeps the first n of SumBlock steps.
alignas(16) constexpr auto stepMasks = [] {
    std::array<std::array<int32_t, SumBlock>, SumBlock + 1> t {};
    for (uint32_t n = 0; n <= SumBlock; ++n)
        for (uint32_t i = 0; i < n; ++i)
            t[n][i] = -1;
    return t;
}();

// The masks of stepMasks' row m as vectors.
struct StepMask {
    __m128i low, high;
    explicit StepMask(uint32_t m)
        : low(_mm_load_si128(reinterpret_cast<const __m128i*>(stepMasks[m].data())))
        , high(_mm_load_si128(reinterpret_cast<const __m128i*>(stepMasks[m].data() + 4)))
    {
    }
};

// Four lanes that add up to the mask's first steps of p; reads SumBlock values.
inline __m128i maskedSteps(const int32_t* p, const StepMask& mask)
{
    auto load = [](const int32_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    return _mm_add_epi32(_mm_and_si128(load(p), mask.low), _mm_and_si128(load(p + 4), mask.high));
}
#endif

// The sums of left[0..m) and right[0..m); |sum| < 2^31 as a sample has at
// most 64 steps below 2^18. The usual few steps of a sample are added as
// one masked block of SumBlock (the arrays have room past the chunk).
inline void sumSteps(const int32_t* left, const int32_t* right, uint32_t m, int32_t& l, int32_t& r)
{
#if defined(__SSE2__) && defined(__x86_64__)
    if (m <= SumBlock) {
        const StepMask mask(m);
        const __m128i a = maskedSteps(left, mask), b = maskedSteps(right, mask);
        // l0+l2 r0+r2 l1+l3 r1+r3, then both halves added.
        const __m128i x = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
        const __m128i y = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
        l = _mm_cvtsi128_si32(y);
        r = _mm_cvtsi128_si32(_mm_shuffle_epi32(y, _MM_SHUFFLE(1, 1, 1, 1)));
        return;
    }
#endif
    l = r = 0;
    for (uint32_t i = 0; i < m; ++i) {
        l += left[i];
        r += right[i];
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// The four sums of a, b, c and d's lanes.
inline __m128i laneSums(__m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
    const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
    return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

// sums / lengths towards zero, lane by lane, as average() does.
inline __m128i averageLanes(__m128i sums, const uint32_t* lengths)
{
    const double* r = averageReciprocals.data();
    const __m128d low = _mm_mul_pd(_mm_cvtepi32_pd(sums), _mm_set_pd(r[lengths[1]], r[lengths[0]]));
    const __m128d high = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 2, 3, 2))),
        _mm_set_pd(r[lengths[3]], r[lengths[2]]));
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}

// Four whole samples of lengths[j] (1..SumBlock) steps from left and right
// into `data`, averaged and clipped in the output format (the saturating
// packs are the clip); the steps may be read up to SumBlock past the last.
template <int Bits, int Channels>
inline void putFourSamples(uint8_t* data, const int32_t* left, const int32_t* right, const uint32_t* lengths)
{
    __m128i l[4], r[4];
    uint32_t at = 0;
    for (int j = 0; j < 4; ++j) {
        const StepMask mask(lengths[j]);
        l[j] = maskedSteps(left + at, mask);
        r[j] = maskedSteps(right + at, mask);
        at += lengths[j];
    }
    const __m128i ql = averageLanes(laneSums(l[0], l[1], l[2], l[3]), lengths);
    __m128i out;
    if constexpr (Channels == 2) {
        const __m128i qr = averageLanes(laneSums(r[0], r[1], r[2], r[3]), lengths);
        out = _mm_packs_epi32(_mm_unpacklo_epi32(ql, qr), _mm_unpackhi_epi32(ql, qr));
    } else {
        out = _mm_packs_epi32(ql, ql);
    }
    if constexpr (Bits == 8)
        out = _mm_xor_si128(_mm_packs_epi16(out, out), _mm_set1_epi8(static_cast<char>(0x80)));
    constexpr int bytes = 4 * Bits / 8 * Channels;
    if constexpr (bytes == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(data), out);
    } else if constexpr (bytes == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(data), out);
    } else {
        const int32_t v = _mm_cvtsi128_si32(out);
        std::memcpy(data, &v, 4);
    }
}
#endif

// One averaged sample frame in the output format, clipped; |l|, |r| < 2^31.
#if defined(__SSE2__) && defined(__x86_64__)
// The frame of lanes 0 (left) and 1 (right) of `v`, clipped.
template <int Bits, int Channels> inline void putLanes(uint8_t* data, size_t i, __m128i v)
{
    v = _mm_packs_epi32(v, v);
    if constexpr (Bits == 8)
        v = _mm_xor_si128(_mm_packs_epi16(v, v), _mm_set1_epi8(static_cast<char>(0x80)));
    const uint32_t frame = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    constexpr size_t FrameBytes = Bits / 8 * Channels;
    std::memcpy(data + FrameBytes * i, &frame, FrameBytes);
}
#endif

template <int Bits, int Channels> inline void putFrame(uint8_t* data, size_t i, int64_t l, int64_t r)
{
#if defined(__SSE2__) && defined(__x86_64__)
    putLanes<Bits, Channels>(data, i,
        _mm_unpacklo_epi32(
            _mm_cvtsi32_si128(static_cast<int32_t>(l)), _mm_cvtsi32_si128(static_cast<int32_t>(r))));
#else
    if constexpr (Bits == 16) {
        const int16_t v[2] = { static_cast<int16_t>(std::clamp<int64_t>(l, -32768, 32767)),
            static_cast<int16_t>(std::clamp<int64_t>(r, -32768, 32767)) };
        std::memcpy(data + 2 * Channels * i, v, 2 * Channels);
    } else {
        data[Channels * i] = static_cast<uint8_t>(std::clamp<int64_t>(l, -128, 127) + 128);
        if constexpr (Channels == 2)
            data[2 * i + 1] = static_cast<uint8_t>(std::clamp<int64_t>(r, -128, 127) + 128);
    }
#endif
}

// The two sums of the sample begun, for the loop over whole runs, where a
// sample has fewer than 64 steps.
#if defined(__SSE2__) && defined(__x86_64__)
// Both sides in the lanes of one vector of doubles (exact: the sums stay
// far below 2^53), added, averaged and clipped by the same instructions and
// kept out of the registers the loop needs.
class SampleSums {
public:
    SampleSums(int64_t l, int64_t r)
        : sum_(_mm_set_pd(static_cast<double>(r), static_cast<double>(l)))
    {
    }
    // Frame i: the sums with `steps` more of the run's value, averaged over
    // `length` as average() and putFrame() give it.
    template <int Bits, int Channels>
    void put(uint8_t* data, size_t i, const StepRun& run, uint32_t steps, uint32_t length) const
    {
        const __m128d sum = _mm_add_pd(sum_, times(run, steps));
        putLanes<Bits, Channels>(
            data, i, _mm_cvttpd_epi32(_mm_mul_pd(sum, _mm_set1_pd(averageReciprocals[length]))));
    }
    // Adds `steps` of the run's value, to the sums or to none.
    void add(const StepRun& run, uint32_t steps, bool afresh)
    {
        const __m128d kept = _mm_andnot_pd(_mm_castsi128_pd(_mm_set1_epi64x(afresh ? -1 : 0)), sum_);
        sum_ = _mm_add_pd(kept, times(run, steps));
    }
    int64_t left() const { return static_cast<int64_t>(_mm_cvtsd_f64(sum_)); }
    int64_t right() const { return static_cast<int64_t>(_mm_cvtsd_f64(_mm_unpackhi_pd(sum_, sum_))); }

private:
    static __m128d times(const StepRun& run, uint32_t steps)
    {
        const __m128d v = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&run.left)));
        return _mm_mul_pd(v, _mm_set1_pd(static_cast<double>(steps)));
    }

    __m128d sum_;
};
#else
class SampleSums {
public:
    SampleSums(int64_t l, int64_t r)
        : left_(l)
        , right_(r)
    {
    }
    template <int Bits, int Channels>
    void put(uint8_t* data, size_t i, const StepRun& run, uint32_t steps, uint32_t length) const
    {
        putFrame<Bits, Channels>(data, i, average(left_ + int64_t(run.left) * steps, length),
            average(right_ + int64_t(run.right) * steps, length));
    }
    void add(const StepRun& run, uint32_t steps, bool afresh)
    {
        left_ = (afresh ? 0 : left_) + int64_t(run.left) * steps;
        right_ = (afresh ? 0 : right_) + int64_t(run.right) * steps;
    }
    int64_t left() const { return left_; }
    int64_t right() const { return right_; }

private:
    int64_t left_, right_;
};
#endif

// k frames of the value (l, r) clipped at frame `filled`. Where the room
// allows, whole blocks of 16 bytes are stored, so the usual few frames cost
// one store and a loop whose length is rarely guessed wrong; what lands
// beyond the k frames lies past the output's end until samples overwrite it.
template <int Bits, int Channels>
inline void putRunFrames(uint8_t* data, size_t filled, size_t capacity, uint32_t k, int32_t l, int32_t r)
{
    constexpr size_t FrameBytes = Bits / 8 * Channels;
    constexpr uint32_t BlockFrames = 16 / FrameBytes;
    uint8_t frame[FrameBytes];
    putFrame<Bits, Channels>(frame, 0, l, r);
    uint8_t* p = data + FrameBytes * filled;
    if (capacity - filled < size_t(k) + BlockFrames) {
        for (uint32_t n = 0; n < k; ++n)
            std::memcpy(p + FrameBytes * n, frame, FrameBytes);
        return;
    }
    uint8_t block[16];
    for (size_t i = 0; i < 16; i += FrameBytes)
        std::memcpy(block + i, frame, FrameBytes);
    for (uint32_t n = 0; n < k; n += BlockFrames)
        std::memcpy(p + FrameBytes * n, block, 16);
}

} // namespace

void AYEmulator::generateQuality()
{
    pending_.clear();
    pendingHead_ = 0;
    const uint32_t limit = std::min(tickUngenerated_, GenerateSteps);
    tickUngenerated_ -= limit;

    const bool filtering = config_.Settings().Filtering;
    if (filtering) {
        stepLeft_.resize(GenerateSteps + std::max(FilterBlock, SumBlock));
        stepRight_.resize(GenerateSteps + std::max(FilterBlock, SumBlock));
        stepHead_ = stepEnd_ = 0;
    }
    filterInput_.clear();
    // Equal neighbours are joined, for the averaging or before the filter.
    std::vector<Run>& runs = filtering ? filterInput_ : pending_;
    runs.reserve(GenerateSteps);
    // Steps from `runStart` on hold the value now mixed; `end` ends that run.
    uint32_t runStart = 0;
    auto emit = [&](uint32_t end, int32_t left, int32_t right) {
        if (end == runStart)
            return;
        if (!runs.empty() && runs.back().left == left && runs.back().right == right)
            runs.back().count += end - runStart;
        else
            runs.push_back({ end - runStart, left, right });
        runStart = end;
    };

    const int chips = chipsInUse_;
    ChipSchedule schedule[2];
    int32_t mixLeft[2] = { 0, 0 }, mixRight[2] = { 0, 0 };
    ChannelLevels levels[2];
    for (int i = 0; i < chips; ++i) {
        findHeard(schedule[i], chips_[i], tables_, anyLevel_);
        qualitySchedule(schedule[i], chips_[i]);
        channelLevels(chips_[i], tables_, levels[i]);
        mixChip(chips_[i], levels[i], mixLeft[i], mixRight[i]);
    }
    // The sink hears each chip's steps up to reportedAt.
    ChannelSink* const sink = sink_;
    std::array<int16_t, 3> heardLevels[2] {};
    uint32_t reportedAt[2] = { 0, 0 };
    if (sink)
        for (int i = 0; i < chips; ++i)
            heardLevels[i] = sinkLevels(chips_[i], levels[i]);
    int32_t left = mixLeft[0] + mixLeft[1], right = mixRight[0] + mixRight[1];
    uint32_t nextAt[2] = { schedule[0].next(), chips == 2 ? schedule[1].next() : NoEvent };
    for (;;) {
        const uint32_t at = std::min(nextAt[0], nextAt[1]);
        if (at > limit)
            break;
        // The noise of one chip often changes many times between the other
        // events; those changes only switch the chip between two mixes.
        if (const int i = nextAt[0] == at ? 0 : 1; !sink && schedule[i].dueAt[GenNoise] == at) {
            ChipSchedule& sc = schedule[i];
            const uint32_t stop = std::min({ sc.dueAt[GenToneA], sc.dueAt[GenToneB], sc.dueAt[GenToneC],
                sc.dueAt[GenEnvelope], nextAt[1 - i] });
            if (at < stop && sc.noiseShifts > 0) {
                const ChipState& chip = chips_[i];
                int32_t withNoise[2][2];
                mixChipWithNoise(chip, levels[i], 0, withNoise[0][0], withNoise[0][1]);
                mixChipWithNoise(chip, levels[i], 1, withNoise[1][0], withNoise[1][1]);
                const int32_t restLeft = left - mixLeft[i], restRight = right - mixRight[i];
                const uint32_t p2 = 2 * chip.noisePeriod();
                const uint32_t end = std::min(stop - 1, limit);
                auto output = [&](uint32_t bit) {
                    left = restLeft + withNoise[bit][0];
                    right = restRight + withNoise[bit][1];
                };
                uint32_t reg = shiftedNoise(chip.NoiseRegister, sc.noiseShifts);
                if (((chip.NoiseRegister ^ reg) & 0x10000) != 0) { // from step `at` on
                    emit(at - 1, left, right);
                    output(reg >> 16 & 1);
                }
                // The output after k more shifts of reg (at step base + k * p2)
                // is its bit 16 - k, so the changes of the next 16 are read
                // off its bits; `made` of them are behind.
                uint32_t base = at, made = 0;
                for (;;) {
                    uint32_t changes = (reg ^ reg >> 1) & 0xFFFF;
                    bool beyond = false;
                    while (changes != 0) {
                        const uint32_t bit = 31 - static_cast<uint32_t>(__builtin_clz(changes));
                        const uint32_t step = base + (16 - bit) * p2;
                        if (step > end) {
                            beyond = true;
                            break;
                        }
                        emit(step - 1, left, right);
                        output(reg >> bit & 1);
                        made = 16 - bit;
                        changes ^= 1u << bit;
                    }
                    if (beyond || base + 16 * p2 > end)
                        break;
                    reg = shiftedNoise(reg, 16);
                    base += 16 * p2;
                    made = 0;
                }
                reg = shiftedNoise(reg, made);
                const uint32_t last = base + made * p2;
                const uint32_t shifts = noiseShiftsToChange(reg);
                const uint32_t due = last + shifts * p2;
                ChipState& s = chips_[i];
                s.NoiseRegister = reg;
                s.NoiseCounter = 0;
                mixLeft[i] = left - restLeft;
                mixRight[i] = right - restRight;
                sc.syncedAt[GenNoise] = last;
                sc.dueAt[GenNoise] = due;
                sc.noiseShifts = shifts;
                nextAt[i] = sc.next();
                continue;
            }
        }
        bool changed = false;
        for (int i = 0; i < chips; ++i) {
            if (nextAt[i] != at)
                continue;
            if (sink && at - 1 > reportedAt[i]) { // step `at` is the first one changed
                sink->channelRun(i, at - 1 - reportedAt[i], config_.Derived().StepIncrement, heardLevels[i]);
                reportedAt[i] = at - 1;
            }
            const int position = chips_[i].EnvelopePosition;
            if (qualityFire(schedule[i], chips_[i], at)) {
                if (chips_[i].EnvelopePosition != position)
                    channelLevels(chips_[i], tables_, levels[i]);
                mixChip(chips_[i], levels[i], mixLeft[i], mixRight[i]);
                changed = true;
                if (sink)
                    heardLevels[i] = sinkLevels(chips_[i], levels[i]);
            }
            nextAt[i] = schedule[i].next();
        }
        if (changed) { // from step `at` on (counted from 1)
            emit(at - 1, left, right);
            left = mixLeft[0] + mixLeft[1];
            right = mixRight[0] + mixRight[1];
        }
    }
    emit(limit, left, right);
    if (sink)
        for (int i = 0; i < chips; ++i)
            if (limit > reportedAt[i])
                sink->channelRun(i, limit - reportedAt[i], config_.Derived().StepIncrement, heardLevels[i]);
    if (filtering) {
        fir_.filter(filterInput_.data(), filterInput_.size(), stepLeft_.data(), stepRight_.data());
        stepEnd_ = limit;
    }
    for (int i = 0; i < chips; ++i)
        qualityFlush(schedule[i], chips_[i], limit);
}

bool AYEmulator::renderQuality(OutputBuffer& out)
{
    const EmulatorSettings& s = config_.Settings();
    if (s.SampleBit == 16)
        return s.NumberOfChannels == 2 ? renderQualityAs<16, 2>(out) : renderQualityAs<16, 1>(out);
    return s.NumberOfChannels == 2 ? renderQualityAs<8, 2>(out) : renderQualityAs<8, 1>(out);
}

// The state the loops touch is held in locals: the output is written through
// a byte pointer, which could otherwise alias every member and force reloads.
template <int Bits, int Channels> bool AYEmulator::renderQualityAs(OutputBuffer& out)
{
    uint32_t pacing = pacing_, steps = stepsAccumulated_, remaining = tickRemaining_;
    int64_t sl = sumLeft_, sr = sumRight_;
    uint8_t* const data = out.data;
    const size_t capacity = out.capacity;
    size_t filled = out.filled;
    const uint32_t increment = config_.Derived().StepIncrement;
    const FastDivider incrementDivider = config_.Derived().IncrementDivider;
    constexpr size_t FrameBytes = Bits / 8 * Channels;
    auto sample = [&] {
        pacing += increment - (steps << 16);
        const int64_t l = average(sl, steps), r = average(sr, steps);
        sl = sr = 0;
        steps = 0;
        putFrame<Bits, Channels>(data, filled++, l, r);
    };
    for (;;) {
        // Runs of equal steps.
        Run* const runs = pending_.data();
        const size_t runCount = pending_.size();
        size_t head = pendingHead_;
        // With a step or more per sample, sample j (from the one begun,
        // whose first step is step 0) ends before step (pacing + j *
        // increment) >> 16, so the samples a run ends follow from where it
        // ends alone: the runs do not wait on each other's pacing, and a
        // run is taken without branching on its length (those branches
        // would be guessed wrong too often). The pacing stays in
        // [increment, increment + 2^16), so an increment below 63 steps
        // keeps every sample below 64.
        if (increment >= (1u << 16) && increment < (63u << 16) && pacing - increment < (1u << 16)
            && steps < (pacing >> 16)) {
            SampleSums sums(sl, sr);
            const uint32_t base = pacing;
            // The first step of sample j, and the samples ended before `step`.
            auto sampleStart = [&](uint32_t j) { return (base + j * increment - increment) >> 16; };
            auto endedBefore = [&](uint32_t step) {
                return incrementDivider.divide(((step + 1) << 16) - 1 - base + increment);
            };
            uint32_t at = steps, done = 0; // the next step, the samples written
            while (head < runCount && filled < capacity) {
                const Run& run = runs[head];
                const uint32_t end = at + run.count;
                const uint32_t ended = endedBefore(end);
                const uint32_t n = ended - done;
                if (n > capacity - filled)
                    break; // taken apart below
                // Written in any case; it counts when the run ends it.
                const uint32_t first = sampleStart(done), last = sampleStart(ended);
                const uint32_t length = sampleStart(done + 1) - first;
                const uint32_t into = std::min(end, first + length) - at;
                sums.put<Bits, Channels>(data, filled, run, into, length);
                if (n > 1)
                    putRunFrames<Bits, Channels>(data, filled + 1, capacity, n - 1, run.left, run.right);
                filled += n;
                // A run that ends a sample begins the next with its rest.
                const bool ends = n > 0;
                const uint32_t rest = ends ? end - last : run.count;
                sums.add(run, rest, ends);
                remaining -= run.count;
                done = ended;
                at = end;
                ++head;
            }
            const uint32_t start = sampleStart(done);
            pacing = base + done * increment - (start << 16);
            steps = at - start;
            sl = sums.left();
            sr = sums.right();
        }
        while (head < runCount && filled < capacity) {
            Run& run = runs[head];
            uint32_t count = run.count;
            if (steps != 0) { // the sample begun by the runs before
                const uint32_t target = std::max<uint32_t>(1, pacing >> 16);
                if (steps < target) {
                    const uint32_t m = std::min(count, target - steps);
                    sl += int64_t(run.left) * m;
                    sr += int64_t(run.right) * m;
                    steps += m;
                    remaining -= m;
                    count -= m;
                }
                if (steps >= target)
                    sample();
                if (count == 0 || filled >= capacity) {
                    run.count = count;
                    head += count == 0 ? 1 : 0;
                    continue;
                }
            }
            // Whole samples inside the run: their average is the run's value,
            // clipped once.
            uint8_t frame[FrameBytes];
            putFrame<Bits, Channels>(frame, 0, run.left, run.right);
            if ((pacing >> 16) - 1 < count) { // at least one, and a sample lasts a step or more
                // k samples from here end at step (pacing + (k - 1) * increment) >> 16.
                const uint32_t fit = incrementDivider.divide(((count + 1) << 16) - 1 - pacing) + 1;
                const uint32_t k = static_cast<uint32_t>(std::min<size_t>(fit, capacity - filled));
                const uint32_t end = pacing + (k - 1) * increment;
                count -= end >> 16;
                remaining -= end >> 16;
                pacing = (end & 0xFFFF) + increment;
                for (uint32_t n = 0; n < k; ++n)
                    std::memcpy(data + FrameBytes * (filled + n), frame, FrameBytes);
                filled += k;
            }
            if (count > 0 && filled < capacity) { // the rest begins the next sample
                sl += int64_t(run.left) * count;
                sr += int64_t(run.right) * count;
                steps = count;
                remaining -= count;
                count = 0;
            }
            run.count = count;
            head += count == 0 ? 1 : 0;
        }
        pendingHead_ = head;
        // Single filtered steps.
        const int32_t* const stepLeft = stepLeft_.data();
        const int32_t* const stepRight = stepRight_.data();
        const uint32_t stepEnd = stepEnd_;
        uint32_t stepHead = stepHead_;
        while (stepHead < stepEnd && filled < capacity) {
            if (steps == 0) {
#if defined(__SSE2__) && defined(__x86_64__)
                // Four samples at a time while each has at most SumBlock steps.
                if ((increment >> 16) + 1 <= SumBlock && increment >= (1u << 16)) {
                    while (filled + 4 <= capacity && pacing >= (1u << 16)) {
                        uint32_t lengths[4], p = pacing, total = 0;
                        for (uint32_t& length : lengths) {
                            length = p >> 16;
                            total += length;
                            p = (p & 0xFFFF) + increment;
                        }
                        if (total > stepEnd - stepHead)
                            break;
                        putFourSamples<Bits, Channels>(
                            data + FrameBytes * filled, stepLeft + stepHead, stepRight + stepHead, lengths);
                        stepHead += total;
                        remaining -= total;
                        pacing = p;
                        filled += 4;
                    }
                }
#endif
                // Samples whose steps are all here, each in one go.
                for (uint32_t length = pacing >> 16;
                     length > 0 && stepEnd - stepHead >= length && filled < capacity; length = pacing >> 16) {
                    int32_t l, r;
                    sumSteps(stepLeft + stepHead, stepRight + stepHead, length, l, r);
                    stepHead += length;
                    remaining -= length;
                    pacing = (pacing & 0xFFFF) + increment;
                    putFrame<Bits, Channels>(data, filled++, average(l, length), average(r, length));
                }
                if (stepHead >= stepEnd || filled >= capacity)
                    break;
            }
            const uint32_t target = std::max<uint32_t>(1, pacing >> 16);
            if (steps < target) {
                const uint32_t m = std::min(stepEnd - stepHead, target - steps);
                int32_t l, r;
                sumSteps(stepLeft + stepHead, stepRight + stepHead, m, l, r);
                sl += l;
                sr += r;
                steps += m;
                remaining -= m;
                stepHead += m;
            }
            if (steps >= target)
                sample();
        }
        stepHead_ = stepHead;
        if (pendingHead_ < pending_.size() || stepHead_ < stepEnd_ || remaining == 0 || filled >= capacity
            || tickUngenerated_ == 0)
            break;
        pacing_ = pacing;
        generateQuality();
    }
    out.filled = filled;
    pacing_ = pacing;
    stepsAccumulated_ = steps;
    sumLeft_ = sl;
    sumRight_ = sr;
    if (tickUngenerated_ == 0 && pendingHead_ >= pending_.size() && stepHead_ >= stepEnd_)
        remaining = 0; // settings changed under a running tick: nothing is left of it
    tickRemaining_ = remaining;
    return remaining == 0;
}

namespace {

// Performance output is built per chunk of samples: each chip adds the
// changes of its level at the samples where they happen, and one pass turns
// the running sum into PCM. Left and right share a word (right in the upper
// half), so one addition carries both sides.
constexpr uint32_t LevelChunk = 1024;

inline uint64_t packLevels(int32_t left, int32_t right)
{
    return static_cast<uint32_t>(left) | uint64_t(static_cast<uint32_t>(right)) << 32;
}

// `count` samples of the running level into `p`, in the output format
// (Bits, Channels); level tables are never negative.
template <int Bits, int Channels>
void levelsToPcmScalar(uint8_t* p, const uint64_t* changes, uint32_t count, uint64_t& level)
{
    constexpr uint32_t base = Bits == 8 ? 128 : 0;
    constexpr uint32_t top = Bits == 8 ? 255 : 32767;
    uint64_t v = level;
    for (uint32_t j = 0; j < count; ++j) {
        v += changes[j];
        const uint32_t l = std::min(base + static_cast<uint32_t>(v), top);
        if constexpr (Bits == 16) {
            const uint16_t l16 = static_cast<uint16_t>(l);
            if constexpr (Channels == 2) {
                const uint32_t r = std::min(static_cast<uint32_t>(v >> 32), top);
                const uint16_t frame[2] = { l16, static_cast<uint16_t>(r) };
                std::memcpy(p + 4 * j, frame, 4);
            } else {
                std::memcpy(p + 2 * j, &l16, 2);
            }
        } else if constexpr (Channels == 2) {
            p[2 * j] = static_cast<uint8_t>(l);
            p[2 * j + 1] = static_cast<uint8_t>(std::min(base + static_cast<uint32_t>(v >> 32), top));
        } else {
            p[j] = static_cast<uint8_t>(l);
        }
    }
    level = v;
}

#if defined(__SSE2__) && defined(__x86_64__)
// Four samples at a time. A side of two chips stays below 2^17, so signed
// saturation to 16 bits is the clip at 32767; 8-bit adds the 128 before the
// unsigned saturation to 255.
template <int Bits, int Channels>
void levelsToPcm(uint8_t* p, const uint64_t* changes, uint32_t count, uint64_t& level)
{
    constexpr int frameBytes = Bits / 8 * Channels;
    __m128i run = _mm_set1_epi64x(static_cast<long long>(level));
    uint32_t j = 0;
    for (; j + 4 <= count; j += 4) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(changes + j));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(changes + j + 2));
        a = _mm_add_epi64(a, _mm_slli_si128(a, 8));
        b = _mm_add_epi64(b, _mm_slli_si128(b, 8));
        b = _mm_add_epi64(b, _mm_unpackhi_epi64(a, a));
        a = _mm_add_epi64(a, run);
        b = _mm_add_epi64(b, run);
        run = _mm_unpackhi_epi64(b, b);
        __m128i out;
        if constexpr (Channels == 2) {
            out = _mm_packs_epi32(a, b); // l0 r0 l1 r1 l2 r2 l3 r3
        } else {
            const __m128i lefts = _mm_unpacklo_epi64(
                _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_epi32(b, _MM_SHUFFLE(2, 0, 2, 0)));
            out = _mm_packs_epi32(lefts, lefts);
        }
        if constexpr (Bits == 8)
            out = _mm_packus_epi16(_mm_add_epi16(out, _mm_set1_epi16(128)), out);
        uint8_t* q = p + frameBytes * j;
        if constexpr (frameBytes == 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), out);
        else if constexpr (frameBytes == 2)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q), out);
        else {
            const int32_t bytes = _mm_cvtsi128_si32(out);
            std::memcpy(q, &bytes, 4);
        }
    }
    uint64_t v = static_cast<uint64_t>(_mm_cvtsi128_si64(run));
    levelsToPcmScalar<Bits, Channels>(p + frameBytes * j, changes + j, count - j, v);
    level = v;
}
#else
template <int Bits, int Channels>
void levelsToPcm(uint8_t* p, const uint64_t* changes, uint32_t count, uint64_t& level)
{
    levelsToPcmScalar<Bits, Channels>(p, changes, count, level);
}
#endif

} // namespace

void AYEmulator::writeLevels(OutputBuffer& out, const uint64_t* changes, uint32_t count, uint64_t& level)
{
    const EmulatorSettings& s = config_.Settings();
    uint8_t* p = out.data + out.filled * static_cast<size_t>(config_.Derived().FrameBytes);
    if (s.SampleBit == 16) {
        if (s.NumberOfChannels == 2)
            levelsToPcm<16, 2>(p, changes, count, level);
        else
            levelsToPcm<16, 1>(p, changes, count, level);
    } else if (s.NumberOfChannels == 2) {
        levelsToPcm<8, 2>(p, changes, count, level);
    } else {
        levelsToPcm<8, 1>(p, changes, count, level);
    }
    out.filled += count;
}

bool AYEmulator::renderPerformance(OutputBuffer& out)
{
    const int chips = chipsInUse_;
    const uint32_t increment = config_.Derived().StepIncrement;
    const FastDivider incrementDivider = config_.Derived().IncrementDivider;
    ChipSchedule schedule[2];
    ChannelLevels levels[2];
    uint64_t chipLevel[2] = { 0, 0 };
    for (int i = 0; i < chips; ++i) {
        findHeard(schedule[i], chips_[i], tables_, anyLevel_);
        performanceSchedule(schedule[i], chips_[i], increment, incrementDivider);
        channelLevels(chips_[i], tables_, levels[i]);
        int32_t left, right;
        mixChip(chips_[i], levels[i], left, right);
        chipLevel[i] = packLevels(left, right);
    }
    // The sink hears each chip's samples up to reportedAt.
    ChannelSink* const sink = sink_;
    constexpr uint32_t OneSample = 1u << 16;
    std::array<int16_t, 3> heardLevels[2] {};
    uint32_t reportedAt[2] = { 0, 0 };
    if (sink)
        for (int i = 0; i < chips; ++i)
            heardLevels[i] = sinkLevels(chips_[i], levels[i]);
    uint64_t level = chipLevel[0] + chipLevel[1];
    const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(tickRemaining_, out.capacity - out.filled));
    uint64_t changes[LevelChunk];
    for (uint32_t start = 0; start < limit; start += LevelChunk) {
        const uint32_t end = std::min(limit, start + LevelChunk);
        std::fill(changes, changes + (end - start), uint64_t(0));
        for (int i = 0; i < chips; ++i) {
            ChipSchedule& sc = schedule[i];
            ChipState& chip = chips_[i];
            uint64_t current = chipLevel[i];
            for (uint32_t at = sc.next(); at <= end; at = sc.next()) {
                const int position = chip.EnvelopePosition;
                if (!performanceFire(sc, chip, increment, incrementDivider, at))
                    continue;
                if (chip.EnvelopePosition != position)
                    channelLevels(chip, tables_, levels[i]);
                int32_t left, right;
                mixChip(chip, levels[i], left, right);
                const uint64_t next = packLevels(left, right);
                changes[at - 1 - start] += next - current; // shows from sample at - 1 on
                current = next;
                if (sink) {
                    if (at - 1 > reportedAt[i]) {
                        sink->channelRun(i, at - 1 - reportedAt[i], OneSample, heardLevels[i]);
                        reportedAt[i] = at - 1;
                    }
                    heardLevels[i] = sinkLevels(chip, levels[i]);
                }
            }
            chipLevel[i] = current;
            if (sink && end > reportedAt[i]) {
                sink->channelRun(i, end - reportedAt[i], OneSample, heardLevels[i]);
                reportedAt[i] = end;
            }
        }
        writeLevels(out, changes, end - start, level);
    }
    tickRemaining_ -= limit;
    for (int i = 0; i < chips; ++i)
        performanceFlush(schedule[i], chips_[i], increment, limit);
    return tickRemaining_ == 0;
}

} // namespace zk
