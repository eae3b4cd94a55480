// Load dispatch and saving of module files.
#include "formats/module_loader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "formats/file_io.h"
#include "formats/pt3_writer.h"
#include "formats/text_module.h"

namespace zk {

const char* const PT3SizeLimitMessage
    = "Cannot compile module due 65536 size limit for PT3-modules. You can save it in text yet.";

// Unlike a partial read, the head takes all the bytes here, so `head.size()` equals `size`. Under
// 16 bytes the tail keeps its zeros; DetectModuleFormat turns away files that short before it
// looks at the tail.
ModuleFileBytes ModuleFileBytes::fromBytes(std::span<const uint8_t> bytes)
{
    ModuleFileBytes f;
    f.head.assign(bytes.begin(), bytes.end());
    f.size = bytes.size();
    if (bytes.size() >= 16)
        std::copy(bytes.end() - 16, bytes.end(), f.tail.begin());
    return f;
}

// An offset past the head gives an empty span and a count that runs over the end is cut, so
// callers test the size they get back. With a head of 100 bytes, range(90, 20) gives 10 bytes and
// range(100, 1) none. The span points into `head` and must not outlive it.
std::span<const uint8_t> ModuleFileBytes::range(uint64_t offset, size_t count) const
{
    if (offset >= head.size())
        return {};
    size_t n = std::min<uint64_t>(count, head.size() - offset);
    return { head.data() + offset, n };
}

// A partial read takes head and tail through one open descriptor, by the size reported when it was
// opened. The two may overlap: in a 20-byte file the head holds all 20 bytes and the tail repeats
// bytes 4 to 19.
Result<ModuleFileBytes> ReadModuleFileBytes(const std::string& path, bool whole)
{
    if (whole) {
        Result<std::string> r = ReadWholeFile(path, ModuleFileBytes::TextLimit);
        if (!r.ok())
            return r.status();
        return ModuleFileBytes::fromBytes(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(r->data()), r->size()));
    }
    ModuleFileBytes out;
    int fd;
    if (Status opened = OpenFileForReading(path, fd, out.size); !opened.ok())
        return opened;
    // Failures after the open leave through here so that the descriptor is closed. The error
    // number comes in by value because close may change errno.
    auto fail = [&](int err) {
        ::close(fd);
        return Status::Failure("Cannot read file \"" + path + "\": " + std::strerror(err));
    };
    // Reads `count` bytes at `offset` in full, or fails.
    auto readAt = [&](uint8_t* to, size_t count, uint64_t offset) {
        // pread may return fewer bytes than asked for, so the loop goes on from where it stopped,
        // and an interrupted call is tried again. The result is 0 or an errno value, which lets
        // the callers test it as a condition.
        while (count > 0) {
            ssize_t n = ::pread(fd, to, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0)
                return EIO; // the file shrank while it was read
            to += n;
            count -= static_cast<size_t>(n);
            offset += static_cast<uint64_t>(n);
        }
        return 0;
    };
    out.head.resize(static_cast<size_t>(std::min<uint64_t>(out.size, ModuleFileBytes::HeadLimit)));
    if (int err = readAt(out.head.data(), out.head.size(), 0))
        return fail(err);
    // In a shorter file `out.size - 16` would wrap below zero, so the tail is left zero instead.
    if (out.size >= 16)
        if (int err = readAt(out.tail.data(), 16, out.size - 16))
            return fail(err);
    ::close(fd);
    return out;
}

