// What a file on disk is at a moment: its identity, size and modification
// time, so that the workbench can tell whether another program changed or
// replaced a file since it read or wrote it. One implementation per platform
// (POSIX stat, Win32 GetFileInformationByHandle).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/text.h"

namespace file_stamp {

struct Stamp {
    std::uint64_t device = 0;    // the volume the file is on
    std::uint64_t identity = 0;  // the file on that volume (inode, file index)
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the platform's own ticks
    std::int64_t changed = 0;   // status change (POSIX); 0 where there is none

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// The stamp of the file `name` now; nothing when there is no such file or it
// cannot be examined.
std::optional<Stamp> Of(text::WideView name);

// The stamp's modification time in local time, "2026-12-14 17:43:28".
text::WideString LocalTime(const Stamp& stamp);

// Removes the file; true when it is gone afterwards (also when it never was).
bool Remove(text::WideView name);

}  // namespace file_stamp
