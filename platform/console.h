// The console services of the runner: its standard output, which remembers
// whether every write succeeded, and the pause before the exit.
#pragma once

#include <string>
#include <string_view>

namespace console {

// Prepares the standard streams for the run; call once, first thing.
// POSIX: a standard descriptor that is closed is held by a read-only
// /dev/null, so that no file the program or the library opens takes its
// place (writes to it still fail, reads find the end). Windows: standard
// output is put in binary mode (line ends are written by Write, below), and a
// console whose output code page is not the ANSI code page is switched to it
// until Finish, or until the program is ended from the console.
void Start();

// Writes the program's own text: each "\n" becomes the platform's line end
// (CR LF on Windows).
void Write(std::string_view text);

// Writes the bytes as they are.
void WriteBytes(std::string_view bytes);

// Hands everything written so far to the system, so that what others write
// to the same output comes after it.
void Flush();

// Prompts "Press any key to continue . . . " and waits for one key, then ends
// the line (on Windows, the system command interpreter's "pause" does all
// that). Standard output is flushed before the wait. It never waits when
// standard input is at its end or closed. On a terminal the key is read
// without echo and the terminal settings are restored afterwards, also when
// the program is interrupted, terminated or hung up during the wait (it then
// ends by the same signal).
void Pause();

// Flushes standard output and undoes what Start changed. Returns why a write
// to standard output failed (the first failure), or an empty text if every
// write succeeded.
std::string Finish();

}  // namespace console
