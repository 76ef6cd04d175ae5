/*
 * Turns the raw bytes of a PE image into an Image, and the bytes of a version resource into a
 * VersionInfo. Read loads the whole file and Parse walks the headers down to the section table,
 * which has to come before the export, import and resource tables: those are reached by virtual
 * addresses, and Layout needs the sections to turn them into file offsets. ReadVersion works apart
 * from this, on one resource's data. Bounds checks in Bytes throw, and both entry points turn the
 * exception into nullopt.
 */
#include "tests/windows/pe.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/text.h"

namespace pe {
namespace {

// Reading past the end of the data throws; Read turns that into its error.
struct Bytes {
    // Only a reference: the string must outlive this object and each copy of it, the one in Layout
    // included.
    const std::string& data;

    std::uint32_t U8(std::size_t at) const {
        Need(at, 1);
        return static_cast<unsigned char>(data[at]);
    }
    std::uint16_t U16(std::size_t at) const {
        Need(at, 2);
        // Little-endian: the bytes 4D 5A give 0x5A4D.
        return static_cast<std::uint16_t>(U8(at) | U8(at + 1) << 8);
    }
    std::uint32_t U32(std::size_t at) const {
        Need(at, 4);
        return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
    }
    std::string CString(std::size_t at) const {
        Need(at, 1);
        const std::size_t end = data.find('\0', at);
        if (end == std::string::npos) throw std::runtime_error("unterminated name");
        return data.substr(at, end - at);
    }
    void Need(std::size_t at, std::size_t size) const {
        // Compares by subtraction because at + size could wrap around; the first test keeps the
        // subtraction itself from wrapping.
        if (at > data.size() || size > data.size() - at) throw std::runtime_error("truncated file");
    }
};

struct Section {
    std::uint32_t address, size, rawSize, rawOffset;
};

struct Layout {
    Bytes bytes;
    std::vector<Section> sections;

    // The file offset of a relative virtual address.
    std::size_t Offset(std::uint32_t rva) const {
        for (const Section& s : sections) {
            const std::uint32_t extent = std::max(s.size, s.rawSize);
            // The rawSize test decides, since an address past the stored bytes has no place in the
            // file. With address 0x1000, rawSize 0x200 and rawOffset 0x400, rva 0x1010 gives
            // 0x410, while 0x1200 matches no part of this section.
            if (rva >= s.address && rva - s.address < extent && rva - s.address < s.rawSize)
                return s.rawOffset + (rva - s.address);
        }
        throw std::runtime_error("address outside the sections");
    }
};

// Walks the tree's three levels: type, name, language. Offsets inside the tree count from base,
// but a leaf gives its data as a virtual address, hence the call to Offset. The fixed depth ends
// the walk even if a directory points back to itself.
void ReadResources(const Layout& l, std::size_t base, Image& image) {
    const Bytes& b = l.bytes;
    // Entries of one directory: (name or id, offset of the child), the high
    // bit of the offset marking a subdirectory.
    auto entries = [&](std::size_t directory) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
        // Named and numbered entries are counted apart but lie in one run after the 16-byte
        // header, eight bytes each.
        const std::size_t count = b.U16(directory + 12) + b.U16(directory + 14);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = directory + 16 + 8 * i;
            list.emplace_back(b.U32(entry), b.U32(entry + 4));
        }
        return list;
    };
    constexpr std::uint32_t kHigh = 0x80000000u;
    // In a name the high bit marks a string instead of a number; such names are recorded as 0.
    auto number = [](std::uint32_t name) { return (name & kHigh) ? 0u : name; };
    for (const auto& [type, types] : entries(base)) {
        if (!(types & kHigh)) continue;
        for (const auto& [name, names] : entries(base + (types & ~kHigh))) {
            if (!(names & kHigh)) continue;
            for (const auto& [language, leaf] : entries(base + (names & ~kHigh))) {
                if (leaf & kHigh) continue;
                const std::size_t entry = base + leaf;
                const std::uint32_t rva = b.U32(entry);
                const std::uint32_t size = b.U32(entry + 4);
                const std::size_t at = l.Offset(rva);
                // Needed before substr, which would quietly return fewer bytes if the data ran
                // short.
                b.Need(at, size);
                image.resources.push_back(
                    {number(type), number(name), language, b.data.substr(at, size)});
            }
        }
    }
}

