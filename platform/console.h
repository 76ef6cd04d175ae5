// The console services of the runner that differ between platforms.
#pragma once

#include "base/wide.h"

namespace console {

// Writes `format` to standard output with its one "%s" replaced by `text`, as
// wide output (a null text prints as empty).
void WriteWide(WideText format, WideText text);

// Prompts "Press any key to continue . . . " and waits for one key, then ends
// the line. Standard output is flushed before the wait.
void Pause();

}  // namespace console
