/*
 * Converts script files between their bytes on disk and the CR LF text the editor holds, and reads
 * and writes them. Read fetches the bytes and passes them to Decode, which checks each UTF-8
 * sequence and records the line end and byte-order mark in a Form. Write takes such a Form back,
 * has Encode rebuild the bytes from it, and only then replaces the file. Decode reports failure
 * through its return value and `why`; Read and Write turn that text into an Exception.
 */
#include "workbench/script_files.h"

#include <cstdint>
#include <string>
#include <utility>

#include "base/utf16.h"
#include "platform/file.h"
#include "platform/script_file.h"
#include "workbench/exception.h"

namespace script_files {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes` and
// its code point; 0 when it is malformed (an overlong form, a surrogate, a
// code point past U+10FFFF, a stray or missing continuation byte).
size_t Sequence(std::string_view bytes, char32_t& code) {
    // `bytes` must not be empty, since the lead byte is read unchecked; Decode's loop condition
    // ensures it.
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = 0;
    // Narrowing the second byte's range is enough to reject bad code points without checking the
    // finished value: E0 and F0 raise `low` against overlong forms, ED lowers `high` to keep out
    // surrogates, F4 to stop at U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = at(i);
        if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}

// "0x" and two upper-case hex digits.
std::string Hex(unsigned char byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return {'0', 'x', kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

text::WideString Failed(const char* what, text::WideView fileName, const std::string& why) {
    text::WideString message = text::FromUtf8(what);
    message.append(ZAL_WIDE(" \"")).append(fileName).append(ZAL_WIDE("\": "));
    message.append(text::FromUtf8(why));
    return message;
}

}  // namespace

Form NewFileForm() {
    const std::string_view native = file::NativeLineEnd();
    return {.lineEnd = native == "\r\n" ? LineEnd::CrLf
                       : native == "\r" ? LineEnd::Cr
                                        : LineEnd::Lf};
}

const char* Name(LineEnd lineEnd) {
    switch (lineEnd) {
        case LineEnd::Lf:
            return "LF";
        case LineEnd::CrLf:
            return "CR LF";
        case LineEnd::Cr:
            return "CR";
    }
    return "LF";
}

std::optional<Script> Decode(std::string_view bytes, std::string& why) {
    Script script;
    script.form = NewFileForm();
    size_t offset = 0;
    // Only one mark is skipped; a second one directly after it stays in the text as U+FEFF.
    // Offsets in the messages below still count from the file's first byte.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        offset = 3;
        script.form.byteOrderMark = true;
    }
    bool first = true;
    // The first line end replaces the new file's default, and later ones are compared with it:
    // "a\r\nb\n" gives CrLf with `mixed` set.
    const auto lineEnd = [&](LineEnd found) {
        if (first) {
            script.form.lineEnd = found;
            first = false;
        } else if (found != script.form.lineEnd) {
            script.form.mixed = true;
        }
        script.text.append(ZAL_WIDE("\r\n"));
    };
    text::WideString& content = script.text;
    // The extra 1/32 leaves room for lone LFs or CRs growing to two characters; a text with more
    // of them just reallocates.
    content.reserve(bytes.size() - offset + bytes.size() / 32);
    while (offset < bytes.size()) {
        char32_t code = 0;
        const size_t length = Sequence(bytes.substr(offset), code);
        if (length == 0) {
            why = "not UTF-8 text (byte " + Hex(static_cast<unsigned char>(bytes[offset])) +
                  " at offset " + std::to_string(offset) + ")";
            return std::nullopt;
        }
        if (code == 0) {
            why = "not a text file (a NUL byte at offset " + std::to_string(offset) + ")";
            return std::nullopt;
        }
        offset += length;
        if (code == U'\r') {
            // The LF is consumed with its CR, so the pair counts as one line end; "\r\r\n" is a Cr
            // followed by a CrLf.
            if (offset < bytes.size() && bytes[offset] == '\n') {
                ++offset;
                lineEnd(LineEnd::CrLf);
            } else {
                lineEnd(LineEnd::Cr);
            }
        } else if (code == U'\n') {
            lineEnd(LineEnd::Lf);
        } else {
            utf16::Append(content, code);
        }
    }
    return script;
}

std::string Encode(text::WideView content, const Form& form) {
    // `form.mixed` plays no part here: a file with mixed line ends is written with the form's one
    // throughout.
    const text::WideView end = form.lineEnd == LineEnd::CrLf ? ZAL_WIDE("\r\n")
                               : form.lineEnd == LineEnd::Cr ? ZAL_WIDE("\r")
                                                             : ZAL_WIDE("\n");
    text::WideString lines;
    lines.reserve(content.size() + content.size() / 32);
    for (size_t i = 0; i < content.size(); ++i) {
        const WideChar c = content[i];
        if (c == u'\r') {
            if (i + 1 < content.size() && content[i + 1] == u'\n') ++i;
            lines.append(end);
        } else if (c == u'\n') {
            lines.append(end);
        } else {
            lines.push_back(c);
        }
    }
    // A text that itself begins with U+FEFF gets a byte-order mark before
    // it whatever the form: opening drops a mark at the start, and the
    // character stays.
    const bool mark = form.byteOrderMark || (!lines.empty() && lines.front() == 0xFEFF);
    std::string bytes = mark ? "\xEF\xBB\xBF" : "";
    bytes += text::ToUtf8(lines);
    return bytes;
}

Script Read(text::WideView fileName) {
    std::string bytes, why;
    if (!script_file::Read(fileName, kSizeLimit, bytes, why)) {
        throw Exception(Failed("Cannot open", fileName, why));
    }
    std::optional<Script> script = Decode(bytes, why);
    if (!script) throw Exception(Failed("Cannot open", fileName, why));
    return std::move(*script);
}

void Write(text::WideView fileName, text::WideView content, const Form& form) {
    const std::string bytes = Encode(content, form);
    std::string why;
    // The limit applies to the encoded bytes, mark and line ends included, and is checked before
    // the old file is touched.
    if (bytes.size() > kSizeLimit) {
        why = "larger than " + std::to_string(kSizeLimit) + " bytes, the most that can be opened";
        throw Exception(Failed("Cannot save", fileName, why));
    }
    if (!file::ReplaceSafely(fileName, bytes, why)) {
        throw Exception(Failed("Cannot save", fileName, why));
    }
}

}  // namespace script_files
