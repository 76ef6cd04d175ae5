#include <locale.h>
#include <wctype.h>

#include "platform/characters.h"

namespace text {
namespace {

// The C.UTF-8 locale, which every glibc system has, for the Unicode tables;
// the user's locale may be one without them.
locale_t Unicode() {
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return unicode;
}

}  // namespace

WideChar LowerCase(WideChar c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<WideChar>(c + 32) : c;
    if ((c >= 0xD800 && c < 0xE000) || !Unicode()) return c;
    const wint_t lower = towlower_l(static_cast<wint_t>(c), Unicode());
    return lower < 0x10000 ? static_cast<WideChar>(lower) : c;
}

bool InWord(WideChar c) {
    if (c < 0x80) {
        return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
               (c >= u'A' && c <= u'Z');
    }
    if (c >= 0xD800 && c < 0xE000) return true;
    return Unicode() && iswalnum_l(static_cast<wint_t>(c), Unicode());
}

}  // namespace text
