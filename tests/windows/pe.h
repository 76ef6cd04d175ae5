// A reader of Windows program and DLL files (the PE format), for tests that
// check what the Windows builds produce: the machine, the subsystem, the
// exported and imported names, and the resources (version block, manifest).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pe {

inline constexpr std::uint16_t kMachineI386 = 0x14c;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;
inline constexpr std::uint16_t kSubsystemGui = 2;
inline constexpr std::uint16_t kSubsystemConsole = 3;
inline constexpr std::uint16_t kCharacteristicDll = 0x2000;
inline constexpr std::uint16_t kCharacteristicLargeAddressAware = 0x0020;
inline constexpr std::uint32_t kResourceVersion = 16;   // RT_VERSION
inline constexpr std::uint32_t kResourceManifest = 24;  // RT_MANIFEST

struct Resource {
    std::uint32_t type = 0;      // a numeric type such as kResourceVersion; 0 if named
    std::uint32_t id = 0;        // the numeric name; 0 if named
    std::uint32_t language = 0;  // the language id
    std::string data;            // the resource's bytes
};

struct Image {
    std::uint16_t machine = 0;
    bool pe32plus = false;  // PE32+ (64-bit) rather than PE32
    std::uint16_t characteristics = 0;
    std::uint16_t subsystem = 0;
    std::vector<std::string> sections;  // the sections' names (".text", ".debug_info"...)
    std::uint32_t symbolCount = 0;      // entries of the COFF symbol table
    std::vector<std::string> exports;   // exported names, as the export table spells them
    std::vector<std::string> imports;   // names of the imported DLLs, as spelled
    std::vector<Resource> resources;

    bool IsDll() const { return (characteristics & kCharacteristicDll) != 0; }
    bool LargeAddressAware() const {
        return (characteristics & kCharacteristicLargeAddressAware) != 0;
    }
    // Whether debugging information is left in: a symbol table, or a
    // section of debugging information.
    bool HasDebugInformation() const;
    // The first resource of the type, or null.
    const Resource* Find(std::uint32_t type) const;
};

// Reads the file; nullopt (with the reason in *error) if it is not a PE
// image this reader understands, or cannot be read.
std::optional<Image> Read(const std::filesystem::path& file, std::string* error = nullptr);

// A version resource (VS_VERSIONINFO): the fixed part's versions and the
// string table's entries (in UTF-8) of its first language.
struct VersionInfo {
    std::array<std::uint16_t, 4> fileVersion{};
    std::array<std::uint16_t, 4> productVersion{};
    std::map<std::string, std::string> strings;  // e.g. "ProductName" -> "zalrun"
};

std::optional<VersionInfo> ReadVersion(const std::string& data);

// Whether the DLL name is one of Windows' own (KERNEL32, msvcrt, the
// api-ms-win-* sets...), case-insensitively; the compiler's runtime DLLs
// (libgcc, libstdc++, libwinpthread) are not.
bool IsSystemDll(const std::string& name);

}  // namespace pe
