// What zalrun prints for examples/script.es with the project's ZAL.dll, up
// to the pause, with the line ends zalrun itself writes as line feeds (the
// interpreter's own lines end in CR LF).
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The version line of the project's ZAL.dll: its own version and QuickJS's.
#define ZAL_REFERENCE_VERSION_TEXT "ZAL reference interpreter 2.0.0, QuickJS 2025-04-26"

inline constexpr std::string_view kExampleOutput =
    "\n"
    "[Interpreter version: " ZAL_REFERENCE_VERSION_TEXT
    "]\n"
    "\n"
    "Translating\n"
    "\n"
    "\n"
    "\n"
    "***END***\n"
    "Result: found 10 primes\n"
    "+++Log+++\n"
    "Primes below 30: 2 3 5 7 11 13 17 19 23 29\r\n"
    "found 10 primes, the largest is 29\n"
    "+++Variable stack+++\n"
    "found = 10\r\n"
    "primes = Array(10)\r\n"
    "range = Object\r\n"
    "title = \"Primes below 30\"\n"
    "+++Object stack+++\n"
    "primes = [2, 3, 5, 7, 11, 13, 17, 19, 23, 29]\r\n"
    "range = {from: 2, to: 30}\n"
    "+++Parameter stack+++\n"
    "\n"
    "+++Function stack+++\n"
    "collect(from, to)\r\n"
    "isPrime(n)\n";

// The text with each line feed as CR LF, the CR LF already there kept: what
// zalrun.exe prints, where zalrun's own line feeds come out as CR LF.
inline std::string WithCrLf(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// Whether the text starts with the command interpreter's pause prompt:
// Windows' own, or Wine's.
inline bool StartsWithPausePrompt(std::string_view text) {
    return text.starts_with("Press any key to continue . . . ") ||
           text.starts_with("Press any key to continue... ");
}

}  // namespace testing_support
