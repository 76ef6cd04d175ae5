// The script as a file: the names a file is shown by.
#pragma once

#include "platform/text.h"

// The name a file is shown by in questions: its name without the folder.
text::WideView BareName(text::WideView fileName);
