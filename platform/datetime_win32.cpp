// Date and time texts in the user's short date and long time formats.
#include <windows.h>

#include "platform/datetime.h"

namespace datetime {
namespace {

template <typename Formatter>
text::WideString Format(Formatter format) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t buffer[256];
    const int length = format(&now, buffer, 256);
    // The count includes the terminating NUL, so 9 gives a text of 8 characters; 0 means the call
    // failed and gives an empty text.
    return length > 0 ? text::WideString(buffer, static_cast<size_t>(length - 1))
                      : text::WideString();
}

}  // namespace

text::WideString LongTimeNow() {
    return Format([](const SYSTEMTIME* now, wchar_t* buffer, int size) {
        // With no flags and a null format string, the time format comes from the user's locale
        // settings.
        return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, now, nullptr, buffer, size);
    });
}

text::WideString ShortDateNow() {
    return Format([](const SYSTEMTIME* now, wchar_t* buffer, int size) {
        return GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, now, nullptr, buffer, size);
    });
}

}  // namespace datetime
