// An audio file decoded through libsndfile, for checking what a render wrote.
#pragma once

#include <sndfile.h>
#include <string>
#include <vector>

namespace zk::test {

// Check ok first: when the file cannot be opened, error holds the reason and the other fields keep
// their defaults.
struct DecodedAudio {
    bool ok = false;
    std::string error;
    int channels = 0;
    int rate = 0;
    int format = 0; // libsndfile's container | encoding
    std::vector<short> samples; // interleaved, 16-bit scale
    std::string title, author;
    // A frame is one sample per channel, so 8820 stereo samples are 4410 frames; the test for zero
    // channels avoids a division by zero.
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

inline DecodedAudio decodeAudio(const std::string& path)
{
    DecodedAudio d;
    SF_INFO info {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        d.error = sf_strerror(nullptr);
        return d;
    }
    d.channels = info.channels;
    d.rate = info.samplerate;
    d.format = info.format;
    if (const char* t = sf_get_string(f, SF_STR_TITLE))
        d.title = t;
    if (const char* a = sf_get_string(f, SF_STR_ARTIST))
        d.author = a;
    // sf_readf_short counts frames, not samples, so the buffer needs 4096 times the channel count.
    std::vector<short> chunk(4096 * static_cast<size_t>(info.channels));
    for (;;) {
        const sf_count_t n = sf_readf_short(f, chunk.data(), 4096);
        if (n <= 0)
            break;
        d.samples.insert(d.samples.end(), chunk.begin(), chunk.begin() + n * info.channels);
    }
    sf_close(f);
    d.ok = true;
    return d;
}

} // namespace zk::test
