#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doubles/mapped_file.h"

namespace zaldouble {

bool MappedFile::Open(const std::string& path) {
    Close();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Zero pages one page longer than the file, with the file laid over
    // their start: whatever follows the file's last byte reads as zero.
    mapped_ = (size / page + 1) * page;
    void* region = mmap(nullptr, mapped_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region != MAP_FAILED && size > 0 &&
        mmap(region, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        munmap(region, mapped_);
        region = MAP_FAILED;
    }
    close(fd);
    if (region == MAP_FAILED) return false;
    data_ = static_cast<char*>(region);
    return true;
}

void MappedFile::Close() {
    if (data_) munmap(data_, mapped_);
    data_ = nullptr;
}

}  // namespace zaldouble
