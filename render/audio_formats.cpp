/*
 * Keeps the output formats in one table, finds out which of them the installed libsndfile can
 * encode, and streams rendered frames into an encoded file. Extension lookups, settings checks and
 * messages draw on that table. In a writer, Open wires libsndfile's virtual I/O to State, Write
 * converts samples and feeds the encoder, and the encoded bytes come back through State::write
 * into the atomic file. The encoder must be closed before the file is committed, because closing
 * still writes.
 */
#include "render/audio_formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sndfile.h>
#include <vector>

#include "formats/file_io.h"
#include "render/ogg_serial.h"

namespace zk {

namespace {

// The rows stand in the order of the enum, because AudioFormatOf indexes by the enum's value; the
// same order shows in the messages.
constexpr std::array<AudioFormatInfo, 5> kFormats { {
    { AudioFormat::Wav, "wav", "WAV", false },
    { AudioFormat::Flac, "flac", "FLAC", false },
    { AudioFormat::Ogg, "ogg", "Ogg Vorbis", true },
    { AudioFormat::Opus, "opus", "Opus", true },
    { AudioFormat::Mp3, "mp3", "MP3", true },
} };

std::vector<AudioFormat>& hiddenFormats()
{
    static std::vector<AudioFormat> hidden;
    return hidden;
}

// libsndfile's container and encoding of a format; 0 for WAV.
int majorOf(AudioFormat f)
{
    switch (f) {
    case AudioFormat::Flac:
        return SF_FORMAT_FLAC;
    case AudioFormat::Ogg:
    case AudioFormat::Opus:
        return SF_FORMAT_OGG;
    case AudioFormat::Mp3:
        return SF_FORMAT_MPEG;
    case AudioFormat::Wav:
        break;
    }
    return 0;
}

int subtypeOf(AudioFormat f, int bits)
{
    switch (f) {
    case AudioFormat::Flac:
        return bits == 8 ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16;
    case AudioFormat::Ogg:
        return SF_FORMAT_VORBIS;
    case AudioFormat::Opus:
        return SF_FORMAT_OPUS;
    case AudioFormat::Mp3:
        return SF_FORMAT_MPEG_LAYER_III;
    case AudioFormat::Wav:
        break;
    }
    return 0;
}

// Walks the library's entries by index. `info.format` carries the index in and comes back as the
// format code, so it is set anew on each turn.
bool listed(int countCommand, int entryCommand, int format)
{
    int count = 0;
    sf_command(nullptr, countCommand, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info {};
        info.format = i;
        if (sf_command(nullptr, entryCommand, &info, sizeof info) == 0 && info.format == format)
            return true;
    }
    return false;
}

bool libraryHas(AudioFormat f)
{
    const int major = majorOf(f), sub = subtypeOf(f, 16);
    if (!listed(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR, major)
        || !listed(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE, sub))
        return false;
    SF_INFO probe {};
    // 48000 Hz is in both rate tables below, so the rate itself is no reason for a refusal.
    probe.samplerate = 48000;
    probe.channels = 2;
    probe.format = major | sub;
    return sf_format_check(&probe) != 0;
}

// The rates an encoder takes; empty: any the emulator makes.
std::span<const int> ratesOf(AudioFormat f)
{
    // Static, because the returned span points into these arrays after the function has returned.
    static constexpr int opus[] = { 8000, 12000, 16000, 24000, 48000 };
    static constexpr int mpeg[] = { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
    if (f == AudioFormat::Opus)
        return opus;
    if (f == AudioFormat::Mp3)
        return mpeg;
    return {};
}

std::string lower(std::string s)
{
    // std::tolower is undefined for most negative values, so each char goes through unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// %g drops trailing zeros, so 10.0 reads "10" and 7.5 stays "7.5".
std::string trimmedNumber(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// "wav, flac, ..." of the available formats (`lossy`: only those).
std::string availableExtensions(bool lossy)
{
    std::string list;
    for (const AudioFormatInfo& f : kFormats)
        if ((f.lossy || !lossy) && AudioFormatAvailable(f.format))
            list += (list.empty() ? "" : ", ") + std::string(f.extension);
    return list;
}

} // namespace

std::span<const AudioFormatInfo> AudioFormats()
{
    return kFormats;
}

const AudioFormatInfo& AudioFormatOf(AudioFormat format)
{
    return kFormats[static_cast<size_t>(format)];
}

bool AudioFormatAvailable(AudioFormat format)
{
    // The hidden list is looked at on each call, ahead of the cached probe, so a test can still
    // change it later.
    const auto& hidden = hiddenFormats();
    if (std::find(hidden.begin(), hidden.end(), format) != hidden.end())
        return false;
    if (format == AudioFormat::Wav)
        return true;
    // Probed once and kept for the process. WAV is marked present without a probe because it has
    // no libsndfile codes here.
    static const std::array<bool, kFormats.size()> has = [] {
        std::array<bool, kFormats.size()> a {};
        for (const AudioFormatInfo& f : kFormats)
            a[static_cast<size_t>(f.format)] = f.format == AudioFormat::Wav || libraryHas(f.format);
        return a;
    }();
    return has[static_cast<size_t>(format)];
}

std::string AvailableAudioFormats()
{
    return availableExtensions(false);
}

Result<AudioFormat> AudioFormatForExtension(const std::string& extension)
{
    const std::string ext = lower(extension);
    for (const AudioFormatInfo& f : kFormats) {
        if (ext != f.extension)
            continue;
        if (!AudioFormatAvailable(f.format))
            return Status::Failure("this libsndfile cannot write " + std::string(f.name)
                + " files; the formats available are " + AvailableAudioFormats());
        return f.format;
    }
    return Status::Failure(
        (ext.empty() ? std::string("no output format given") : "unknown output format \"" + extension + "\"")
        + "; the formats available are " + AvailableAudioFormats());
}

Result<AudioFormat> AudioFormatForPath(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // extension() keeps the dot: "song.FLAC" gives ".FLAC", then "FLAC". A bare name such as
    // ".ogg" has no extension and stays empty.
    if (!ext.empty())
        ext.erase(0, 1);
    return AudioFormatForExtension(ext);
}

void HideAudioFormatsForTesting(std::initializer_list<AudioFormat> hidden)
{
    hiddenFormats().assign(hidden.begin(), hidden.end());
}

Status CheckEncodeSettings(AudioFormat format, const EncodeSettings& settings, int sampleRate)
{
    const AudioFormatInfo& f = AudioFormatOf(format);
    if (settings.quality) {
        const std::string lossy = availableExtensions(true);
        if (!f.lossy)
            return Status::Failure(
                std::string(f.name) + " is lossless and takes no quality; a quality applies to " + lossy);
        const double q = *settings.quality;
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        if (!(q >= kMinEncodeQuality && q <= kMaxEncodeQuality))
            return Status::Failure("the quality " + trimmedNumber(q)
                + " is out of range: " + trimmedNumber(kMinEncodeQuality) + " (smallest) to "
                + trimmedNumber(kMaxEncodeQuality) + " (best), for " + lossy);
    }
    const std::span<const int> rates = ratesOf(format);
    if (!rates.empty() && std::find(rates.begin(), rates.end(), sampleRate) == rates.end()) {
        std::string list;
        for (size_t i = 0; i < rates.size(); ++i)
            list += (i == 0 ? "" : i + 1 == rates.size() ? " or " : ", ") + std::to_string(rates[i]);
        return Status::Failure(std::string(f.name) + " takes a sample rate of " + list + " Hz, not "
            + std::to_string(sampleRate));
    }
    return {};
}

// 48000 is in both rate tables, so the fallback passes the rate check in CheckEncodeSettings. A
// wish for 44100 stays 44100 for MP3 and becomes 48000 for Opus.
int EncodeSampleRate(AudioFormat format, int wanted)
{
    const std::span<const int> rates = ratesOf(format);
    if (rates.empty() || std::find(rates.begin(), rates.end(), wanted) != rates.end())
        return wanted;
    return 48000;
}

// libsndfile's file calls land in the atomic writer. It reads nothing back
// while it writes, but seeks back to finish headers (FLAC's stream
// information, MP3's gapless frame), so a write may overwrite or extend.
struct EncodedFileWriter::State {
    AtomicFileWriter file;
    std::string path;
    SNDFILE* sound = nullptr;
    uint64_t position = 0;
    Status failure; // the first failed write
    AudioFormat format = AudioFormat::Flac;
    int bits = 16;
    int channels = 2;
    std::vector<short> wide; // 8-bit frames as libsndfile's samples
    std::vector<int> deep; // MP3's samples, written as 32-bit ones

    // Closing runs in the destructor's body, while the members still live: sf_close may call back
    // into write and seek, which use `file`, `position` and `failure`.
    ~State()
    {
        if (sound)
            sf_close(sound); // the file then discards what was written
    }

    // Splits a write at the current end of the file. With 100 bytes there and the position at 98,
    // 5 bytes become 2 written over the old ones and 3 appended, and the position moves to 103.
    // After a failure nothing more is written, so the first error is kept.
    sf_count_t write(const void* data, sf_count_t count)
    {
        if (!failure.ok() || count < 0)
            return 0;
        std::string_view bytes(static_cast<const char*>(data), static_cast<size_t>(count));
        // After a seek past the end the gap is filled with zeros, at most 64 KiB at a time, so the
        // data lands at its position.
        while (position > file.Size() && failure.ok()) {
            const std::string zeros(std::min<uint64_t>(position - file.Size(), 65536), '\0');
            failure = file.Write(zeros);
        }
        if (failure.ok() && position < file.Size()) {
            const size_t inside
                = static_cast<size_t>(std::min<uint64_t>(bytes.size(), file.Size() - position));
            failure = file.WriteAt(position, bytes.substr(0, inside));
            bytes.remove_prefix(inside);
        }
        if (failure.ok() && !bytes.empty())
            failure = file.Write(bytes);
        if (!failure.ok())
            return 0;
        position += static_cast<uint64_t>(count);
        return count;
    }

    sf_count_t seek(sf_count_t offset, int whence)
    {
        sf_count_t base = 0;
        if (whence == SEEK_CUR)
            base = static_cast<sf_count_t>(position);
        else if (whence == SEEK_END)
            base = static_cast<sf_count_t>(file.Size());
        if (base + offset < 0)
            return -1;
        position = static_cast<uint64_t>(base + offset);
        return static_cast<sf_count_t>(position);
    }

    // The stored write failure comes first: libsndfile only sees a short write, so its own text
    // would say less about the cause.
    Status soundFailure(const char* what)
    {
        if (!failure.ok())
            return failure;
        return Status::Failure("Cannot write file \"" + path + "\": " + what);
    }
};

EncodedFileWriter::EncodedFileWriter() = default;
EncodedFileWriter::~EncodedFileWriter() = default;

Status EncodedFileWriter::Open(const std::string& path, AudioFormat format, int sampleRate, int channels,
    int bits, const EncodeSettings& settings)
{
    if (Status s = CheckEncodeSettings(format, settings, sampleRate); !s.ok())
        return s;
    if (format == AudioFormat::Wav || !AudioFormatAvailable(format))
        return AudioFormatForExtension(AudioFormatOf(format).extension).status();
    // libsndfile is given this address as its user pointer, so State lives on the heap, where it
    // stays put until the sound is closed.
    state_ = std::make_unique<State>();
    State& st = *state_;
    st.path = path;
    st.format = format;
    st.bits = bits;
    st.channels = channels;
    if (Status s = st.file.Open(path); !s.ok())
        return s;

    // The entries are length, seek, read, write and tell. They capture nothing and reach their
    // State through `user`, so one static table serves every writer.
    static SF_VIRTUAL_IO io = {
        [](void* user) { return static_cast<sf_count_t>(static_cast<State*>(user)->file.Size()); },
        [](sf_count_t offset, int whence, void* user) {
            return static_cast<State*>(user)->seek(offset, whence);
        },
        [](void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](const void* data, sf_count_t count, void* user) {
            return static_cast<State*>(user)->write(data, count);
        },
        [](void* user) { return static_cast<sf_count_t>(static_cast<State*>(user)->position); },
    };
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = majorOf(format) | subtypeOf(format, bits);
    // The file is open and the fields are set by now, since libsndfile may call the callbacks
    // already while opening.
    st.sound = sf_open_virtual(&io, SFM_WRITE, &info, &st);
    if (!st.sound) {
        // No handle exists after a failed open, so the null handle fetches the error. The message
        // is built before the reset, which destroys the path and failure it uses.
        const Status s = st.soundFailure(sf_strerror(nullptr));
        state_.reset();
        return s;
    }
    if (!settings.title.empty())
        sf_set_string(st.sound, SF_STR_TITLE, settings.title.c_str());
    if (!settings.author.empty())
        sf_set_string(st.sound, SF_STR_ARTIST, settings.author.c_str());
    if (format == AudioFormat::Mp3) {
        // An average rate, which the level then sets (about 320 down to 40
        // kbit/s): the chip's square waves drive a variable rate to its top
        // at any level, and a constant one loses the exact length at the
        // lower rates.
        int mode = SF_BITRATE_MODE_AVERAGE;
        sf_command(st.sound, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    // Quality 10 gives level 0.0, 7.5 gives 0.25 and 0 gives 1.0.
    if (settings.quality) {
        // libsndfile's level runs the other way: 0 best, 1 smallest.
        double level = 1.0 - *settings.quality / kMaxEncodeQuality;
        if (!sf_command(st.sound, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) {
            const Status s = st.soundFailure(sf_strerror(st.sound));
            state_.reset();
            return s;
        }
    }
    return {};
}

Status EncodedFileWriter::Write(const uint8_t* frames, size_t count)
{
    if (!state_ || !state_->sound)
        return Status::Failure("Cannot write an audio file that is not open");
    State& st = *state_;
    const size_t samples = count * static_cast<size_t>(st.channels);
    // 16-bit input is read in place as native shorts, so `frames` must be aligned for them; 8-bit
    // input replaces the pointer below.
    const short* data = reinterpret_cast<const short*>(frames);
    if (st.bits == 8) {
        // Unsigned bytes as the top of 16-bit samples: libsndfile's 8-bit
        // FLAC keeps exactly the byte.
        st.wide.resize(samples);
        // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        for (size_t i = 0; i < samples; ++i)
            st.wide[i] = static_cast<short>((frames[i] - 128) * 256);
        data = st.wide.data();
    }
    sf_count_t written = 0;
    if (st.format == AudioFormat::Mp3) {
        // libsndfile's MP3 encoder hands part of an uninitialised buffer to
        // the encoder with 16-bit samples (the file then holds noise, and
        // differs run to run); its 32-bit path is sound.
        st.deep.resize(samples);
        // The sample moves to the top half, 1 to 65536 and -1 to -65536; 8-bit input has passed
        // through `wide` first.
        for (size_t i = 0; i < samples; ++i)
            st.deep[i] = static_cast<int>(static_cast<unsigned>(data[i]) << 16);
        written = sf_write_int(st.sound, st.deep.data(), static_cast<sf_count_t>(samples));
    } else {
        written = sf_write_short(st.sound, data, static_cast<sf_count_t>(samples));
    }
    // A failed callback counts even if the encoder reports the full number of samples. Dropping
    // the State makes a later Write or Finish fail as not open.
    if (written != static_cast<sf_count_t>(samples) || !st.failure.ok()) {
        const Status s = st.soundFailure(sf_strerror(st.sound));
        state_.reset();
        return s;
    }
    return {};
}

Status EncodedFileWriter::Finish()
{
    if (!state_ || !state_->sound)
        return Status::Failure("Cannot write an audio file that is not open");
    State& st = *state_;
    // Closing flushes the encoder through the callbacks, so a write failure can first appear here.
    // The handle is cleared at once so that State's destructor does not close it again.
    const int closed = sf_close(st.sound);
    st.sound = nullptr;
    if (closed != 0 || !st.failure.ok()) {
        const Status s = st.soundFailure(sf_error_number(closed));
        state_.reset();
        return s;
    }
    // Done only now, because the pages are complete in the file once the encoder is closed.
    if (st.format == AudioFormat::Ogg || st.format == AudioFormat::Opus) {
        // The library gives an Ogg stream a random serial: the file's own instead.
        if (Status s = GiveOggStreamItsOwnSerial(st.file); !s.ok()) {
            state_.reset();
            return s;
        }
    }
    return {};
}

AtomicFileWriter& EncodedFileWriter::File()
{
    return state_->file;
}

// Calls Finish itself, so it cannot follow a separate Finish: the second one would fail as not
// open. Files already finished are committed through File() instead.
Status EncodedFileWriter::Commit()
{
    if (Status s = Finish(); !s.ok())
        return s;
    const Status s = state_->file.Commit();
    state_.reset();
    return s;
}

} // namespace zk
