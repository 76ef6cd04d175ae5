// The folder where a program keeps its state for the user between runs:
// under %LOCALAPPDATA% on Windows, under $XDG_STATE_HOME (or ~/.local/state
// when that is not set) elsewhere. One implementation per platform.
#pragma once

#include <optional>
#include <string>

#include "platform/text.h"

namespace state_folder {

// The full name of the program's folder, `program` under the user's state
// folder, without a separator at the end. With `create`, the folder (and the
// user's state folder) is made when missing. Nothing when there is no state
// folder for the user, or it cannot be made: `why` then says so.
std::optional<text::WideString> Find(text::WideView program, bool create, std::string& why);

// The separator between a folder and a name in a full name.
text::WideString Join(text::WideView folder, text::WideView name);

}  // namespace state_folder
