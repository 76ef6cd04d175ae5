// What an uncaught exception says: its text (the run's result) and the lines
// of its trace, as the log shows them.
#pragma once

#include <quickjs.h>

#include <cstddef>
#include <string>

namespace zalref {

// A trace is cut after this many frames, with a line saying how many more
// there were.
inline constexpr std::size_t kTraceFrames = 50;

struct Uncaught {
    std::string text;   // "TypeError: ...", a literal, or a string form
    std::string trace;  // "\r\n\tat f ([text]:1:16)" per frame, or ""
};

// An exception the script threw. An Error's text is its string form (which
// may run its toString) and its trace the engine's; another object's text is
// its literal, anything else's its string form. A syntax error (`compiling`)
// names the chunk and line: "SyntaxError: [text]:1: <message>". A text that
// cannot be had is "(an exception whose text cannot be shown)".
Uncaught Describe(JSContext* ctx, JSValueConst thrown, bool compiling);

// The trace of an Error, without running code ("" when it has none).
std::string TraceOf(JSContext* ctx, JSValueConst error);

// The engine's trace ("    at f (file:1:2)\n" per frame) as the log writes
// it: "\r\n\tat f (file:1:2)" per frame, cut after kTraceFrames.
std::string LogTrace(std::string_view stack);

}  // namespace zalref
