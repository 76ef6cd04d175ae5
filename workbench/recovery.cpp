#include "workbench/recovery.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "base/utf16.h"
#include "platform/file.h"
#include "platform/script_file.h"
#include "platform/state_folder.h"

namespace recovery {
namespace {

// How many windows may keep a copy at once.
constexpr int kSlots = 64;
// The largest copy read back at start (the script was never limited in size
// while it was typed).
constexpr std::size_t kCopyLimit = std::size_t{256} * 1024 * 1024;
constexpr std::size_t kRecordLimit = 64 * 1024;

constexpr char kHeader[] = "zalbench recovery 2";
// The one copy of the version before, shared by all its windows.
constexpr WideChar kOldCopy[] = ZAL_WIDE("recovery.es");
constexpr WideChar kOldRecord[] = ZAL_WIDE("recovery.file");

constexpr WideChar kCopySuffix[] = ZAL_WIDE(".es");
constexpr WideChar kRecordSuffix[] = ZAL_WIDE(".file");
constexpr WideChar kLockSuffix[] = ZAL_WIDE(".lock");

// The copy's bytes: the script in UTF-8 with Text's own CR LF, as
// script_files::Encode writes it in that form (a script that starts with
// U+FEFF keeps it after a byte-order mark; an unpaired surrogate becomes
// U+FFFD), without going over the line ends again. Converted here rather
// than by text::ToUtf8, in a third of its time: most scripts are ASCII, one
// test a character.
std::string CopyBytes(text::WideView script) {
    std::string bytes = !script.empty() && script.front() == 0xFEFF ? "\xEF\xBB\xBF" : "";
    bytes.reserve(bytes.size() + script.size() + script.size() / 8);
    for (size_t i = 0; i < script.size(); ++i) {
        const char32_t unit = script[i];
        if (unit < 0x80) {
            bytes += static_cast<char>(unit);
        } else if (utf16::IsHighSurrogate(unit) && i + 1 < script.size() &&
                   utf16::IsLowSurrogate(script[i + 1])) {
            utf16::AppendUtf8(bytes, utf16::Combine(unit, script[++i]));
        } else {
            utf16::AppendUtf8(bytes, utf16::IsSurrogate(unit) ? char32_t{0xFFFD} : unit);
        }
    }
    return bytes;
}

std::string RecordOf(const Origin& origin, std::size_t size, std::uint64_t hash);

// Hexadecimal digits, written by hand: the C library's formatted printing
// and the streams would add their locale code to the Windows program.
std::string Hex(std::uint64_t value, int digits, const char* alphabet) {
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<size_t>(i)] = alphabet[value & 0xF];
    }
    return text;
}

std::string Hex16(std::uint64_t value) { return Hex(value, 16, "0123456789abcdef"); }

// The name in UTF-8 with a backslash, CR, LF, the other control characters,
// U+FEFF and unpaired surrogates escaped, so that it stays on its line and reads
// back unit for unit.
std::string Escape(text::WideView name) {
    std::string escaped;
    for (size_t i = 0; i < name.size(); ++i) {
        const char32_t unit = name[i];
        if (utf16::IsHighSurrogate(unit) && i + 1 < name.size() &&
            utf16::IsLowSurrogate(name[i + 1])) {
            utf16::AppendUtf8(escaped, utf16::Combine(unit, name[++i]));
        } else if (unit == u'\\') {
            escaped += "\\\\";
        } else if (unit == u'\n') {
            escaped += "\\n";
        } else if (unit == u'\r') {
            escaped += "\\r";
        } else if (unit < 0x20 || unit == 0x7F || unit == 0xFEFF || utf16::IsSurrogate(unit)) {
            escaped += "\\u" + Hex(unit, 4, "0123456789ABCDEF");
        } else {
            utf16::AppendUtf8(escaped, unit);
        }
    }
    return escaped;
}

