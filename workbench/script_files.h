// The script files the workbench opens and saves: UTF-8 text, read whole up
// to a size limit, written with CR LF line ends and without a byte-order mark
// so that every Windows editor shows them as lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace script_files {

// The largest script file that is opened.
inline constexpr std::size_t kSizeLimit = std::size_t{16} * 1024 * 1024;

// A script file's text from its bytes: UTF-8, a byte-order mark at the start
// dropped, lines ending in LF, CR LF or a lone CR all joined by CR LF.
// Nothing when the bytes are not UTF-8 text (a malformed sequence, or a NUL
// character, which no edit control can hold): `why` then says what and where.
std::optional<text::WideString> Decode(std::string_view bytes, std::string& why);

// The bytes of a script file for the text: UTF-8 without a byte-order mark,
// every line end (LF, CR LF or a lone CR) written as CR LF. (A text that
// begins with U+FEFF is written after a byte-order mark, so that Decode gives
// the character back instead of dropping it as the mark.)
std::string Encode(text::WideView content);

// Reads and decodes the file. An Exception saying "Cannot open "<name>": "
// and why when it cannot: it is not a regular file, is larger than
// kSizeLimit, cannot be read or is not UTF-8 text.
text::WideString Read(text::WideView fileName);

// Encodes the text and replaces the file with it through a new file in the
// same folder, so that a failure leaves the old file as it was. An Exception
// saying "Cannot save "<name>": " and why when it cannot.
void Write(text::WideView fileName, text::WideView content);

}  // namespace script_files
