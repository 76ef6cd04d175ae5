// The system's MuJS archive is compiled as position-independent executable
// code, which reaches the C library's stdout and stderr variables directly,
// and that cannot be linked into a shared library. The build renames those two
// references in a copy of the archive to the variables below, which this
// library defines and sets to the process's streams when it is loaded.
#include <cstdio>

extern "C" {
__attribute__((visibility("hidden"))) std::FILE* zal_mujs_stdout = stdout;
__attribute__((visibility("hidden"))) std::FILE* zal_mujs_stderr = stderr;
}
