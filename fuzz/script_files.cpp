// Script files as the workbench opens and saves them (workbench/script_files).
//
// The input is taken twice: as the bytes of a file that is opened (Decode),
// and as a UTF-16 text that is saved and opened again (Encode, then Decode).
//
// Opening: the bytes are accepted exactly when they are UTF-8 text without a
// NUL (after a byte-order mark, which is dropped); a refusal names the first
// offending byte and its offset within the file; an accepted text has its
// lines exactly where the bytes have line ends (LF, CR LF, a lone CR), each
// as CR LF, and the characters between them as the bytes spell them.
// Saving: UTF-8 with CR LF line ends, which opens as the same text (an
// unpaired surrogate, which UTF-8 cannot hold, comes back as U+FFFD); a text
// with U+0000 is refused on opening, at the NUL's offset.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "workbench/script_files.h"

namespace {

using text::WideString;
using text::WideView;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Every line end (CR LF, a lone CR, a lone LF) written as CR LF.
template <typename String>
String CrLfEnds(const String& in) {
    String out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
            out.push_back('\r');
            out.push_back('\n');
        } else if (in[i] == '\n') {
            out.push_back('\r');
            out.push_back('\n');
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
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
    const std::optional<WideString> content = script_files::Decode(bytes, why);
    if (bad == body.size()) {
        FUZZ_CHECK(content.has_value());
        // The text is the bytes decoded, line ends as CR LF.
        FUZZ_CHECK(*content == fuzz::LooseText(CrLfEnds(std::string(body))));
        // Saving it writes those bytes back, line ends as CR LF (after a
        // byte-order mark when the text begins with U+FEFF).
        const std::string_view mark = content->starts_with(0xFEFF) ? kBom : "";
        FUZZ_CHECK(script_files::Encode(*content) ==
                   std::string(mark) + CrLfEnds(std::string(body)));
        return;
    }
    FUZZ_CHECK(!content.has_value());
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

void SaveAndOpen(WideView content) {
    const std::string bytes = script_files::Encode(content);
    FUZZ_CHECK(fuzz::Utf8ValidPrefix(bytes) == bytes.size());
    // No byte-order mark, unless the text begins with U+FEFF itself.
    FUZZ_CHECK(!bytes.starts_with(kBom) || (!content.empty() && content[0] == 0xFEFF));
    FUZZ_CHECK(CrLfEnds(bytes) == bytes);
    std::string why;
    const std::optional<WideString> again = script_files::Decode(bytes, why);
    const std::size_t nul = content.find(u'\0');
    if (nul != WideView::npos) {
        FUZZ_CHECK(!again.has_value());
        FUZZ_CHECK(why.starts_with("not a text file"));
        return;
    }
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == CrLfEnds(fuzz::ReplaceUnpaired(content, 0xFFFD)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Open(std::string_view(reinterpret_cast<const char*>(data), size));
    SaveAndOpen(fuzz::WideFromBytes(data, size));
    return 0;
}