// A section's name: the eight bytes of its header, or, for a longer name
// ("/" and a decimal offset), the name in the string table that follows the
// COFF symbol table.
std::string SectionName(const Bytes& b, std::size_t header, std::size_t coff) {
    std::string name;
    // A name of exactly eight characters has no terminating zero, so the count must end the loop
    // too.
    for (std::size_t c = 0; c < 8 && b.U8(header + c) != 0; ++c) {
        name += static_cast<char>(b.U8(header + c));
    }
    if (name.size() < 2 || name[0] != '/') return name;
    // Symbol records take 18 bytes each. The offset counts from the string table's start, so "/4"
    // means the string four bytes in. A non-numeric offset makes stoul throw, which Read reports
    // like other errors.
    const std::size_t strings = b.U32(coff + 8) + 18 * std::size_t{b.U32(coff + 12)};
    return b.CString(strings + std::stoul(name.substr(1)));
}

Image Parse(const std::string& data) {
    const Bytes b{data};
    if (b.U16(0) != 0x5A4D) throw std::runtime_error("no MZ header");
    const std::size_t pe = b.U32(0x3C);
    if (b.U32(pe) != 0x00004550) throw std::runtime_error("no PE signature");
    Image image;
    const std::size_t coff = pe + 4;
    image.machine = b.U16(coff);
    const std::size_t sectionCount = b.U16(coff + 2);
    image.symbolCount = b.U32(coff + 12);
    const std::size_t optionalSize = b.U16(coff + 16);
    image.characteristics = b.U16(coff + 18);
    const std::size_t optional = coff + 20;
    const std::uint16_t magic = b.U16(optional);
    if (magic != 0x10b && magic != 0x20b) throw std::runtime_error("unknown optional header");
    image.pe32plus = magic == 0x20b;
    image.subsystem = b.U16(optional + 68);
    // The directories start 16 bytes later in PE32+, whose optional header has wider fields.
    const std::size_t directoryCount = b.U32(optional + (image.pe32plus ? 108 : 92));
    const std::size_t directories = optional + (image.pe32plus ? 112 : 96);
    auto directory = [&](std::size_t index) -> std::pair<std::uint32_t, std::uint32_t> {
        // A directory the file doesn't have reads as zeros, which the callers below skip.
        if (index >= directoryCount) return {0, 0};
        return {b.U32(directories + 8 * index), b.U32(directories + 8 * index + 4)};
    };

    Layout l{b, {}};
    // The header's stated size locates the section table, not the number of directories.
    const std::size_t sections = optional + optionalSize;
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::size_t s = sections + 40 * i;
        // The header stores the size (at 8) before the address (at 12); Section wants the address
        // first.
        l.sections.push_back({b.U32(s + 12), b.U32(s + 8), b.U32(s + 16), b.U32(s + 20)});
        image.sections.push_back(SectionName(b, s, coff));
    }

    if (const auto [rva, size] = directory(0); rva && size) {
        const std::size_t exports = l.Offset(rva);
        const std::size_t count = b.U32(exports + 24);
        // The table of name addresses is translated once, then each name by itself. Exports with
        // only an ordinal have no entry here.
        const std::size_t names = l.Offset(b.U32(exports + 32));
        for (std::size_t i = 0; i < count; ++i)
            image.exports.push_back(b.CString(l.Offset(b.U32(names + 4 * i))));
    }
    if (const auto [rva, size] = directory(1); rva && size) {
        // The list ends at a descriptor whose name is zero; the directory's size isn't used as a
        // limit.
        for (std::size_t d = l.Offset(rva);; d += 20) {
            const std::uint32_t name = b.U32(d + 12);
            if (name == 0) break;
            image.imports.push_back(b.CString(l.Offset(name)));
        }
    }
    if (const auto [rva, size] = directory(2); rva && size) {
        ReadResources(l, l.Offset(rva), image);
    }
    return image;
}

// UTF-16 to UTF-8.
std::string Utf8(const std::u16string& text) { return text::ToUtf8(text); }

