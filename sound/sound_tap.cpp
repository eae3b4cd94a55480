/*
 * Collects recent sound into pictures that another thread can take without locking. During
 * rendering, channelRun writes channel levels into one ring per chip; after each buffer, publish
 * adds the mixed PCM to the history and fills the back slot. Three slots change hands by swapping
 * indices through middle_, so the writer never waits and take copies a complete picture. The rings
 * and history have no lock, so channelRun and publish must run on one thread.
 */
#include "sound/sound_tap.h"

#include <algorithm>
#include <cstring>

namespace zk {

namespace {

int16_t sampleAt(const uint8_t* p, int bits)
{
    // Unsigned 8-bit samples rest at 128: 0 becomes -32768 and 255 becomes 32512.
    if (bits == 8)
        return static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

void SoundTap::publish(
    const uint8_t* pcm, int samples, int bits, int channels, std::span<const RegisterFrame> frames)
{
    constexpr int N = SoundPicture::Samples;
    const int bytes = bits / 8;
    const int frameBytes = bytes * channels;
    const int n = std::clamp(samples, 0, N);
    if (pcm && n > 0 && frameBytes > 0) {
        // Keep the newest N: move the history along, then append the buffer's last n.
        std::memmove(left_.data(), left_.data() + n, static_cast<size_t>(N - n) * sizeof(int16_t));
        std::memmove(right_.data(), right_.data() + n, static_cast<size_t>(N - n) * sizeof(int16_t));
        const uint8_t* first = pcm + static_cast<size_t>(samples - n) * static_cast<size_t>(frameBytes);
        for (int i = 0; i < n; ++i) {
            const uint8_t* f = first + static_cast<size_t>(i) * static_cast<size_t>(frameBytes);
            left_[static_cast<size_t>(N - n + i)] = sampleAt(f, bits);
            right_[static_cast<size_t>(N - n + i)]
                = channels > 1 ? sampleAt(f + bytes, bits) : sampleAt(f, bits);
        }
    }
    SoundPicture& p = slots_[static_cast<size_t>(back_)];
    p.left = left_;
    p.right = right_;
    for (size_t chip = 0; chip < 2; ++chip) {
        const ChannelRing& ring = rings_[chip];
        // The head marks the oldest entry, so copying from head to the end and then from the start
        // gives samples in time order.
        const size_t older = N - ring.head;
        for (size_t c = 0; c < 3; ++c) {
            auto& to = p.channels[3 * chip + c];
            const auto& from = ring.samples[c];
            std::copy(from.begin() + ring.head, from.end(), to.begin());
            std::copy(from.begin(), from.begin() + ring.head, to.begin() + static_cast<ptrdiff_t>(older));
        }
    }
    p.chips = static_cast<int>(std::min<size_t>(frames.size(), 2));
    for (int c = 0; c < p.chips; ++c)
        p.frames[static_cast<size_t>(c)] = frames[static_cast<size_t>(c)];
    p.serial = ++serial_;
    // The swap returns the middle slot for reuse, even if its picture was never taken; the mask
    // drops the Fresh flag from its index.
    back_ = middle_.exchange(back_ | Fresh, std::memory_order_acq_rel) & 3;
}

void SoundTap::channelRun(
    int chip, uint32_t units, uint32_t unitsPerSample, const std::array<int16_t, 3>& levels)
{
    constexpr uint32_t N = SoundPicture::Samples;
    if (unitsPerSample == 0)
        return;
    ChannelRing& ring = rings_[static_cast<size_t>(chip & 1)];
    // Phase counts 1/65536 units. With unitsPerSample 655360 (10 units), a run of 25 units writes
    // 2 samples and carries 5 units over.
    const uint64_t phase = ring.phase + (uint64_t(units) << 16);
    if (phase < unitsPerSample) { // quality mode: most runs end inside a sample
        ring.phase = phase;
        return;
    }
    const uint64_t whole = phase / unitsPerSample;
    ring.phase = phase % unitsPerSample;
    // Only the newest N of a long run can still be seen.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(whole, N));
    ring.head = static_cast<uint32_t>((ring.head + (whole - n)) % N);
    const uint32_t first = std::min(n, N - ring.head); // up to the ring's end, then from its start
    for (size_t c = 0; c < 3; ++c) {
        int16_t* s = ring.samples[c].data();
        std::fill_n(s + ring.head, first, levels[c]);
        std::fill_n(s, n - first, levels[c]);
    }
    ring.head = static_cast<uint32_t>((ring.head + n) % N);
}

bool SoundTap::take(SoundPicture& out)
{
    if (!(middle_.load(std::memory_order_acquire) & Fresh))
        return false;
    // The old front index goes back without Fresh, so take returns false until the next publish.
    front_ = middle_.exchange(front_, std::memory_order_acq_rel) & 3;
    out = slots_[static_cast<size_t>(front_)];
    return true;
}

} // namespace zk
