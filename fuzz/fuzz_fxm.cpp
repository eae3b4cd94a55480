// Fuzz target of the FXM importer: the input is the music loaded at 0, its
// three channel addresses first (as a ".fxm" file's body at load address 0).
#include "fuzz/importer_fuzz.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

static std::vector<std::vector<uint8_t>> seeds()
{
    // A: noise, programs, mixer, a loop of two notes, a call, legato, a
    // pushed transposition, a release, jump back. B and C: short loops.
    ImageBuilder b;
    b.u16(6).u16(44).u16(52);
    b.bytes({ 0x84, 0x00, 0x87, 56, 0, 0x86, 63, 0, 0x85, 0x08, 0x82, 0x02, 0x25, 0x04, 0x83, 0x81, 37, 0 });
    b.bytes(
        { 0x8A, 0x25, 0x02, 0x25, 0x02, 0x8B, 0x8F, 0x8E, 0x0C, 0x25, 0x02, 0x90, 0x00, 0x06, 0x80, 6, 0 });
    b.bytes({ 0x84, 0x05, 0x8D, 0x03, 0x30, 0x04, 0x89 }); // 37
    b.bytes({ 0x87, 56, 0, 0x18, 0x04, 0x80, 47, 0 }); // 44
    b.bytes({ 0x00, 0x18, 0x80, 52, 0 }); // 52
    b.at(56).bytes({ 0x0F, 0x02, 0x3C, 0x80, 58, 0 }); // amplitudes
    b.at(63).bytes({ 0x82, 0x00, 0x0C, 0xF4, 0x84, 0x83, 0x01, 0x80, 64, 0 }); // tone
    return { b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeeds("fxm", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runImporter(data, size, zk::ImportFXM);
    return 0;
}
