#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/state_folder.h"

namespace state_folder {
namespace {

// Makes the folder and those above it that are missing, private to the
// user as the XDG base directories are.
bool MakeFolders(const std::string& path, std::string& why) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
        why = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        why = "not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::optional<text::WideString> Find(text::WideView program, bool create, std::string& why) {
    // A relative $XDG_STATE_HOME is to be ignored, as an unset one.
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            why = "no home folder ($HOME) to keep it in";
            return std::nullopt;
        }
        base = std::string(home) + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string folder = base + "/" + text::ToUtf8(program);
    if (create && !MakeFolders(folder, why)) {
        why = "cannot make \"" + folder + "\": " + why;
        return std::nullopt;
    }
    return text::FromUtf8(folder);
}

text::WideString Join(text::WideView folder, text::WideView name) {
    text::WideString path(folder);
    path.push_back(u'/');
    path.append(name);
    return path;
}

}  // namespace state_folder
