#!/usr/bin/env bash
# How large a log zalbench.exe shows (the build the Windows tests run: the
# i686 one under Wine's 32-bit loader, or the x86_64 one under wine64 where
# this machine runs no 32-bit programs; the first line printed says which):
# runs the window test of the huge log with logs of each size given (in
# millions of characters, default 140 280 420) and prints what Log took
# and how long the test ran. A size the window cannot hold shows as Log's one
# line saying so (49 characters). The test checks the shown length only for a
# whole number of its 70-character lines (140 and 280 are; 300 is not, and
# fails that check while showing every character).
#
#   bash bench/winbench/largest_log.sh [linux build folder] [sizes...]
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
shift || true
sizes=("${@:-140 280 420}")
cat "$build/windows-tests.txt"
prefix="$build/tests/winbench/wine-prefix-144"
[ -d "$prefix" ] || ctest --test-dir "$build" -R 'winbench.prefix144' >/dev/null
for millions in ${sizes[*]}; do
    start=$(date +%s)
    verdict=passed
    out=$(WINBENCH_LOG_CHARACTERS=$((millions * 1000000)) WINBENCH_PREFIX="$prefix" \
        "$build/bin/winbench_window_test" --gtest_filter='WorkbenchHugeLog.*' 2>&1) ||
        verdict=FAILED
    took=$(grep -o 'Log took [0-9]* of [0-9]* characters' <<<"$out" || echo "no figure")
    echo "${millions} M characters: $took, test $verdict in $(($(date +%s) - start)) s"
done
