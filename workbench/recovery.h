// A window's recovery copy: its script kept on disk while it holds unsaved
// changes, so that a window ended without closing (killed, a crash, a power
// cut) gives it back at the next start.
//
// Each window has its own slot in the program's state folder, numbered from
// 1: the copy "recovery-N.es" (the script in UTF-8, lines ending in CR LF),
// beside it the record "recovery-N.file" (what the script was edited from),
// and "recovery-N.lock", which the window holds locked for as long as it
// lives. A slot whose lock nobody holds belongs to a window that is gone: a
// start takes over the newest such copy, and leaves the others on disk for the
// starts after it. Lock files are never removed, so that two windows never
// lock two different files of one name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.h"
#include "platform/file_stamp.h"
#include "platform/text.h"
#include "workbench/script_files.h"

namespace recovery {

// Why a save over the script's file asks first, when it was given back with
// something not known or not kept: how the file stood on disk (a stamp that
// did not read), or the script's own bytes (a copy that was not UTF-8).
enum class Ask { No, Stamp, NotText };

// What the record keeps of the file the script was edited from.
struct Origin {
    // The file's full name; empty: the script has no file.
    text::WideString fileName;
    // How the file stood on disk when opened or last saved.
    std::optional<file_stamp::Stamp> stamp;
    script_files::Form form = script_files::NewFileForm();
    // Kept in the record, so that a copy given back twice still asks.
    Ask ask = Ask::No;
};

// The record of a copy of `copyBytes`: the copy's length and a hash of its
// bytes (so that a record is never taken for another copy's), the file's
// name escaped so that any name round-trips (a backslash, a line break, an
// unpaired surrogate), its stamp and its form.
//   zalbench recovery 2
//   copy <length> <hash, 16 hex digits>
//   file <name, UTF-8; \\, \n, \r, and \uXXXX for the other control
//        characters, U+FEFF and unpaired surrogates>
//   stamp <device> <identity> <size> <modified> <changed>
//   form <line end: 0 LF, 1 CR LF, 2 CR> <byte-order mark: 0 or 1>
//   ask stamp | ask text
//   end
std::string WriteRecord(const Origin& origin, std::string_view copyBytes);

// What a record says of the copy it is read beside.
struct ReadBack {
    // A stamp line that was there but did not read as written: no stamp, and
    // Ask::Stamp.
    Origin origin;
    // Why the file's name was left out ("" when it was not): the script then
    // comes back with no file.
    std::string nameLost;
};

// Reads a record (also one of the format before, whose first line is the
// file's name as it was), checking that it is the record of `copyBytes`.
ReadBack ReadRecord(std::string_view record, std::string_view copyBytes);

// A copy the start took over, and what goes into Log about it and about the
// copies it left.
struct Restored {
    text::WideString script;
    ReadBack record;
    // The copy was not valid UTF-8 text: why, and where its first bad byte
    // was. Its text has U+FFFD in place of what did not read.
    std::string notText;
    text::WideString copyName;
    // When the copy was written, in local time.
    text::WideString copiedAt;
    // Lines for Log: one for each further copy left on disk, and for a copy
    // that could not be read.
    std::vector<text::WideString> log;
};

class Copy {
public:
    // The copies of the program's state folder named `program`.
    explicit Copy(text::WideView program);
    ~Copy() = default;
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    // At start: takes over the newest copy whose window is gone (its lock
    // held by nobody), which then is this window's own; tells of the others
    // in the log lines, and leaves them on disk. A copy left by the version
    // before (one "recovery.es" for all windows) counts as one, and is moved
    // into this window's slot. Nothing is made or written when there is no
    // copy to take over.
    Restored TakeOver();

    // Writes the copy and its record into this window's slot (which is
    // found and locked the first time): the copy first, then the record.
    // Nothing is written when the copy already holds these bytes. An empty
    // text when the copy was written, else what went wrong.
    text::WideString Write(text::WideView script, const Origin& origin);
    // Removes this window's copy and record (not the others'); the slot
    // stays this window's.
    void Remove();
    // Removes the copy and lets the slot go, as a window that closes does.
    void Close();

    // The full name of this window's copy; empty while it has no slot.
    text::WideString Name() const;

private:
    text::WideString Path(int slot, text::WideView suffix) const;
    // The first slot nobody holds that has no copy, locked.
    bool TakeSlot(std::string& why);

    text::WideString program_;
    text::WideString folder_;
    int slot_ = 0;
    file_lock::Lock lock_;
    // What the copy on disk holds: its length and hash; none written yet.
    std::optional<std::pair<std::size_t, std::uint64_t>> written_;
    std::string writtenRecord_;
};

// The hash the record keeps of the copy's bytes (64-bit FNV-1a).
std::uint64_t Hash(std::string_view bytes);

}  // namespace recovery
