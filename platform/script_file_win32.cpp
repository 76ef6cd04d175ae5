#include <windows.h>

#include <algorithm>

#include "platform/script_file.h"

namespace script_file {
namespace {

std::string TooLarge(std::size_t limit) {
    return "larger than " + std::to_string(limit) + " bytes";
}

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
    if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > limit) {
        why = TooLarge(limit);
        return false;
    }
    // One byte more than the limit is asked for, to tell a file that grew
    // past it while it was read.
    content.resize(static_cast<std::size_t>(size.QuadPart) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == content.size()) {
            if (got > limit) break;
            content.resize(std::min(limit + 1, content.size() + (content.size() / 2) + 4096));
        }
        const DWORD ask =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - got, DWORD{1} << 30));
        DWORD n = 0;
        if (!ReadFile(file.get(), content.data() + got, ask, &n, nullptr)) {
            why = Describe(GetLastError());
            return false;
        }
        if (n == 0) break;
        got += n;
    }
    if (got > limit) {
        why = TooLarge(limit);
        return false;
    }
    content.resize(got);
    return true;
}

}  // namespace script_file
