// A Windows program for the tests run under Wine: the platform's file lock
// between two handles of this process and against another process, before
// and after that process is ended at once.
//
//   lock_probe <file>               prints one line a step, "first=taken",
//                                   "second=busy", "released=taken",
//                                   "other=busy", "killed=taken"
//   lock_probe hold <file> <ready>  takes the lock, makes <ready>, waits
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/file_lock.h"

namespace {

const char* Said(file_lock::Outcome outcome) {
    switch (outcome) {
        case file_lock::Outcome::Taken:
            return "taken";
        case file_lock::Outcome::Busy:
            return "busy";
        case file_lock::Outcome::Unusable:
            break;
    }
    return "unusable";
}

file_lock::Outcome Try(const wchar_t* file, file_lock::Lock& lock) {
    std::string why;
    const file_lock::Outcome outcome = file_lock::TryLock(file, lock, why);
    if (outcome == file_lock::Outcome::Unusable) std::printf("why=%s\n", why.c_str());
    return outcome;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"hold") {
        file_lock::Lock lock;
        if (Try(argv[2], lock) != file_lock::Outcome::Taken) return 1;
        const HANDLE ready = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        CloseHandle(ready);
        Sleep(INFINITE);
        return 0;
    }
    if (argc != 2) {
        std::fputs("usage: lock_probe <file>\n", stderr);
        return 2;
    }
    const wchar_t* file = argv[1];
    {
        file_lock::Lock first, second;
        std::printf("first=%s\n", Said(Try(file, first)));
        std::printf("second=%s\n", Said(Try(file, second)));
        first.Release();
        std::printf("released=%s\n", Said(Try(file, second)));
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring ready = std::wstring(file) + L".ready";
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" hold \"" + file + L"\" \"" + ready + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child)) {
        std::puts("error=cannot start the holder");
        return 1;
    }
    for (int i = 0; i < 1000 && GetFileAttributesW(ready.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(10);
    }
    file_lock::Lock lock;
    std::printf("other=%s\n", Said(Try(file, lock)));
    TerminateProcess(child.hProcess, 9);
    WaitForSingleObject(child.hProcess, 10000);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    std::printf("killed=%s\n", Said(Try(file, lock)));
    return 0;
}
