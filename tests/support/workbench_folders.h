// The folders a workbench under test works in, all below one temporary
// folder: the interpreter double's texts and its record of calls, and the
// state folder that takes the recovery copies, never the user's own.
#pragma once

#include <stdlib.h>

#include <filesystem>

namespace testing_support {

inline void UseWorkbenchFolders(const std::filesystem::path& dir) {
    std::filesystem::create_directory(dir / "texts");
    setenv("ZAL_DOUBLE_TEXTS", (dir / "texts").c_str(), 1);
    setenv("ZAL_DOUBLE_RECORD", (dir / "calls").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
}

}  // namespace testing_support
