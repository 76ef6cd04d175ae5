// Text as the engine takes and gives it: UTF-8, in which QuickJS writes an
// unpaired surrogate of a string as its own three-byte sequence (as CESU-8
// would; strict UTF-8 has none) and U+0000 as a zero byte. Neither iconv nor
// std reads that, so the two directions are written out here; they keep
// string lengths and charCodeAt in scripts the same as in any other
// ECMAScript engine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace zalref {

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD and is counted in
// *unpaired when that is given.
std::string ToEngine(text::WideView text, std::size_t* unpaired = nullptr);

// The engine's encoding (or plain UTF-8) to UTF-16. A surrogate pair encoded
// as two three-byte sequences and a four-byte sequence both become the pair;
// U+0000, an unpaired surrogate and malformed bytes become U+FFFD, so the
// result can be handed out as NUL-terminated text.
text::WideString FromEngine(std::string_view text);

// How AppendEscaped writes a text.
enum class Escape {
    Quoted,          // in double quotes, with \" \\ \t \r \n for those five
    Bare,            // as Quoted, without the quotes (a name)
    LineBreaksOnly,  // only what would break or hide a line (a literal already escaped)
};

// Appends `text` (in the engine's encoding) to `out` with every character
// that would break or hide a line escaped as \uXXXX (C0 and C1 controls,
// DEL, U+0000, U+2028, U+2029, unpaired surrogates); other characters pass as
// they are. Stops once `out` has grown by more than `room` bytes (the text is
// then cut, without its closing quote).
void AppendEscaped(std::string& out, std::string_view text, Escape how,
                   std::size_t room = std::string::npos);

// The length of the longest prefix of `text` that ends on a character
// boundary and has at most `bytes` bytes.
std::size_t CharBoundary(std::string_view text, std::size_t bytes);

}  // namespace zalref
