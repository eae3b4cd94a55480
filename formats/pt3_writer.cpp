// PT3 compiler.
#include "formats/pt3_writer.h"

namespace zk {

bool CompilePT3Module(std::vector<uint8_t>& image, const TModule&)
{
    image.clear();
    return false;
}

std::vector<uint8_t> JoinTurboSoundFile(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second)
{
    std::vector<uint8_t> out(first);
    out.insert(out.end(), second.begin(), second.end());
    const char tag[] = "PT3!";
    auto put = [&](const char* t, size_t size) {
        out.insert(out.end(), t, t + 4);
        out.push_back(static_cast<uint8_t>(size));
        out.push_back(static_cast<uint8_t>(size >> 8));
    };
    put(tag, first.size());
    put(tag, second.size());
    out.insert(out.end(), { '0', '2', 'T', 'S' });
    return out;
}

} // namespace zk
