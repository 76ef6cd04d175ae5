#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/file.h"

namespace file {

Outcome Write(text::WideView name, std::string_view bytes, Mode mode) {
    const std::wstring path(name);
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return Outcome::CannotOpen;
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
    const bool append = mode == Mode::Append;
    const HANDLE handle =
        CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ,
                    nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Outcome::CannotOpen;
    bool written = true;
    for (size_t done = 0; done < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(handle, bytes.data() + done, piece, &n, nullptr) || n == 0) {
            written = false;
            break;
        }
        done += n;
    }
    if (!CloseHandle(handle)) written = false;
    return written ? Outcome::Written : Outcome::CannotWrite;
}

}  // namespace file
