// The script files the workbench opens and saves: UTF-8 text, read whole up
// to a size limit, and written back in the form they came in (their line
// ends, their byte-order mark), so that a file opened and saved unchanged
// stays byte for byte the same.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace script_files {

// The largest script file that is opened, and saved.
inline constexpr std::size_t kSizeLimit = std::size_t{16} * 1024 * 1024;

enum class LineEnd { Lf, CrLf, Cr };

// How a script file writes its text.
struct Form {
    LineEnd lineEnd = LineEnd::Lf;
    bool byteOrderMark = false;
    // On reading: the file had other line ends besides the first one's.
    bool mixed = false;

    friend bool operator==(const Form&, const Form&) = default;
};

// The form of a new file: the platform's own line end, no byte-order mark.
Form NewFileForm();

// "LF", "CR LF" or "CR".
const char* Name(LineEnd lineEnd);

// A script file's text and the form it had.
struct Script {
    text::WideString text;
    Form form;
};

// A script file's text from its bytes: UTF-8, a byte-order mark at the start
// dropped, lines ending in LF, CR LF or a lone CR all joined by CR LF. The
// form is the first line end's (a file with none takes the new file's) and
// whether there was a mark. Nothing when the bytes are not UTF-8 text (a
// malformed sequence, or a NUL character, which no edit control can hold):
// `why` then says what and where.
std::optional<Script> Decode(std::string_view bytes, std::string& why);

// The bytes of a script file for the text: UTF-8, with a byte-order mark if
// the form has one, every line end (LF, CR LF or a lone CR) written as the
// form's. (A text that begins with U+FEFF is written after a byte-order mark
// in any form, so that Decode gives the character back instead of dropping
// it as the mark.)
std::string Encode(text::WideView content, const Form& form);

// Reads and decodes the file. An Exception saying "Cannot open "<name>": "
// and why when it cannot: it is not a regular file, is larger than
// kSizeLimit, cannot be read or is not UTF-8 text.
Script Read(text::WideView fileName);

// Encodes the text in the form and replaces the file with it through a new
// file in the same folder, so that a failure leaves the old file as it was.
// An Exception saying "Cannot save "<name>": " and why when it cannot,
// among them a text that would be larger than kSizeLimit, which could not be
// opened again.
void Write(text::WideView fileName, text::WideView content, const Form& form);

}  // namespace script_files
