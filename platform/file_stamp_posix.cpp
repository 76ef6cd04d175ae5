/*
 * Reads a file's stamp with stat and folds each time into one nanosecond count, which LocalTime
 * divides back to whole seconds, so both must keep to the same unit.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/file_stamp.h"

namespace file_stamp {
namespace {

constexpr std::int64_t kNanoseconds = 1'000'000'000;

// One second and 5 nanoseconds give 1000000005.
std::int64_t Ticks(const timespec& at) {
    return static_cast<std::int64_t>(at.tv_sec) * kNanoseconds + at.tv_nsec;
}

}  // namespace

std::optional<Stamp> Of(text::WideView name) {
    struct stat info {};
    // stat follows symbolic links, so the stamp is that of the target, whereas the unlink in
    // Remove takes away the link itself.
    if (::stat(text::ToUtf8(name).c_str(), &info) != 0) return std::nullopt;
    return Stamp{
        .device = static_cast<std::uint64_t>(info.st_dev),
        .identity = static_cast<std::uint64_t>(info.st_ino),
        .size = static_cast<std::uint64_t>(info.st_size),
        .modified = Ticks(info.st_mtim),
        .changed = Ticks(info.st_ctim),
    };
}

text::WideString LocalTime(const Stamp& stamp) {
    const std::time_t seconds = static_cast<std::time_t>(stamp.modified / kNanoseconds);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return {};
    char buffer[32];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return text::FromUtf8(std::string_view(buffer, length));
}

bool Remove(text::WideView name) {
    return ::unlink(text::ToUtf8(name).c_str()) == 0 || errno == ENOENT;
}

}  // namespace file_stamp
