// Fuzz target of the text module reader. A file that reads must write a text
// that reads again, and after one round the text must be stable: a second
// write of what was read back gives the same bytes.
#include <cstdlib>
#include <string>

#include "formats/text_module.h"
#include "fuzz/importer_fuzz.h"

static std::vector<std::vector<uint8_t>> seeds()
{
    const std::string text
        = "[Module]\r\nNoteTable=1\r\nNoise=DEC\r\nPlayOrder=0,L1\r\nColors=1,2\r\n"
          "[Ornament1]\r\n0,L12,-12\r\n[Sample1]\r\nTNE +1FF^ -12^ 3- L\r\n.N. -001_\r\n"
          "[Pattern0]\r\nC-4|31|A-4 1F3D 3110|R-- G... ....|--- .... B.05\r\n"
          "....|..|--- .... ....|--- .... ....|--- .... ....\r\n"
          "[Module]\r\nTitle=Second\r\n[Pattern1]\r\n.1A0|1F|--- .... ....|--- .... ....|--- .... ....\r\n";
    return { std::vector<uint8_t>(text.begin(), text.end()) };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeeds("text", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zk;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TextModuleResult r = ReadTextModule(bytes);
    if (!r.ok())
        return 0;
    for (bool decimal : { false, true }) {
        TextWriteSettings s;
        s.notation.DecBaseNoise = decimal;
        s.notation.EnvelopeAsNote = !decimal;
        const std::string once = TextModuleFileText(*r.Module, r.Second.get(), s);
        TextModuleResult back = ReadTextModule(once);
        if (!back.ok() || (r.Second != nullptr) != (back.Second != nullptr))
            std::abort();
        const std::string twice = TextModuleFileText(*back.Module, back.Second.get(), s);
        TextModuleResult again = ReadTextModule(twice);
        if (!again.ok() || TextModuleFileText(*again.Module, again.Second.get(), s) != twice)
            std::abort();
    }
    return 0;
}
