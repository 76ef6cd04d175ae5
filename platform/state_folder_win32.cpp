/*
 * Builds the program's folder name from the user's environment and, when asked, makes each missing
 * level from the top down. Find reads the variable, trims separators at its end and adds the
 * program's name; Join puts a file name behind such a result.
 */
#include <windows.h>

#include <string>

#include "platform/state_folder.h"
#include "platform/system_error_win32.h"

namespace state_folder {
namespace {

std::wstring Environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    // The first call counts the terminating zero, the second does not: for a value of 4 characters
    // they return 5 and 4, so this drops the zero.
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// Makes the folder and those above it that are missing.
bool MakeFolders(const std::wstring& path, std::string& why) {
    // Starting at 3 skips a drive root. For C:\Users\me the parts made are C:\Users (at 8) and, at
    // the very end, the whole path (at 11).
    for (size_t at = 3; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != L'\\' && path[at] != L'/') continue;
        const std::wstring part = path.substr(0, at);
        if (CreateDirectoryW(part.c_str(), nullptr)) continue;
        const DWORD error = GetLastError();
        // Above the folder, a part the user may not make (a share's root)
        // may well be there already.
        if (error == ERROR_ALREADY_EXISTS || (at != path.size() && error == ERROR_ACCESS_DENIED)) {
            continue;
        }
        why = platform_win32::Describe(error);
        return false;
    }
    // "Already exists" is also the answer when a plain file has that name, so the result is
    // checked.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = "not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::optional<text::WideString> Find(text::WideView program, bool create, std::string& why) {
    std::wstring base = Environment(L"LOCALAPPDATA");
    if (base.empty()) {
        why = "no folder for the user's local application data (%LOCALAPPDATA%)";
        return std::nullopt;
    }
    while (base.size() > 3 && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
    const std::wstring folder = base + L"\\" + std::wstring(program);
    if (create && !MakeFolders(folder, why)) {
        why = "cannot make \"" + text::ToUtf8(folder) + "\": " + why;
        return std::nullopt;
    }
    // Without `create`, the folder may not exist.
    return folder;
}

text::WideString Join(text::WideView folder, text::WideView name) {
    text::WideString path(folder);
    path.push_back(L'\\');
    path.append(name);
    return path;
}

}  // namespace state_folder
