#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: optimised, then under
# AddressSanitizer and UndefinedBehaviorSanitizer. The Windows builds (i686 and
# x86_64, cross-compiled with MinGW-w64) come first: the optimised run reads
# the i686 files and runs the Windows programs under Wine (the i686 build
# under Wine's 32-bit loader where this machine runs 32-bit programs, the
# x86_64 build under wine64 where it does not; ZAL_WINDOWS_X86_64=ON takes
# the x86_64 path anywhere).
#
# Every stage runs, also after an earlier one failed; the run ends with one
# line per stage and exits non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh || exit 1
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

logs=build/test-logs
mkdir -p "$logs"
summary=()
failed=0

# Runs the workflow preset $1, keeping its output in a log, and adds its line
# to the summary: passed or failed, and for a stage with tests how many ran
# and how many were skipped.
stage() {
    local name=$1 log="$logs/$1.log" verdict=passed started=$SECONDS
    echo "=== $name"
    cmake --workflow --preset "$name" 2>&1 | tee "$log"
    if [ "${PIPESTATUS[0]}" -ne 0 ]; then
        verdict=FAILED
        failed=1
    fi
    local line="$name: $verdict in $((SECONDS - started)) s"
    local counted
    counted=$(grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$counted" ]; then
        local ran skipped
        ran=$(grep -Eo '[0-9]+$' <<<"$counted")
        skipped=$(grep -Ec '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
        line="$line, $ran tests run, $skipped skipped"
        # The sanitizer run leaves the Windows tests out.
        if [ "$name" = release ] && [ -f "build/$name/windows-tests.txt" ]; then
            line="$line; $(cat "build/$name/windows-tests.txt")"
        fi
    elif grep -q 'Test project' "$log"; then
        line="$line, no test ran"
    fi
    summary+=("$line")
}

stage mingw-i686
stage mingw-x86_64
stage release
stage asan

echo
echo "=== summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
