# Turns the assembled player into a C++ source: the image bytes and the
# offsets of its variables and clock word, read from the symbol table.
# Inputs: BIN, OBJ, NM, OUT.
file(READ ${BIN} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")

execute_process(COMMAND ${NM} ${OBJ} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
foreach(name vars vars_end clock module)
    if(NOT symbols MATCHES "([0-9a-f]+) [a-zA-Z] ${name}\n")
        message(FATAL_ERROR "symbol ${name} missing from the ST player")
    endif()
    math(EXPR offset_${name} "0x${CMAKE_MATCH_1}")
endforeach()
if(NOT offset_module EQUAL size)
    message(FATAL_ERROR "the ST player's image does not end at its module label")
endif()

file(WRITE ${OUT}.tmp "// Generated from players/st/sndh_player.s; do not edit.
#include \"players/st/sndh_player_image.h\"

namespace zk {

namespace {
const uint8_t image[${size}] = {
    ${bytes}
};
} // namespace

std::span<const uint8_t> SndhPlayerImage()
{
    return image;
}

const SndhPlayerLayout SndhPlayerImageLayout { ${offset_vars}, ${offset_vars_end}, ${offset_clock} };

} // namespace zk
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
