// The audio files a render writes: WAV of our own, and FLAC, Ogg Vorbis,
// Opus and MP3 through libsndfile, as far as the installed library has
// their encoders. Shared by the command line and the tracker.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/status.h"
#include "formats/file_io.h"

namespace zk {

enum class AudioFormat { Wav, Flac, Ogg, Opus, Mp3 };

struct AudioFormatInfo {
    AudioFormat format;
    const char* extension; // lower case, without the dot
    const char* name; // for file dialogs and messages
    bool lossy; // takes an encoding quality
};

// Every format in the order offered, available or not.
std::span<const AudioFormatInfo> AudioFormats();
const AudioFormatInfo& AudioFormatOf(AudioFormat format);

// Whether the installed libsndfile lists the format's container and
// encoding and accepts them together (WAV: always).
bool AudioFormatAvailable(AudioFormat format);
// The available formats' extensions, "wav, flac, ogg, opus, mp3".
std::string AvailableAudioFormats();
// The format an extension ("flac", case ignored, no dot) names, if available.
// A failure is one line naming the available formats.
Result<AudioFormat> AudioFormatForExtension(const std::string& extension);
// The same for a file's extension.
Result<AudioFormat> AudioFormatForPath(const std::string& path);

// For tests: formats to treat as missing from the installed library.
void HideAudioFormatsForTesting(std::initializer_list<AudioFormat> hidden);

// Encoding quality of the lossy formats: 0 smallest .. 10 best.
constexpr double kMinEncodeQuality = 0;
constexpr double kMaxEncodeQuality = 10;

struct EncodeSettings {
    std::optional<double> quality; // unset: the encoder's own default
    std::string title, author; // UTF-8 tags; empty ones are left out
};

// Whether the format can be written with these settings at `sampleRate`:
// a quality for a lossless format or out of range, or a rate the encoder
// does not take, is refused with a one-line message.
Status CheckEncodeSettings(AudioFormat format, const EncodeSettings& settings, int sampleRate);
// The rate to render a format at when the user asked for `wanted` but did
// not insist: `wanted` when the encoder takes it, else 48000.
int EncodeSampleRate(AudioFormat format, int wanted);

// Streams interleaved frames (8-bit unsigned or 16-bit signed samples, as
// the emulator makes them) into an encoded file. libsndfile writes through
// an AtomicFileWriter: until Commit the target is untouched, and a failure,
// a writer destroyed uncommitted, or a signal that ends the program leaves
// no file and no temporary behind. Messages name the file.
class EncodedFileWriter {
public:
    EncodedFileWriter();
    ~EncodedFileWriter();
    EncodedFileWriter(const EncodedFileWriter&) = delete;
    EncodedFileWriter& operator=(const EncodedFileWriter&) = delete;

    // `format` is not WAV; checks the settings first.
    Status Open(const std::string& path, AudioFormat format, int sampleRate, int channels, int bits,
        const EncodeSettings& settings);
    Status Write(const uint8_t* frames, size_t count);
    // Ends the stream, flushes it to disk and renames it over the target.
    Status Commit();
    // Ends the stream and leaves the complete file uncommitted in File(),
    // for files that go into place together (AtomicFileWriter::CommitAll).
    Status Finish();
    AtomicFileWriter& File(); // after Open succeeded, until Commit

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace zk
