// zelvik-orgen: the ornament generator the "OrGen" button starts. It writes an
// arpeggio ornament in the tracker's ornament text format to the file named
// by its first argument, and ends. The steps are the further arguments
// (semitone offsets, -96..96); without them a major chord, 0 4 7, looping
// from its start. A step written "L7" marks the loop.
//
//   zelvik-orgen FILE [STEP...]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/file_io.h"
#include "formats/text_module.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: zelvik-orgen FILE [STEP...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    zk::TOrnament o;
    o.Length = 0;
    for (int i = 2; i < argc && o.Length < zk::MaxOrnamentLength; ++i) {
        std::string a = argv[i];
        if (!a.empty() && (a[0] == 'L' || a[0] == 'l')) {
            o.Loop = o.Length;
            a.erase(0, 1);
        }
        char* end = nullptr;
        const long v = std::strtol(a.c_str(), &end, 10);
        if (a.empty() || *end != '\0' || v < -96 || v > 96)
            return usage();
        o.Steps[static_cast<size_t>(o.Length++)] = static_cast<int8_t>(v);
    }
    if (o.Length == 0) {
        const int chord[] = { 0, 4, 7 };
        for (int v : chord)
            o.Steps[static_cast<size_t>(o.Length++)] = static_cast<int8_t>(v);
        o.Loop = 0;
    }
    const zk::Status written = zk::WriteFileAtomically(argv[1], zk::OrnamentFileText(&o));
    if (!written.ok()) {
        std::fprintf(stderr, "zelvik-orgen: %s\n", written.message().c_str());
        return 1;
    }
    return 0;
}
