// The current date and time as the user's regional settings write them.
#pragma once

#include "platform/text.h"

namespace datetime {

// The current time in the user's long time format (strftime's %X on POSIX).
text::WideString LongTimeNow();

// The current date in the user's short date format (strftime's %x on POSIX).
text::WideString ShortDateNow();

}  // namespace datetime
