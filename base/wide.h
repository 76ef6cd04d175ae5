// The platform's wide character: the one text type that crosses the
// interpreter library's boundary and that every layer above speaks.
// NUL-terminated UTF-16, wchar_t on Windows and char16_t elsewhere.
#pragma once

#if defined(_WIN32)
using WideChar = wchar_t;
#define ZAL_WIDE(literal) L##literal
#else
using WideChar = char16_t;
#define ZAL_WIDE(literal) u##literal
#endif

static_assert(sizeof(WideChar) == 2, "WideText is UTF-16");

using WideText = const WideChar*;
