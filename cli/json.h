// Writing JSON text: strings escaped so that any bytes make valid JSON.
#pragma once

#include <string>
#include <string_view>

namespace zk::cli {

// `text` as a JSON string with its quotes: UTF-8 kept, each byte that is not
// part of valid UTF-8 becomes U+FFFD, control characters and the quote and
// backslash are escaped.
std::string jsonString(std::string_view text);

} // namespace zk::cli
