// The platform's text conversions (platform/text_iconv.cpp): UTF-16 to the
// user's character set (ToLocale, whole and in pieces), and between UTF-16
// and UTF-8. The locale comes from the environment (LC_ALL), as zalrun takes
// it; fuzz.sh and the tests run the target in UTF-8, CP1252 and KOI8-R.
//
// Properties of ToLocale: one terminating zero byte; in UTF-8, exactly the
// UTF-8 of the text with each unpaired surrogate as "?"; in a single-byte
// set, one byte per character (a surrogate pair is one), each byte the
// character itself or, for a character the set lacks, "?"; the pieces
// joined are the whole conversion, and none splits a character.
// Of ToUtf8 and FromUtf8: unpaired surrogates and malformed bytes become
// U+FFFD, and valid text goes both ways unchanged.
#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"

namespace {

using text::WideString;
using text::WideView;

bool utf8 = false;
// For a single-byte set: the character each byte stands for (-1: none).
long byteChar[256];
std::map<long, unsigned char> charByte;

// The text's code points; an unpaired surrogate stays as it is.
std::vector<long> CodePoints(WideView text) {
    std::vector<long> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (utf16::IsHighSurrogate(text[i]) && i + 1 < text.size() &&
            utf16::IsLowSurrogate(text[i + 1])) {
            out.push_back(static_cast<long>(utf16::Combine(text[i], text[i + 1])));
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string Utf8Of(WideView text, char32_t unpaired) {
    std::string out;
    for (const long code : CodePoints(text)) {
        utf16::AppendUtf8(out, utf16::IsSurrogate(static_cast<char32_t>(code))
                                   ? unpaired
                                   : static_cast<char32_t>(code));
    }
    return out;
}

void CheckToLocale(WideView text) {
    text::Bytes whole;
    text::ToLocale(text, whole);
    FUZZ_CHECK(!whole.empty() && whole.back() == '\0');
    const std::string_view out(whole.data(), whole.size() - 1);
    if (utf8) {
        FUZZ_CHECK(out.size() <= 3 * text.size());
        FUZZ_CHECK(out == Utf8Of(text, U'?'));
    } else {
        const std::vector<long> codes = CodePoints(text);
        FUZZ_CHECK(out.size() == codes.size() && out.size() <= text.size());
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(out[i]);
            if (byteChar[byte] == codes[i]) continue;
            FUZZ_CHECK(byte == '?' && charByte.find(codes[i]) == charByte.end());
        }
    }

    std::string joined;
    text::Bytes buffer;
    text::ToLocale(text, buffer, [&](std::string_view piece) {
        FUZZ_CHECK(!piece.empty());
        if (utf8) FUZZ_CHECK(fuzz::Utf8ValidPrefix(piece) == piece.size());
        joined.append(piece);
    });
    FUZZ_CHECK(joined == out);
}

void CheckUtf8(WideView text, std::string_view bytes) {
    const std::string encoded = text::ToUtf8(text);
    FUZZ_CHECK(encoded == Utf8Of(text, 0xFFFD));
    FUZZ_CHECK(text::FromUtf8(encoded) == fuzz::ReplaceUnpaired(text, 0xFFFD));

    const WideString decoded = text::FromUtf8(bytes);
    FUZZ_CHECK(fuzz::IsValidUtf16(decoded));
    if (fuzz::Utf8ValidPrefix(bytes) == bytes.size()) {
        FUZZ_CHECK(decoded == fuzz::LooseText(bytes));
    } else {
        FUZZ_CHECK(decoded.find(0xFFFD) != WideString::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::setlocale(LC_CTYPE, "")) {
        std::fprintf(stderr, "locale_text: the locale of LC_ALL/LC_CTYPE is not available\n");
        std::exit(1);
    }
    text::UseUserLocale();
    const std::string codeset = nl_langinfo(CODESET);
    std::fprintf(stderr, "locale_text: character set %s\n", codeset.c_str());
    utf8 = codeset == "UTF-8";
    if (utf8) return 0;
    // The single-byte set's table, from iconv's decoder (the direction
    // opposite to the one under test).
    const iconv_t cd = iconv_open("UTF-32LE", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "locale_text: iconv knows no %s\n", codeset.c_str());
        std::exit(1);
    }
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[8];
        char* inAt = &in;
        char* outAt = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        byteChar[byte] = -1;
        if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
            outLeft == sizeof out - 4) {
            byteChar[byte] = out[0] | (out[1] << 8) | (out[2] << 16) | (long{out[3]} << 24);
            charByte.emplace(byteChar[byte], static_cast<unsigned char>(byte));
        }
    }
    iconv_close(cd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const WideString text = fuzz::WideFromBytes(data, size);
    CheckToLocale(text);
    CheckUtf8(text, std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
