#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: optimised, then under
# AddressSanitizer and UndefinedBehaviorSanitizer. The Windows builds (i686 and
# x86_64, cross-compiled with MinGW-w64) come first: the optimised run checks
# their files and runs the i686 programs under Wine's 32-bit loader.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset mingw-i686
cmake --workflow --preset mingw-x86_64
cmake --workflow --preset release
cmake --workflow --preset asan
