// Reading a script file whole, safely: only a regular file is read (a pipe,
// a device or a folder is refused at once, never waited on), and only up to
// a size limit given by the caller.
#pragma once

#include <cstddef>
#include <string>

#include "platform/text.h"

namespace script_file {

// Reads the file `name` (relative to the current folder, or absolute) into
// `content`. False when it cannot: `why` then says so in a few words ("No
// such file or directory", "not a regular file", "larger than 268435456
// bytes"), and `content` is to be ignored.
bool Read(text::WideView name, std::size_t limit, std::string& content, std::string& why);

}  // namespace script_file
