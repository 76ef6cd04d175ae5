// Date and time texts from strftime's %x and %X in the locale that the
// environment names (LC_ALL, LC_TIME, LANG), read at each call so that the
// program's global locale does not matter.
#include <locale.h>
#include <wchar.h>

#include <ctime>

#include "base/utf16.h"
#include "platform/datetime.h"

namespace datetime {
namespace {

text::WideString FromWide(const wchar_t* wide, size_t length) {
    text::WideString out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        utf16::Append(out, static_cast<char32_t>(wide[i]));
    }
    return out;
}

text::WideString Format(const wchar_t* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    locale_t user = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", nullptr);
    if (!user) user = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", nullptr);
    wchar_t buffer[256];
    const size_t length = user ? wcsftime_l(buffer, 256, format, &local, user)
                               : wcsftime(buffer, 256, format, &local);
    if (user) freelocale(user);
    return FromWide(buffer, length);
}

}  // namespace

text::WideString LongTimeNow() { return Format(L"%X"); }

text::WideString ShortDateNow() { return Format(L"%x"); }

}  // namespace datetime