// One node of a version resource: its key, value and children.
struct Node {
    std::string key;
    std::uint16_t type = 0;  // 1: the value is text
    // An offset into the parsed bytes and a length in bytes, not a copy.
    std::size_t value = 0, valueSize = 0;
    std::vector<Node> children;
};

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// Parses the node at the offset and, recursively, its children. Padding is computed from the start
// of the data, so nested nodes need the same Bytes, not a slice.
Node ParseNode(const Bytes& b, std::size_t at, std::size_t end) {
    const std::size_t length = b.U16(at);
    const std::size_t valueLength = b.U16(at + 2);
    Node node;
    node.type = b.U16(at + 4);
    // The minimum of 6 also makes the child loop advance; the upper bound keeps a child within its
    // parent.
    if (length < 6 || at + length > end) throw std::runtime_error("bad version node length");
    const std::size_t nodeEnd = at + length;
    std::u16string key;
    std::size_t p = at + 6;
    for (; p + 1 < nodeEnd; p += 2) {
        const std::uint16_t c = b.U16(p);
        if (c == 0) break;
        key += static_cast<char16_t>(c);
    }
    node.key = Utf8(key);
    // Steps over the key's terminator, then the padding. For a root keyed "VS_VERSION_INFO", 15
    // characters, p goes from 36 to 38 and then 40.
    p = Align4(p + 2);
    node.value = p;
    // Text lengths count UTF-16 units, others bytes.
    node.valueSize = node.type == 1 ? valueLength * 2 : valueLength;
    p = Align4(p + node.valueSize);
    while (p + 6 <= nodeEnd) {
        Node child = ParseNode(b, p, nodeEnd);
        const std::size_t childLength = b.U16(p);
        node.children.push_back(std::move(child));
        p = Align4(p + childLength);
    }
    return node;
}

std::string Text(const Bytes& b, const Node& node) {
    std::u16string text;
    for (std::size_t p = node.value; p + 1 < node.value + node.valueSize; p += 2) {
        const std::uint16_t c = b.U16(p);
        if (c == 0) break;
        text += static_cast<char16_t>(c);
    }
    return Utf8(text);
}

}  // namespace

bool Image::HasDebugInformation() const {
    if (symbolCount != 0) return true;
    for (const std::string& name : sections) {
        // Matches ".debug_info" and the like, longer than eight characters, because SectionName
        // has already resolved them.
        if (name.starts_with(".debug")) return true;
    }
    return false;
}

// The pointer leads into resources, so it lasts only as long as that vector is unchanged.
const Resource* Image::Find(std::uint32_t type) const {
    for (const Resource& r : resources)
        if (r.type == type) return &r;
    return nullptr;
}

std::optional<Image> Read(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + file.string();
        return std::nullopt;
    }
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        return Parse(data);
    } catch (const std::exception& e) {
        if (error) *error = file.string() + ": " + e.what();
        return std::nullopt;
    }
}

std::optional<VersionInfo> ReadVersion(const std::string& data) {
    try {
        const Bytes b{data};
        const Node root = ParseNode(b, 0, data.size());
        // The 52 bytes cover the signature and both versions read below.
        if (root.key != "VS_VERSION_INFO" || root.valueSize < 52 ||
            b.U32(root.value) != 0xFEEF04BDu)
            return std::nullopt;
        VersionInfo info;
        auto split = [&](std::size_t at, std::array<std::uint16_t, 4>& version) {
            const std::uint32_t high = b.U32(at), low = b.U32(at + 4);
            // High half first: 0x00010002 and 0x00030004 give 1.2.3.4.
            version = {static_cast<std::uint16_t>(high >> 16), static_cast<std::uint16_t>(high),
                       static_cast<std::uint16_t>(low >> 16), static_cast<std::uint16_t>(low)};
        };
        split(root.value + 8, info.fileVersion);
        split(root.value + 16, info.productVersion);
        for (const Node& block : root.children) {
            if (block.key != "StringFileInfo" || block.children.empty()) continue;
            // Only the first string table, thus one language, is read; a repeated key keeps its
            // last value.
            for (const Node& entry : block.children.front().children)
                info.strings[entry.key] = Text(b, entry);
        }
        return info;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool IsSystemDll(const std::string& name) {
    std::string lower = name;
    // Taking unsigned char matters: tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const kSystem[] = {
        "kernel32.dll", "user32.dll",  "gdi32.dll",    "comctl32.dll", "shell32.dll",
        "advapi32.dll", "msvcrt.dll",  "ucrtbase.dll", "comdlg32.dll", "ole32.dll",
        "oleaut32.dll", "uxtheme.dll", "shlwapi.dll",  "version.dll",  "ws2_32.dll",
    };
    for (const char* system : kSystem)
        if (lower == system) return true;
    // Searching back from position 0 can match only at the start, so this is a prefix test.
    return lower.rfind("api-ms-win-", 0) == 0;
}

}  // namespace pe