// What Escape wrote; nothing when the text is not one it writes.
std::optional<text::WideString> Unescape(std::string_view escaped) {
    text::WideString name;
    std::string plain;
    const auto flush = [&]() -> bool {
        std::string why;
        if (plain.empty()) return true;
        const auto decoded = script_files::Decode(plain, why);
        // Decode would take a leading U+FEFF for a byte-order mark: Escape
        // writes none.
        if (!decoded || decoded->form.byteOrderMark) return false;
        name += decoded->text;
        plain.clear();
        return true;
    };
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '\n' || c == '\r') return std::nullopt;
        if (c != '\\') {
            plain += c;
            continue;
        }
        if (!flush() || ++i == escaped.size()) return std::nullopt;
        switch (escaped[i]) {
            case '\\':
                name += u'\\';
                break;
            case 'n':
                name += u'\n';
                break;
            case 'r':
                name += u'\r';
                break;
            case 'u': {
                if (i + 4 >= escaped.size()) return std::nullopt;
                unsigned value = 0;
                for (int k = 1; k <= 4; ++k) {
                    const char h = escaped[i + k];
                    value <<= 4;
                    if (h >= '0' && h <= '9') {
                        value |= static_cast<unsigned>(h - '0');
                    } else if (h >= 'A' && h <= 'F') {
                        value |= static_cast<unsigned>(h - 'A' + 10);
                    } else {
                        return std::nullopt;
                    }
                }
                name += static_cast<WideChar>(value);
                i += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    if (!flush()) return std::nullopt;
    return name;
}

// Reads whole numbers one after another, each after spaces; fails from the
// first that does not read.
class Fields {
public:
    explicit Fields(std::string_view text) : text_(text) {}
    template <typename Number>
    Fields& operator>>(Number& number) {
        const size_t start = text_.find_first_not_of(' ');
        if (!ok_ || start == std::string_view::npos) {
            ok_ = false;
            return *this;
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + text_.size();
        const auto [end, error] = std::from_chars(first, last, number);
        ok_ = error == std::errc() && (end == last || *end == ' ');
        text_.remove_prefix(static_cast<size_t>(end - text_.data()));
        return *this;
    }
    explicit operator bool() const { return ok_; }
    // Whether nothing but spaces is left.
    bool AtEnd() const { return text_.find_first_not_of(' ') == std::string_view::npos; }

private:
    std::string_view text_;
    bool ok_ = true;
};

std::optional<file_stamp::Stamp> ReadStamp(const std::string& fields) {
    Fields in(fields);
    file_stamp::Stamp stamp;
    if (in >> stamp.device >> stamp.identity >> stamp.size >> stamp.modified >> stamp.changed &&
        in.AtEnd()) {
        return stamp;
    }
    return std::nullopt;
}

std::optional<script_files::Form> ReadForm(const std::string& fields) {
    Fields in(fields);
    int lineEnd = 0, mark = 0;
    if (in >> lineEnd >> mark && lineEnd >= 0 && lineEnd <= 2 && (mark == 0 || mark == 1)) {
        return script_files::Form{.lineEnd = static_cast<script_files::LineEnd>(lineEnd),
                                  .byteOrderMark = mark == 1};
    }
    return std::nullopt;
}

std::vector<std::string> Lines(std::string_view record) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < record.size()) {
        size_t end = record.find('\n', start);
        if (end == std::string_view::npos) end = record.size();
        lines.emplace_back(record.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The record of the version before: "file <name>" (the name raw, so a name
// with a line break was cut), "stamp ...", "form ...". A line of any other
// kind is the rest of a cut name.
ReadBack ReadOldRecord(const std::vector<std::string>& lines) {
    ReadBack read;
    bool named = false;
    for (const std::string& line : lines) {
        if (line.starts_with("file ") && !named) {
            named = true;
            std::string why;
            const auto name = script_files::Decode(line.substr(5), why);
            if (name && !name->form.byteOrderMark) {
                read.origin.fileName = name->text;
            } else {
                read.nameLost = "the file's name in its record is not UTF-8";
            }
        } else if (line.starts_with("stamp ")) {
            read.origin.stamp = ReadStamp(line.substr(6));
            if (!read.origin.stamp) read.origin.ask = Ask::Stamp;
        } else if (line.starts_with("form ")) {
            if (const auto form = ReadForm(line.substr(5))) read.origin.form = *form;
        } else {
            read.nameLost = "the file's name in its record was cut at a line break";
        }
    }
    if (!read.nameLost.empty()) read.origin.fileName.clear();
    return read;
}

}  // namespace

std::uint64_t Hash(std::string_view bytes) {
    // FNV-1a over eight bytes at a time (little-endian), then the rest one
    // by one: a few milliseconds for 16 MiB.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        for (int k = 7; k >= 0; --k) word = (word << 8) | static_cast<unsigned char>(bytes[at + k]);
        hash = (hash ^ word) * kPrime;
        hash ^= hash >> 29;
    }
    for (; at < bytes.size(); ++at) hash = (hash ^ static_cast<unsigned char>(bytes[at])) * kPrime;
    return hash;
}

std::string WriteRecord(const Origin& origin, std::string_view copyBytes) {
    return RecordOf(origin, copyBytes.size(), Hash(copyBytes));
}

namespace {

std::string RecordOf(const Origin& origin, std::size_t size, std::uint64_t hash) {
    std::string record = std::string(kHeader) + "\n";
    record += "copy " + std::to_string(size) + " " + Hex16(hash) + "\n";
    if (!origin.fileName.empty()) record += "file " + Escape(origin.fileName) + "\n";
    if (const auto& stamp = origin.stamp) {
        record += "stamp " + std::to_string(stamp->device) + " " + std::to_string(stamp->identity) +
                  " " + std::to_string(stamp->size) + " " + std::to_string(stamp->modified) + " " +
                  std::to_string(stamp->changed) + "\n";
    }
    record += "form " + std::to_string(static_cast<int>(origin.form.lineEnd)) + " " +
              (origin.form.byteOrderMark ? "1" : "0") + "\n";
    if (origin.ask == Ask::Stamp) record += "ask stamp\n";
    if (origin.ask == Ask::NotText) record += "ask text\n";
    // A record cut short (a disk that failed in mid-write) lacks it.
    record += "end\n";
    return record;
}

}  // namespace

ReadBack ReadRecord(std::string_view record, std::string_view copyBytes) {
    const std::vector<std::string> lines = Lines(record);
    const bool whole = record.ends_with('\n');
    if (lines.empty() || lines.front() != kHeader) {
        // The version before wrote the form's line last.
        if (whole && lines.back().starts_with("form ")) return ReadOldRecord(lines);
        ReadBack cut;
        cut.nameLost = "its record is cut short";
        return cut;
    }
    ReadBack read;
    bool ofThisCopy = false;
    bool ended = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.starts_with("copy ")) {
            ofThisCopy =
                line == "copy " + std::to_string(copyBytes.size()) + " " + Hex16(Hash(copyBytes));
        } else if (line.starts_with("file ")) {
            if (const auto name = Unescape(std::string_view(line).substr(5))) {
                read.origin.fileName = *name;
            } else {
                read.nameLost = "the file's name in its record does not read back";
            }
        } else if (line.starts_with("stamp ")) {
            read.origin.stamp = ReadStamp(line.substr(6));
            if (!read.origin.stamp) read.origin.ask = Ask::Stamp;
        } else if (line.starts_with("form ")) {
            if (const auto form = ReadForm(line.substr(5))) read.origin.form = *form;
        } else if (line == "ask stamp") {
            if (read.origin.ask == Ask::No) read.origin.ask = Ask::Stamp;
        } else if (line == "ask text") {
            read.origin.ask = Ask::NotText;
        } else if (line == "end") {
            ended = whole && i + 1 == lines.size();
        } else {
            read.nameLost = "its record has a line that does not read";
        }
    }
    if (!ofThisCopy) {
        // Another copy's record says nothing of this one.
        read = ReadBack();
        read.nameLost = "its record is of another copy";
    } else if (!ended) {
        read = ReadBack();
        read.nameLost = "its record is cut short";
    } else if (!read.nameLost.empty()) {
        read.origin.fileName.clear();
        read.origin.stamp.reset();
        read.origin.ask = Ask::No;
    }
    return read;
}

