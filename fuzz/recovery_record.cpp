// The recovery copy's record (workbench/recovery): what a start reads beside
// a copy it takes over.
//
// The input is taken twice: as the bytes of a record read beside a copy,
// which must never fail to read, nor give back a name it then says was lost;
// and as a UTF-16 file name (with the input's first bytes for the stamp and
// the form), written into the record of a copy and read back: every name
// comes back unit for unit, unpaired surrogates and line breaks included,
// with its stamp and form, only beside the copy it was written for, and
// never from a record cut short.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "workbench/recovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const recovery::ReadBack read = recovery::ReadRecord(bytes, "copy");
    FUZZ_CHECK(read.nameLost.empty() || read.origin.fileName.empty());

    recovery::Origin origin;
    origin.fileName = fuzz::WideFromBytes(data, size);
    if (size > 0 && (data[0] & 1)) {
        origin.stamp = file_stamp::Stamp{.device = size,
                                         .identity = data[0],
                                         .size = size * 3,
                                         .modified = -static_cast<std::int64_t>(size),
                                         .changed = 7};
    }
    if (size > 1) {
        origin.form.lineEnd = static_cast<script_files::LineEnd>(data[1] % 3);
        origin.form.byteOrderMark = (data[1] & 4) != 0;
    }
    const std::string copy(bytes.substr(0, 16));
    const std::string record = recovery::WriteRecord(origin, copy);
    const recovery::ReadBack back = recovery::ReadRecord(record, copy);
    FUZZ_CHECK(back.nameLost.empty());
    FUZZ_CHECK(back.origin.fileName == origin.fileName);
    FUZZ_CHECK(back.origin.stamp == origin.stamp);
    FUZZ_CHECK(back.origin.form.lineEnd == origin.form.lineEnd);
    FUZZ_CHECK(back.origin.form.byteOrderMark == origin.form.byteOrderMark);
    FUZZ_CHECK(back.origin.ask == recovery::Ask::No);

    // Cut short anywhere, a record gives back the whole name or none.
    if (record.size() <= 2048) {
        for (size_t cut = 0; cut < record.size(); ++cut) {
            const recovery::ReadBack part =
                recovery::ReadRecord(std::string_view(record).substr(0, cut), copy);
            FUZZ_CHECK(part.origin.fileName.empty());
            FUZZ_CHECK(!part.nameLost.empty());
        }
    }

    const recovery::ReadBack other = recovery::ReadRecord(record, copy + "x");
    FUZZ_CHECK(other.origin.fileName.empty() && !other.nameLost.empty());
    return 0;
}
