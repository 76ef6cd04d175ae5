// Script files as the workbench opens and saves them (workbench/script_files).
//
// The input is taken twice: as the bytes of a file that is opened (Decode),
// and as a UTF-16 text that is saved in each form and opened again (Encode,
// then Decode).
//
// Opening: the bytes are accepted exactly when they are UTF-8 text without a
// NUL (after a byte-order mark, which is dropped); a refusal names the first
// offending byte and its offset within the file; an accepted text has its
// lines exactly where the bytes have line ends (LF, CR LF, a lone CR), each
// as CR LF, and the characters between them as the bytes spell them. The
// form is the first line end's and whether there was a mark; a file with
// more than one kind of line end is said to be mixed.
// Saving in the form it was opened with gives the file's bytes back, when it
// was not mixed; a mixed one gets the first line end's style throughout.
// Saving any text in any form writes UTF-8 with that form's line ends, which
// opens as the same text (an unpaired surrogate, which UTF-8 cannot hold,
// comes back as U+FFFD); a text with U+0000 is refused on opening.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "workbench/script_files.h"

namespace {

using text::WideString;
using text::WideView;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Every line end (CR LF, a lone CR, a lone LF) written as `end`.
template <typename String>
String WithEnds(const String& in, std::string_view end) {
    String out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' || in[i] == '\n') {
            if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
            for (const char c : end) out.push_back(static_cast<typename String::value_type>(c));
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

template <typename String>
String CrLfEnds(const String& in) {
    return WithEnds(in, "\r\n");
}

std::string_view EndOf(script_files::LineEnd end) {
    switch (end) {
        case script_files::LineEnd::CrLf:
            return "\r\n";
        case script_files::LineEnd::Cr:
            return "\r";
        case script_files::LineEnd::Lf:
            break;
    }
    return "\n";
}

// The line ends of the bytes, in order, each as "\r\n", "\r" or "\n".
std::vector<std::string_view> LineEndsOf(std::string_view bytes) {
    std::vector<std::string_view> ends;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ends.push_back("\r\n");
            ++i;
        } else if (bytes[i] == '\r') {
            ends.push_back("\r");
        } else if (bytes[i] == '\n') {
            ends.push_back("\n");
        }
    }
    return ends;
}

// The number in "... at offset N..." of a refusal.
std::size_t OffsetIn(const std::string& why) {
    const std::size_t at = why.find("at offset ");
    FUZZ_CHECK(at != std::string::npos);
    return std::stoul(why.substr(at + 10));
}

void Open(std::string_view bytes) {
    const std::size_t bom = bytes.starts_with(kBom) ? kBom.size() : 0;
    const std::string_view body = bytes.substr(bom);
    const std::size_t valid = fuzz::Utf8ValidPrefix(body);
    const std::size_t nul = body.substr(0, valid).find('\0');
    const std::size_t bad = nul != std::string_view::npos ? nul : valid;

    std::string why;
    const std::optional<script_files::Script> script = script_files::Decode(bytes, why);
    if (bad == body.size()) {
        FUZZ_CHECK(script.has_value());
        // The text is the bytes decoded, line ends as CR LF.
        FUZZ_CHECK(script->text == fuzz::LooseText(CrLfEnds(std::string(body))));
        // The form: the mark, the first line end, and whether others differ.
        const script_files::Form& form = script->form;
        FUZZ_CHECK(form.byteOrderMark == (bom != 0));
        const std::vector<std::string_view> ends = LineEndsOf(body);
        if (!ends.empty()) FUZZ_CHECK(EndOf(form.lineEnd) == ends.front());
        bool mixed = false;
        for (const std::string_view end : ends) mixed = mixed || end != ends.front();
        FUZZ_CHECK(form.mixed == mixed);
        // Saving it in its form writes the file back: byte for byte when it
        // was not mixed, with the first line end's style throughout when it
        // was.
        const std::string saved = script_files::Encode(script->text, form);
        if (!mixed) {
            FUZZ_CHECK(saved == bytes);
        } else {
            FUZZ_CHECK(saved == std::string(bytes.substr(0, bom)) +
                                    WithEnds(std::string(body), EndOf(form.lineEnd)));
        }
        return;
    }
    FUZZ_CHECK(!script.has_value());
    FUZZ_CHECK(OffsetIn(why) == bom + bad);
    if (bad == nul) {
        FUZZ_CHECK(why.starts_with("not a text file (a NUL byte at offset "));
    } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(body[bad]);
        const std::string named =
            std::string("not UTF-8 text (byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
        FUZZ_CHECK(why.starts_with(named + " at offset "));
    }
}

void SaveAndOpen(WideView content, const script_files::Form& form) {
    const std::string bytes = script_files::Encode(content, form);
    FUZZ_CHECK(fuzz::Utf8ValidPrefix(bytes) == bytes.size());
    // A byte-order mark when the form has one, or when the text begins with
    // U+FEFF itself (which opening would otherwise take for the mark).
    const bool feff = !content.empty() && content[0] == 0xFEFF;
    FUZZ_CHECK(bytes.starts_with(kBom) == (form.byteOrderMark || feff));
    FUZZ_CHECK(WithEnds(bytes, EndOf(form.lineEnd)) == bytes);
    std::string why;
    const std::optional<script_files::Script> again = script_files::Decode(bytes, why);
    const std::size_t nul = content.find(u'\0');
    if (nul != WideView::npos) {
        FUZZ_CHECK(!again.has_value());
        FUZZ_CHECK(why.starts_with("not a text file"));
        return;
    }
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->text == CrLfEnds(fuzz::ReplaceUnpaired(content, 0xFFFD)));
    FUZZ_CHECK(!again->form.mixed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Open(std::string_view(reinterpret_cast<const char*>(data), size));
    const WideString content = fuzz::WideFromBytes(data, size);
    using script_files::LineEnd;
    for (const LineEnd end : {LineEnd::Lf, LineEnd::CrLf, LineEnd::Cr}) {
        for (const bool mark : {false, true}) {
            SaveAndOpen(content, {.lineEnd = end, .byteOrderMark = mark});
        }
    }
    return 0;
}
