/*
 * ASCII is settled by comparison and surrogates by range, so just the remaining characters reach
 * the system's case and class calls.
 */
#include <windows.h>

#include "platform/characters.h"

namespace text {

WideChar LowerCase(WideChar c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<WideChar>(c + 32) : c;
    if (c >= 0xD800 && c < 0xE000) return c;
    // CharLowerBuffW converts in place and takes a count, so the single character needs no
    // terminating NUL.
    wchar_t one[1] = {static_cast<wchar_t>(c)};
    CharLowerBuffW(one, 1);
    return static_cast<WideChar>(one[0]);
}

bool InWord(WideChar c) {
    if (c < 0x80) {
        return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
               (c >= u'A' && c <= u'Z');
    }
    if (c >= 0xD800 && c < 0xE000) return true;
    return IsCharAlphaNumericW(static_cast<wchar_t>(c)) != FALSE;
}

}  // namespace text
