// What the console files of both platforms share: standard output written
// through the C runtime's stream, every failed write remembered.
#pragma once

#include <string>
#include <string_view>

namespace console::stream {

// The platform's line end, defined by the platform's console file.
extern const std::string_view kLineEnd;

// Flushes standard output; returns the reason of the first write that
// failed since the start, or an empty text.
std::string Close();

}  // namespace console::stream
