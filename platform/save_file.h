// Saving a file whole, safely: the new content goes to a new file in the same
// folder, is flushed to the disk, and only then takes the old file's place in
// one step. A failure at any point leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace save_file {

// Creates or replaces the file `name` (relative to the current folder, or
// absolute) with `bytes`. A name that is a link stands for the file it leads
// to; a file the user may not write (read-only) is not replaced. False when
// it cannot: `why` then says so in a few words ("Permission denied", "not a
// regular file"), and no file changed.
bool Replace(text::WideView name, std::string_view bytes, std::string& why);

}  // namespace save_file
