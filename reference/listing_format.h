// The listings' and the log's format, apart from any engine: the order of
// names, the cut of a long value, a function's parameters read from its
// source text, the keys of an object literal, and line breaks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zalref {

// A value in a listing is cut to this many characters ("..." marks the cut),
// and objects nested deeper than kListingDepth show by their kind.
inline constexpr std::size_t kShortText = 200;
inline constexpr int kListingDepth = 10;

// A value's text grows to this many bytes at most before it is cut: enough
// for kShortText characters and more, so that the cut is seen.
inline constexpr std::size_t kValueRoom = 4 * (kShortText + 1);

// The listings' order: by character code, except that a run of digits counts
// as the number it writes (v2 before v10; at equal numbers the shorter run of
// digits, that is fewer leading zeros, first).
bool NaturalLess(std::string_view a, std::string_view b) noexcept;

// Cuts `text` from `start` on to kShortText characters (UTF-8), "..." marking
// the cut.
void Shorten(std::string& text, std::size_t start);

// What a function's source text says of it: a class, or a function with its
// parameter list as written (whitespace runs as one space), empty for one of
// the engine's own ("function f() { [native code] }").
struct Signature {
    bool isClass = false;
    std::string params;
};
Signature ReadSignature(std::string_view source);

// A name that an object literal writes bare: an identifier or an index
// (ASCII only, whatever the locale); any other is quoted.
bool IsPlainKey(std::string_view name) noexcept;

// Line breaks (CR LF, LF or a lone CR) as CR LF.
std::string WithCrLf(std::string_view text);

// Splits at CR LF, LF or CR; empty pieces are dropped.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace zalref