Copy::Copy(text::WideView program) : program_(program) {}

text::WideString Copy::Path(int slot, text::WideView suffix) const {
    text::WideString name = ZAL_WIDE("recovery-");
    name += text::FromUtf8(std::to_string(slot));
    name += suffix;
    return state_folder::Join(folder_, name);
}

text::WideString Copy::Name() const {
    return slot_ == 0 ? text::WideString() : Path(slot_, kCopySuffix);
}

bool Copy::TakeSlot(std::string& why) {
    if (slot_ != 0) return true;
    const auto folder = state_folder::Find(program_, true, why);
    if (!folder) return false;
    folder_ = *folder;
    for (int slot = 1; slot <= kSlots; ++slot) {
        switch (file_lock::TryLock(Path(slot, kLockSuffix), lock_, why)) {
            case file_lock::Outcome::Busy:
                continue;
            case file_lock::Outcome::Unusable:
                return false;
            case file_lock::Outcome::Taken:
                break;
        }
        // A copy nobody holds is a gone window's, kept for the next start.
        if (file_stamp::Of(Path(slot, kCopySuffix))) {
            lock_.Release();
            continue;
        }
        slot_ = slot;
        return true;
    }
    why = "all " + std::to_string(kSlots) + " recovery copies are in use";
    return false;
}

