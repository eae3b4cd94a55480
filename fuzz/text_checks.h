// The text round trip shared by the text fuzz targets.
#pragma once

#include <cstdlib>

#include "formats/text_module.h"

namespace zk::fuzz {

// Write, read, write again: the text must survive and then stay the same.
inline void checkStableText(const uint8_t* data, size_t size)
{
    using namespace zk;
    TextModuleResult r = ReadTextModule(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r.ok())
        return;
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
}

} // namespace zk::fuzz
