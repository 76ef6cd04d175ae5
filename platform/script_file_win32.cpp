#include <windows.h>

#include <algorithm>

#include "platform/script_file.h"
#include "platform/script_file_bounded.h"

namespace script_file {
namespace {

// The system's wording of an error code, in UTF-8, without the final period
// and line break.
std::string Describe(DWORD code) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text;
    if (length > 0 && message) {
        text::WideView view(message, length);
        while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' ||
                                 view.back() == L' ' || view.back() == L'.'))
            view.remove_suffix(1);
        text = text::ToUtf8(view);
    }
    if (message) LocalFree(message);
    if (text.empty()) text = "system error " + std::to_string(code);
    return text;
}

// Owns an open handle.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

bool Read(text::WideView name, std::size_t limit, std::string& content, std::string& why) {
    content.clear();
    const std::wstring path(name);
    // Opening does not wait: a pipe or a device opens (or fails) at once and
    // is refused by its type before anything is read.
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        why = Describe(GetLastError());
        return false;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        why = "not a regular file";
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        why = Describe(GetLastError());
        return false;
    }
    if (size.QuadPart < 0) {
        why = Describe(ERROR_INVALID_DATA);
        return false;
    }
    return ReadBounded(static_cast<unsigned long long>(size.QuadPart), limit, content, why,
                       [&](char* into, std::size_t room, std::size_t& got, std::string& error) {
                           const DWORD ask =
                               static_cast<DWORD>(std::min<std::size_t>(room, DWORD{1} << 30));
                           DWORD n = 0;
                           if (!ReadFile(file.get(), into, ask, &n, nullptr)) {
                               error = Describe(GetLastError());
                               return false;
                           }
                           got = n;
                           return true;
                       });
}

}  // namespace script_file
