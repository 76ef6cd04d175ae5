#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: optimised, then under
# AddressSanitizer and UndefinedBehaviorSanitizer. The Windows builds (i686 and
# x86_64, cross-compiled with MinGW-w64, each with the tests' own Windows
# programs) come first: the optimised run reads the i686 files and runs the
# Windows programs under Wine (the i686 build under Wine's 32-bit loader where
# this machine runs 32-bit programs, the x86_64 build under wine64 where it
# does not; ZAL_WINDOWS_X86_64=ON takes the x86_64 path anywhere).
#
# The sanitizer build and its tests run beside the others, at a lower
# priority.
#
# Every stage runs, also after an earlier one failed; the run ends with one
# line per stage and exits non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh || exit 1
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
started_all=$SECONDS

# Runs the stage $1: the command after it, its output kept in a log (and
# shown unless $quiet is set). Writes the stage's summary line: passed or
# failed and how long it took, and for a stage with tests how many ran and
# how many were skipped.
stage() {
    local name=$1 log="$logs/$1.log" verdict=passed started=$SECONDS
    shift
    echo "=== $name"
    if [ -n "${quiet:-}" ]; then
        "$@" >"$log" 2>&1
    else
        "$@" 2>&1 | tee "$log"
        (exit "${PIPESTATUS[0]}")
    fi
    [ $? -eq 0 ] || verdict=FAILED
    local line="$name: $verdict in $((SECONDS - started)) s"
    local counted
    counted=$(grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$counted" ]; then
        local ran skipped
        ran=$(grep -Eo '[0-9]+$' <<<"$counted")
        skipped=$(grep -Ec '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
        line="$line, $ran tests run, $skipped skipped"
    elif grep -q 'Test project' "$log"; then
        line="$line, no test ran"
    fi
    echo "$line" >"$logs/$name.summary"
    echo "=== $line"
}

# The sanitizer build and tests in the background from the start (they need
# no Windows build; the log is shown when they end), at a lower priority, so
# that they take the processor time the other stages leave, most of all while
# the optimised tests wait on Wine's windows.
quiet=1 stage asan nice -n 10 cmake --workflow --preset asan &
asan=$!
stage mingw-i686 cmake --workflow --preset mingw-i686
stage mingw-x86_64 cmake --workflow --preset mingw-x86_64
# One test more than there are processors: the window tests mostly wait.
CTEST_PARALLEL_LEVEL=$((CTEST_PARALLEL_LEVEL + 1)) stage release cmake --workflow --preset release
wait "$asan"
echo "=== asan (its log: $logs/asan.log)"
cat "$logs/asan.log"
echo
echo "=== summary"
failed=0
for name in mingw-i686 mingw-x86_64 release asan; do
    line=$(cat "$logs/$name.summary" 2>/dev/null || echo "$name: did not end")
    grep -q ": passed" <<<"$line" || failed=1
    if [ "$name" = release ] && [ -f build/release/windows-tests.txt ]; then
        line="$line; $(cat build/release/windows-tests.txt)"
    fi
    echo "$line"
done
echo "all: $((SECONDS - started_all)) s"
exit "$failed"
