#!/usr/bin/env bash
# zalrun.exe under Wine printing the 10 MB result of print_10mb.sh against
# the Linux zalrun printing the same text, both into /dev/null, timed side by
# side by hyperfine in one run. Both print in the ANSI code page 1252 (Wine's
# for LC_ALL=C.UTF-8; the Linux zalrun gets the same character set from
# LC_ALL=en_US.CP1252 where that locale exists, else UTF-8). Wine's console
# path is not Windows': the ratio says what Wine costs here, not how fast
# zalrun.exe is on Windows.
#
#   bash bench/runner/print_10mb_wine.sh [Linux build, default build/release]
#                                        [Windows build, default build/mingw-i686,
#                                         or build/mingw-x86_64 where this machine
#                                         runs no 32-bit programs]
#
# Prints hyperfine's table and its ratios; a run of zalrun.exe on short texts
# shows how much of the time is Wine starting up. Makes a Wine prefix of its own
# (about half a minute), removed at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(realpath "${1:-build/release}")"
source bench/windows_run.sh "$PWD"
windows="$(realpath "${2:-$windows_default_build}")"
cmake --build "$build" --target zalrun zal_double_recording >/dev/null
cmake --build "$windows" --target zalrun zal_double_recording >/dev/null

work="$(mktemp -d)"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows" "$work/texts" "$work/none"
cp "$build/bin/zalrun" "$build/doubles/recording/ZAL.dll" "$work/linux/"
cp "$windows/bin/zalrun.exe" "$windows/doubles/recording/ZAL.dll" "$work/windows/"

line=$'Zal interpreter \u0417\u0430\u043b \u0438\u043d\u0442\u0435\u0440\u043f\u0440\u0435\u0442\u0430\u0442\u043e\u0440 0123\r'
for _ in $(seq 131072); do printf '%s\n' "$line"; done | iconv -f UTF-8 -t UTF-16LE >"$work/texts/RunFile.utf16"
echo "result text: $(stat -c %s "$work/texts/RunFile.utf16") bytes of UTF-16"

export LC_ALL=C.UTF-8 ZAL_DOUBLE_TEXTS="$work/texts"
"$wine" wineboot --init </dev/null >/dev/null 2>&1
linux_locale=C.UTF-8
if locale -a 2>/dev/null | grep -qix 'en_US.cp1252'; then linux_locale=en_US.CP1252; fi
echo "Linux zalrun in $linux_locale"

# The third command prints the double's short default texts: Wine's start-up.
cd "$work"
hyperfine -N --warmup 3 --runs 20 \
    -n "zalrun.exe under Wine" "$wine $work/windows/zalrun.exe" \
    -n "zalrun (Linux)" "env LC_ALL=$linux_locale $work/linux/zalrun" \
    -n "zalrun.exe under Wine, short texts" \
    "env ZAL_DOUBLE_TEXTS=$work/none $wine $work/windows/zalrun.exe"
