// A file's bytes mapped into memory and followed by zero bytes, so that a
// UTF-16 file can be handed out as a NUL-terminated text without copying it.
#pragma once

#include <cstddef>
#include <string>

namespace zaldouble {

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { Close(); }

    // Maps the file in place of what was mapped before; false if it cannot
    // be opened.
    bool Open(const std::string& path);
    void Close();
    const char* data() const { return data_; }

private:
    char* data_ = nullptr;
    std::size_t mapped_ = 0;  // the size of the region to release; 0 for a view of the file alone
};

}  // namespace zaldouble
