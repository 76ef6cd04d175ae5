#!/usr/bin/env bash
# Builds zalrun with the project's own ZAL.dll and runs it on examples/script.es.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release --target zalrun zal_reference >/dev/null
cd examples
exec ../build/release/bin/zalrun