// Only the part after the last slash of either kind is searched: "a.b/SONG.PT3" gives ".pt3" and
// "a.b/song" gives nothing. Letters are lowered by ASCII range, whatever the locale, because
// callers compare the result with lower-case literals such as ".ay".
std::string FileExtension(std::string_view fileName)
{
    size_t slash = fileName.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(base.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Needs four readable bytes at `p`, with no closing zero. An unknown tag becomes FormatText, which
// callers take to mean that no binary module can be read.
static FormatCode codeOfTag(const uint8_t* p)
{
    const FormatEntry* f = formatByTag(std::string_view(reinterpret_cast<const char*>(p), 4));
    return f ? f->code : FormatText;
}

// Signed big-endian pointer of the ZXAY container, relative to its own offset.
static int64_t ayPointer(const ModuleFileBytes& f, int64_t at)
{
    // Passing a negative offset on as -1 lets a chain of pointers be followed without a test at
    // each link.
    if (at < 0)
        return -1;
    auto b = f.range(static_cast<uint64_t>(at), 2);
    if (b.size() < 2)
        return -1;
    // The two bytes are a signed 16-bit distance: at offset 18, FF F0 is -16 and leads to offset
    // 2. A result below zero is caught by the next step that uses it.
    return at + static_cast<int16_t>(b[0] << 8 | b[1]);
}

static std::string ayString(const ModuleFileBytes& f, int64_t at)
{
    std::string s;
    if (at < 0)
        return s;
    // A name longer than this is cut anyway; the bound keeps a missing zero cheap.
    auto b = f.range(static_cast<uint64_t>(at), 256);
    for (uint8_t c : b) {
        if (!c)
            break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

// Spaces are removed before the cut, so leading ones do not use up the 32 characters. A string of
// spaces alone becomes empty.
static std::string trimmed32(std::string s)
{
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(' ');
    s = s.substr(a, b - a + 1);
    if (s.size() > 32)
        s.resize(32);
    return s;
}

// Follows relative pointers: the one at offset 18 leads to the song entry, whose first pointer
// leads to the title and whose second, two bytes on, to the song data. Only a short header or a
// wrong signature rejects the file; a broken pointer leaves empty strings or zero fields, and the
// answer is still FormatFXM.
static FormatCode detectAy(ModuleImage& image, const ModuleFileBytes& f, DetectInfo& info)
{
    auto h = f.range(0, 20);
    if (h.size() < 20 || std::memcmp(h.data(), "ZXAY", 4) != 0 || std::memcmp(h.data() + 4, "AMAD", 4) != 0)
        return FormatText;
    info.author = trimmed32(ayString(f, ayPointer(f, 12)));
    int64_t songs = ayPointer(f, 18);
    info.title = trimmed32(ayString(f, ayPointer(f, songs)));
    int64_t data = ayPointer(f, songs < 0 ? -1 : songs + 2);
    auto d = data < 0 ? std::span<const uint8_t> {} : f.range(static_cast<uint64_t>(data), 6);
    // Zeros first, so a block that is cut off or absent fills what it can and leaves the rest at
    // 0.
    uint8_t fields[6] = {};
    std::copy(d.begin(), d.end(), fields);
    info.loadAddress = static_cast<uint16_t>(fields[0] << 8 | fields[1]);
    info.parameter = fields[2];
    // One byte times a big-endian word: 02 and 00 64 give 2 * 100 = 200.
    info.count = fields[3] * (fields[4] << 8 | fields[5]);
    if (data >= 0) {
        // The body is limited to the room above the load address: at 0xC000 that is 65536 - 49152
        // = 16384 bytes.
        auto body = f.range(static_cast<uint64_t>(data) + 14, ModuleImage::Capacity - info.loadAddress);
        image.load(body.data(), body.size(), info.loadAddress);
    }
    return FormatFXM;
}

// No signature is tested, so any file of six bytes or more is accepted on its extension. The load
// address is low byte first here, unlike in detectAy: 00 C0 means 0xC000.
static FormatCode detectFxm(ModuleImage& image, const ModuleFileBytes& f, DetectInfo& info)
{
    auto h = f.range(0, 6);
    if (h.size() < 6)
        return FormatText;
    info.loadAddress = static_cast<uint16_t>(h[4] | h[5] << 8);
    auto body = f.range(6, ModuleImage::Capacity - info.loadAddress);
    image.load(body.data(), body.size(), info.loadAddress);
    return FormatFXM;
}

// A format without a fix-up passes unchanged. False means the fix-up refused the image:
// DetectModuleFormat then falls back to text, and loadSecondImage drops the second module.
static bool applyFixup(FormatCode code, ModuleImage& image)
{
    const FormatEntry* f = formatByCode(code);
    return !f || !f->fixup || f->fixup(image);
}

FormatCode DetectModuleFormat(ModuleImage& image, const ModuleFileBytes& file, std::string_view fileName,
    DetectedFormat& out, DetectInfo& info)
{
    // The outputs are reset ahead of the first return, so the second pass LoadModuleFile may make
    // with the same context sees nothing left over from the first.
    out = DetectedFormat {};
    info = DetectInfo {};
    image.clear();
    std::string ext = FileExtension(fileName);
    const FormatEntry* entry = formatByExtension(ext);
    if (!entry)
        return FormatText;
    FormatCode code = entry->code;
    // This branch returns before the size and trailer tests, so FXM data never takes part in a
    // pair.
    if (code == FormatFXM) {
        code = ext == ".ay" ? detectAy(image, file, info) : detectFxm(image, file, info);
        out.code = code;
        return code;
    }
    // The trailer alone takes 16 bytes, so a file up to that size has no module in front of it.
    // Past this test the tail is known to be filled.
    if (file.size <= 16)
        return FormatText;
    size_t toRead = ModuleImage::Capacity;
    // As read here, the trailer has a tag at 0, a size at 4, a tag at 6, a size at 10 and "02TS"
    // at 12, sizes low byte first. The first tag replaces the format the extension gave. An
    // unknown second tag leaves `secondCode` at FormatText, and the first module still loads
    // alone.
    if (std::memcmp(file.tail.data() + 12, "02TS", 4) == 0) {
        code = codeOfTag(file.tail.data());
        if (code == FormatText)
            return FormatText;
        toRead = static_cast<size_t>(file.tail[4] | file.tail[5] << 8);
        // The second image follows the first directly, so the first one's size is also the second
        // one's offset.
        out.firstSize = toRead;
        out.secondCode = codeOfTag(file.tail.data() + 6);
        out.secondSize = static_cast<size_t>(file.tail[10] | file.tail[11] << 8);
    }
    auto body = file.range(0, toRead);
    image.load(body.data(), body.size());
    if (!applyFixup(code, image))
        code = FormatText;
    out.code = code;
    return code;
}

Status LoadModuleImage(FormatCode code, const ModuleImage& image, TModule& module,
    std::unique_ptr<TModule>& second, LoadContext& ctx)
{
    const FormatEntry* f = formatByCode(code);
    if (!f || !f->read)
        return Status::Failure("Not a module of a binary format");
    return f->read(image, module, second, ctx);
}

static LoadResult loadText(const ModuleFileBytes& file, LoadContext& ctx)
{
    TextModuleResult t
        = ReadTextModule(std::string_view(reinterpret_cast<const char*>(file.head.data()), file.head.size()),
            ctx.options.defaults);
    if (!t.ok())
        return t.status();
    // A reader that reports no error but gives no module counts as "not found". This keeps
    // `module` non-null on success, and loadFile recognises the message by its text.
    if (!t.Module)
        return Status::Failure(TextModuleErrorText(TextModuleNotFound));
    LoadedModule r;
    r.format = FormatText;
    r.saveAsText = true;
    r.module = std::move(t.Module);
    r.second = std::move(t.Second);
    r.secondFormat = FormatText;
    r.chipFrequency = t.chipFreq();
    return r;
}

// The second image of a pair, when the first image's reader did not make one.
static void loadSecondImage(
    const ModuleFileBytes& file, const DetectedFormat& det, LoadContext& ctx, LoadedModule& r)
{
    const FormatEntry* f = formatByCode(det.secondCode);
    if (!f || !f->read || det.secondSize == 0)
        return;
    auto bytes = file.range(det.firstSize, det.secondSize);
    if (bytes.size() < det.secondSize)
        return;
    auto image = std::make_unique<ModuleImage>();
    image->load(bytes.data(), bytes.size());
    if (!applyFixup(det.secondCode, *image))
        return;
    image->forgetPastEnd();
    auto m = NewModule(ctx.options.defaults);
    std::unique_ptr<TModule> third; // a pair inside a pair is not kept
    if (!f->read(*image, *m, third, ctx).ok())
        return;
    r.secondCutShort = image->readPastEnd();
    if (r.secondCutShort)
        ctx.report.note(CutShortNote);
    r.second = std::move(m);
    r.secondFormat = det.secondCode;
}

// Whether bytes look like no text at all: a zero byte or mostly control
// characters in the first kilobyte.
static bool looksBinary(const ModuleFileBytes& file)
{
    auto start = file.range(0, 1024);
    size_t control = 0;
    for (uint8_t c : start) {
        if (c == 0)
            return true;
        if (c < 32 && c != '\r' && c != '\n' && c != '\t')
            ++control;
    }
    // Binary means more than a quarter of control characters: of 1024 bytes, 256 still pass and
    // 257 do not. An empty file gives 0 > 0 and is not binary.
    return control * 4 > start.size();
}

// The text reader's "Module not found" says little about a file that was
// never meant as text: a binary file under a text name, or a file whose
// binary extension the detection could not accept.
static Status explainNotText(const ModuleFileBytes& file, std::string_view fileName, const Status& notFound)
{
    const std::string ext = FileExtension(fileName);
    const FormatEntry* entry = formatByExtension(ext);
    std::string why;
    if (!entry) {
        // A name without a binary extension and content that could be text keep the text reader's
        // own message.
        if (!looksBinary(file))
            return notFound;
        why = "Not a text module: the file holds binary data";
    } else if (entry->code != FormatFXM && file.size <= 16) {
        why = "Too short for a " + ext + " module (" + std::to_string(file.size)
            + " bytes), and not a text module";
    } else if (ext == ".ay") {
        why = "Not a .ay module (no ZXAY/AMAD container), and not a text module";
    } else {
        why = "Not a readable " + ext + " module, and not a text module";
    }
    return Status::Failure(why);
}

// Binary readers take any bytes: tells the user when what they made of the
// file looks like garbage rather than music.
static void flagGarbage(std::string_view fileName, LoadedModule& r, ImportReport& report)
{
    GarbageSigns first = garbageSigns(*r.module, report);
    first.cutShort = r.cutShort;
    std::string why = garbageVerdict(first);
    std::string whose = "";
    if (why.empty() && r.second && r.secondFormat != FormatText) {
        GarbageSigns second = garbageSigns(*r.second, report);
        second.cutShort = r.secondCutShort;
        why = garbageVerdict(second);
        whose = "its second module: ";
    }
    if (why.empty())
        return;
    r.looksLikeGarbage = true;
    const FormatEntry* f = formatByCode(r.format);
    const std::string ext = FileExtension(fileName);
    report.warn("this does not look like a real " + (ext.empty() && f ? std::string(f->name) : ext)
        + " module (" + whose + why + "); the file may be damaged or of another format");
}

// `text` is set when the file went to the text reader.
static LoadResult loadFile(
    const ModuleFileBytes& file, std::string_view fileName, LoadContext& ctx, bool& text)
{
    auto image = std::make_unique<ModuleImage>();
    DetectedFormat det;
    const FormatCode code = DetectModuleFormat(*image, file, fileName, det, ctx.detect);
    text = code == FormatText;
    LoadedModule r;
    if (code == FormatText) {
        LoadResult t = loadText(file, ctx);
        if (!t.ok()) {
            if (t.message() == TextModuleErrorText(TextModuleNotFound))
                return explainNotText(file, fileName, t.status());
            return t;
        }
        r = std::move(*t);
    } else {
        r.format = code;
        auto m = NewModule(ctx.options.defaults);
        std::unique_ptr<TModule> second;
        image->forgetPastEnd(); // what detection probed is not the reader's
        if (Status read = LoadModuleImage(code, *image, *m, second, ctx); !read.ok())
            return read;
        // Data the reader took from past the end came as zeros, not from the file.
        r.cutShort = image->readPastEnd();
        if (r.cutShort)
            ctx.report.note(CutShortNote);
        r.module = std::move(m);
        r.saveAsText = code != FormatPT3;
        if (second) {
            r.second = std::move(second);
            r.secondFormat = code;
        } else if (det.secondCode != FormatText) {
            loadSecondImage(file, det, ctx, r);
        }
    }
    if (r.format != FormatText)
        flagGarbage(fileName, r, ctx.report);
    r.secondSaveAsText = !r.second || r.secondFormat == FormatText || FileExtension(fileName) != ".pt3";
    NormaliseModule(*r.module);
    if (r.second)
        NormaliseModule(*r.second);
    return r;
}

LoadResult LoadModuleBytes(std::span<const uint8_t> bytes, std::string_view fileName, LoadContext& ctx)
{
    bool text;
    return loadFile(ModuleFileBytes::fromBytes(bytes), fileName, ctx, text);
}

LoadResult LoadModuleFile(const std::string& path, LoadContext& ctx)
{
    // Text modules are read whole; binary formats need only the file's start and tail.
    const bool textName = formatByExtension(FileExtension(path)) == nullptr;
    Result<ModuleFileBytes> file = ReadModuleFileBytes(path, textName);
    if (!file.ok())
        return file.status();
    bool text;
    LoadResult r = loadFile(*file, path, ctx, text);
    if (!r.ok() && !textName && text && file->size > file->head.size()) {
        // A binary extension that fell back to the text reader: read it whole.
        Result<ModuleFileBytes> whole = ReadModuleFileBytes(path, true);
        // If this second read fails, the failure of the first attempt is what the caller gets.
        if (whole.ok())
            r = loadFile(*whole, path, ctx, text);
    }
    return r;
}

SaveFormat SaveFormatForPath(std::string_view fileName)
{
    return FileExtension(fileName) == ".pt3" ? SaveFormat::PT3 : SaveFormat::Text;
}

Result<std::vector<uint8_t>> BuildModuleFile(
    const TModule& module, const TModule* partner, SaveFormat format, const TextWriteSettings& text)
{
    if (format == SaveFormat::Text) {
        std::string t = TextModuleFileText(module, partner, text);
        return std::vector<uint8_t>(t.begin(), t.end());
    }
    // Both images are compiled before anything is written: a pair whose second
    // module does not fit leaves the file as it was.
    std::vector<uint8_t> first, second;
    // Without a partner `second` stays empty, and only the first compile can fail.
    if (!CompilePT3Module(first, module) || (partner && !CompilePT3Module(second, *partner)))
        return Status::Failure(PT3SizeLimitMessage);
    // The trailer holds each size in 16 bits: an image of the full 65536
    // bytes fits a file of its own but cannot be described in a pair.
    if (partner && (first.size() > PT3MaxPairImageSize || second.size() > PT3MaxPairImageSize))
        return Status::Failure(PT3SizeLimitMessage);
    return partner ? JoinTurboSoundFile(first, second) : std::move(first);
}

Status SaveModuleFile(const std::string& path, const TModule& module, const TModule* partner,
    SaveFormat format, const TextWriteSettings& text)
{
    const Result<std::vector<uint8_t>> bytes = BuildModuleFile(module, partner, format, text);
    if (!bytes.ok())
        return bytes.status();
    return WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace zk
