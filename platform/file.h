// Writing a whole text to a named file, one implementation per platform
// (POSIX open and write, Win32 CreateFileW and WriteFile), so that the
// programs need no stream library for it.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace file {

enum class Mode {
    Append,   // write at the end, creating the file when it does not exist
    Replace,  // create the file, or empty it first
};

enum class Outcome {
    Written,
    CannotOpen,   // the file could not be opened or created
    CannotWrite,  // it was opened, but not every byte reached it
};

// Writes the bytes to the file of that name (relative names are taken from
// the current folder).
Outcome Write(text::WideView name, std::string_view bytes, Mode mode);

// Saves the file whole, safely: the bytes go to a new file in the same
// folder (named ".zal" and eight letters, whatever the length of the file's
// own name), are flushed to the disk, and only then take the old file's
// place in one step, so that a failure at any point leaves the old file as it
// was and no new file behind. The new file keeps what the system knows of the
// old one: owner and group, mode, extended attributes and access control
// list (on Windows, access rights and attributes). A file the new one cannot
// stand in for, because it has other hard links or an owner, attribute or
// access list that cannot be carried over, is written in place instead, once
// the new text is safe on the disk in the new file: every link sees the new
// text, but a crash in mid-write leaves the file part old, part new (the new
// file then keeps the whole text and `why` names it). A name that is a link
// stands for the file it leads to (a link to nothing yet makes that file); a
// file the user may not write (read-only) is not replaced. Names of any
// length the system takes are taken. False when it cannot: `why` then says so
// in a few words ("Permission denied", "not a regular file").
bool ReplaceSafely(text::WideView name, std::string_view bytes, std::string& why);

// The line end of the platform's own text files: CR LF on Windows, LF
// elsewhere.
std::string_view NativeLineEnd();

}  // namespace file
