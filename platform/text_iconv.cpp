// Text conversion with iconv. The locale's character set is the one
// nl_langinfo(CODESET) names once LC_CTYPE is taken from the environment.
#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <stdexcept>

#include "base/utf16.h"
#include "platform/text.h"

namespace text {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One conversion direction; the descriptor is opened on first use and kept.
class Converter {
public:
    Converter(const char* to, const char* from) : to_(to), from_(from) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (cd_ != kClosed) iconv_close(cd_);
    }

    // Converts the whole input. A character that the target cannot take, or
    // malformed input, is replaced by `replacement`; `skip` tells how many
    // input bytes that character spans. Without `write`, `out` grows until it
    // holds the whole text. With `write`, `out` is a buffer of kPieceBytes
    // whose content is handed to `write` each time it fills up, and once more
    // at the end; iconv never stops inside a character, so no character is
    // split between two pieces.
    void Run(const char* in, size_t inLeft, Bytes& out, std::string_view replacement,
             size_t (*skip)(const char* in, size_t left), const PieceSink* write = nullptr) {
        Open();
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(write ? kPieceBytes : std::max<size_t>(inLeft + 16, out.capacity()));
        size_t done = 0;
        // Room for at least `needed` more bytes: the piece so far handed on,
        // or else a bigger buffer.
        const auto makeRoom = [&](size_t needed) {
            if (write && done > 0) {
                (*write)(std::string_view(out.data(), done));
                done = 0;
            }
            if (out.size() - done < needed) out.resize(std::max(done + needed, out.size() * 2));
        };
        auto* input = const_cast<char*>(in);
        while (true) {
            char* output = out.data() + done;
            size_t outLeft = out.size() - done;
            // Once the input is used up, one more call ends the output in the
            // initial shift state (nothing to write for stateless sets).
            const bool ending = inLeft == 0;
            const size_t rc = ending ? iconv(cd_, nullptr, nullptr, &output, &outLeft)
                                     : iconv(cd_, &input, &inLeft, &output, &outLeft);
            done = out.size() - outLeft;
            if (rc != static_cast<size_t>(-1)) {
                if (ending) break;
                continue;
            }
            if (errno == E2BIG) {
                makeRoom(out.size() - done + 1);
            } else if (errno == EILSEQ || errno == EINVAL) {
                // Not representable, or cut short at the end: replace and go on.
                const size_t step = std::min(skip(input, inLeft), inLeft);
                input += step;
                inLeft -= step;
                if (out.size() - done < replacement.size()) makeRoom(replacement.size());
                std::memcpy(out.data() + done, replacement.data(), replacement.size());
                done += replacement.size();
            } else {
                throw std::runtime_error("text conversion failed");
            }
        }
        if (!write) {
            out.resize(done);
        } else if (done > 0) {
            (*write)(std::string_view(out.data(), done));
        }
    }

private:
    static constexpr size_t kPieceBytes = 64 * 1024;
    static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);

    void Open() {
        if (cd_ != kClosed) return;
        cd_ = iconv_open(to_.c_str(), from_.c_str());
        if (cd_ == kClosed) throw std::runtime_error("no conversion from " + from_ + " to " + to_);
    }

    std::string to_;
    std::string from_;
    iconv_t cd_ = kClosed;
};

// A surrogate pair is one character; anything else one code unit.
size_t Utf16CharBytes(const char* in, size_t left) {
    if (left >= 4) {
        WideChar units[2];
        std::memcpy(units, in, sizeof units);
        if (utf16::IsHighSurrogate(units[0]) && utf16::IsLowSurrogate(units[1])) return 4;
    }
    return 2;
}

size_t OneByte(const char*, size_t) { return 1; }

Converter& LocaleConverter() {
    static Converter converter(nl_langinfo(CODESET), kUtf16);
    return converter;
}

}  // namespace

void UseUserLocale() { std::setlocale(LC_CTYPE, ""); }

std::string ToUtf8(WideView text) {
    static thread_local Converter converter("UTF-8", kUtf16);
    Bytes out;
    converter.Run(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(WideChar), out,
                  "\xEF\xBF\xBD", Utf16CharBytes);
    return std::string(out.data(), out.size());
}

WideString FromUtf8(std::string_view text) {
    static thread_local Converter converter(kUtf16, "UTF-8");
    Bytes bytes;
    const char16_t replacement = u'\uFFFD';
    converter.Run(text.data(), text.size(), bytes,
                  std::string_view(reinterpret_cast<const char*>(&replacement), 2), OneByte);
    return WideString(reinterpret_cast<const WideChar*>(bytes.data()), bytes.size() / 2);
}

void ToLocale(WideView text, Bytes& out) {
    LocaleConverter().Run(reinterpret_cast<const char*>(text.data()),
                          text.size() * sizeof(WideChar), out, "?", Utf16CharBytes);
    out.push_back('\0');
}

void ToLocale(WideView text, Bytes& buffer, const PieceSink& write) {
    LocaleConverter().Run(reinterpret_cast<const char*>(text.data()),
                          text.size() * sizeof(WideChar), buffer, "?", Utf16CharBytes, &write);
}

}  // namespace text
