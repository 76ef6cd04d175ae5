#!/usr/bin/env bash
# Prints the size of each file of the Windows release archive against its
# budget, and of the archive itself. Makes the archive from the i686 build
# first (default build/mingw-i686).
#
#   bash bench/release/sizes.sh [i686 build folder]
set -euo pipefail
build=$(cd "${1:-build/mingw-i686}" && pwd)
cmake --build "$build" --target package >/dev/null
archive=$(ls "$build"/zal-*-win32.zip)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$archive")
top=$(ls -d "$unpacked"/zal-*)

status=0
line() {  # name, bytes, budget in KB
    local kb=$((($2 + 1023) / 1024)) verdict=within
    if [ "$2" -gt $(($3 * 1024)) ]; then
        verdict=OVER
        status=1
    fi
    awk -v name="$1" -v kb="$kb" -v budget="$3" -v bytes="$2" -v verdict="$verdict" \
        'BEGIN { printf "%-22s %5d KB of %4d KB  %5.1f%%  %s\n", name, kb, budget,
                 bytes * 100 / (budget * 1024), verdict }'
}
# The budgets, in KB, as release/size_budgets.h gives them.
budget() {
    sed -n "s/.*$1 = \([0-9]*\) \* 1024;.*/\1/p" "$(dirname "$0")/../../release/size_budgets.h"
}
line zalbench.exe "$(stat -c %s "$top/zalbench.exe")" "$(budget kZalbenchBudget)"
line zalrun.exe "$(stat -c %s "$top/zalrun.exe")" "$(budget kZalrunBudget)"
line ZAL.dll "$(stat -c %s "$top/ZAL.dll")" "$(budget kZalDllBudget)"
line "$(basename "$archive")" "$(stat -c %s "$archive")" "$(budget kArchiveBudget)"
exit $status
