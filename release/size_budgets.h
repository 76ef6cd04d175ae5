// What each file of the Windows release archive (stripped, as the archive
// holds it) and the archive itself may take, in bytes. The archive's test
// fails past them; bench/release/sizes.sh prints the files against them.
#pragma once

#include <cstdint>

namespace release {

inline constexpr std::uint64_t kZalbenchBudget = 512 * 1024;
inline constexpr std::uint64_t kZalrunBudget = 320 * 1024;
// The project's ZAL.dll over QuickJS at -Os (794,126 bytes), with room for
// the engine's next release.
inline constexpr std::uint64_t kZalDllBudget = 800 * 1024;
inline constexpr std::uint64_t kArchiveBudget = 1024 * 1024;

}  // namespace release