Restored Copy::TakeOver() {
    Restored restored;
    std::string why;
    const auto folder = state_folder::Find(program_, false, why);
    if (!folder) return restored;
    folder_ = *folder;
    // The copies whose windows are gone, locked while they are looked at so
    // that no other start takes them meanwhile; slot 0 is the old version's.
    struct Left {
        int slot;
        file_stamp::Stamp stamp;
        file_lock::Lock lock;
    };
    std::vector<Left> left;
    if (const auto stamp = file_stamp::Of(state_folder::Join(folder_, kOldCopy))) {
        left.push_back({0, *stamp, {}});
    }
    for (int slot = 1; slot <= kSlots; ++slot) {
        const auto stamp = file_stamp::Of(Path(slot, kCopySuffix));
        if (!stamp) continue;
        file_lock::Lock lock;
        if (file_lock::TryLock(Path(slot, kLockSuffix), lock, why) != file_lock::Outcome::Taken) {
            continue;  // its window lives (or the lock cannot be had: left alone)
        }
        left.push_back({slot, *stamp, std::move(lock)});
    }
    if (left.empty()) return restored;
    std::stable_sort(left.begin(), left.end(), [](const Left& a, const Left& b) {
        return a.stamp.modified > b.stamp.modified;
    });
    const auto copyOf = [this](int slot) {
        return slot == 0 ? state_folder::Join(folder_, kOldCopy) : Path(slot, kCopySuffix);
    };
    const auto recordOf = [this](int slot) {
        return slot == 0 ? state_folder::Join(folder_, kOldRecord) : Path(slot, kRecordSuffix);
    };
    bool taken = false;
    for (Left& each : left) {
        const text::WideString name = copyOf(each.slot);
        if (taken) {
            text::WideString line = ZAL_WIDE("Another unsaved script, copied at ");
            line += file_stamp::LocalTime(each.stamp);
            line += ZAL_WIDE(", is kept in \"") + name;
            line += ZAL_WIDE("\": the next start gives it back");
            restored.log.push_back(std::move(line));
            continue;
        }
        std::string bytes;
        if (!script_file::Read(name, kCopyLimit, bytes, why)) {
            restored.log.push_back(ZAL_WIDE("Cannot read the recovery copy \"") + name +
                                   ZAL_WIDE("\": ") + text::FromUtf8(why));
            continue;
        }
        taken = true;
        std::string record;
        if (!script_file::Read(recordOf(each.slot), kRecordLimit, record, why)) record.clear();
        restored.record = record.empty() ? ReadBack() : ReadRecord(record, bytes);
        if (auto script = script_files::Decode(bytes, why)) {
            restored.script = std::move(script->text);
        } else {
            // Shown as well as it reads; no NUL, which no edit control holds.
            restored.notText = why;
            restored.script = text::FromUtf8(bytes);
            std::replace(restored.script.begin(), restored.script.end(), WideChar(0),
                         WideChar(0xFFFD));
        }
        if (!restored.notText.empty()) restored.record.origin.ask = Ask::NotText;
        restored.copiedAt = file_stamp::LocalTime(each.stamp);
        restored.copyName = name;
        if (each.slot != 0) {
            slot_ = each.slot;
            lock_ = std::move(each.lock);
            written_.emplace(bytes.size(), Hash(bytes));
            writtenRecord_ = record;
            continue;
        }
        // The version before's copy becomes this window's own, so that no
        // other window takes it too.
        if (!TakeSlot(why) || !file::ReplaceSafely(Path(slot_, kCopySuffix), bytes, why) ||
            !file::ReplaceSafely(Path(slot_, kRecordSuffix),
                                 WriteRecord(restored.record.origin, bytes), why)) {
            restored.log.push_back(ZAL_WIDE("The recovery copy stays in \"") + name +
                                   ZAL_WIDE("\": ") + text::FromUtf8(why));
            continue;
        }
        written_.emplace(bytes.size(), Hash(bytes));
        file_stamp::Remove(recordOf(0));
        file_stamp::Remove(name);
        restored.copyName = Name();
    }
    return restored;
}

text::WideString Copy::Write(text::WideView script, const Origin& origin) {
    std::string why;
    if (!TakeSlot(why)) return text::FromUtf8(why);
    const std::string bytes = CopyBytes(script);
    const std::pair<std::size_t, std::uint64_t> key(bytes.size(), Hash(bytes));
    std::string record = RecordOf(origin, key.first, key.second);
    if (written_ == key && record == writtenRecord_) return {};
    const text::WideString name = Path(slot_, kCopySuffix);
    // The copy first: a record that could not follow is of another copy,
    // and is never taken for this one's.
    if (!file::ReplaceSafely(name, bytes, why) ||
        !file::ReplaceSafely(Path(slot_, kRecordSuffix), record, why)) {
        written_.reset();
        return ZAL_WIDE("\"") + name + ZAL_WIDE("\": ") + text::FromUtf8(why);
    }
    written_ = key;
    writtenRecord_ = std::move(record);
    return {};
}

void Copy::Remove() {
    if (slot_ == 0) return;
    file_stamp::Remove(Path(slot_, kRecordSuffix));
    file_stamp::Remove(Path(slot_, kCopySuffix));
    written_.reset();
    writtenRecord_.clear();
}

void Copy::Close() {
    Remove();
    lock_.Release();
    slot_ = 0;
}

}  // namespace recovery
