#!/usr/bin/env bash
# zalbench.exe under Wine: a click on Run whose log has 200,000 lines, against
# setting the same text into the Log control in one WM_SETTEXT (or, with
# "result", a click whose result has 100,000 characters against one
# WM_SETTEXT of it into the Result control), measured side by side in one
# session of the window, alternately, several times each, both on the
# program's own thread (the test hook times them there); prints the medians
# and their ratio.
#
#   bash bench/winbench/click_vs_settext.sh [windows-build] [log|result]
#
# windows-build (default build/mingw-i686, or build/mingw-x86_64 where this
# machine runs no 32-bit programs: bench/windows_run.sh) holds zalbench.exe,
# the doubles, and the test driver and its hook (in probes/). A fresh Wine
# prefix and a virtual X screen are made for the run.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/windows_run.sh" "$root"
windows_build=$(cd "${1:-$windows_default_build}" && pwd)
driver=$windows_build/probes/winbench_driver.exe
hook=$windows_build/probes/winbench_hook.dll
what=${2:-log}
rounds=5
lines=200000
chars=100000

for needed in "$driver" "$hook" "$windows_build/bin/zalbench.exe"; do
    [ -e "$needed" ] || { echo "missing: $needed" >&2; exit 1; }
done
loader=$wine

work=$(mktemp -d)
prefix=$work/prefix
xvfb_pid=""
cleanup() {
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake -DLOADER="$loader" -DWINESERVER="$wineserver" -DPREFIX="$prefix" -DDPI=96 -DWINEARCH="$WINEARCH" \
    -P "$root/tests/winbench/prefix.cmake" > /dev/null

# A virtual screen: Xvfb tells its display number on the pipe.
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1200x24 -nolisten tcp 2>/dev/null & echo "pid $!"; wait)
read -r _ xvfb_pid <&3
read -r display <&3
# X resources that nothing reads, as the window tests give: without any, Xlib
# looks for resource files again each time Wine selects a font.
echo "winbench.screen: virtual" >"$work/xresources"
export XENVIRONMENT=$work/xresources

cp "$windows_build/bin/zalbench.exe" "$windows_build/doubles/recording/ZAL.dll" "$work/"
mkdir "$work/texts"
if [ "$what" = result ]; then
    # The result: words up to 100,000 characters, shown as they are.
    awk -v n=$chars 'BEGIN { s = "Start"; while (length(s) < n) s = s " word"; printf "%s", substr(s, 1, n) }' \
        > "$work/texts/RunText.txt"
    cp "$work/texts/RunText.txt" "$work/shown.txt"
    control=Result
    label="a $chars-character result"
else
    # The interpreter's log: 200,000 lines ending in CR LF. The Log control
    # then shows them joined by CR LF, without the last one.
    awk -v n=$lines 'BEGIN { for (i = 1; i <= n; i++) printf "log line %d of the long run\r\n", i }' \
        > "$work/texts/GetLog.txt"
    head -c -2 "$work/texts/GetLog.txt" > "$work/shown.txt"
    control=Log
    label="a $lines-line log"
fi

windows() { echo "Z:$1" | tr / '\\'; }
commands="start zalbench.exe"$'\n'"hook $(windows "$hook")"$'\n'
for _ in $(seq $rounds); do
    commands+="time click Run"$'\n'"time set $control"$'\n'
done
commands+="close"$'\n'
(cd "$work" && printf '%s' "$commands" |
    DISPLAY=:$display WINEPREFIX=$prefix WINEDEBUG=-all LC_ALL=C.UTF-8 \
    ZAL_DOUBLE_TEXTS=$(windows "$work/texts") WINBENCH_TEXT=$(windows "$work/shown.txt") \
    WINBENCH_REPORT=$(windows "$work/report") "$loader" "$driver" > /dev/null)

# The times alternate: click, WM_SETTEXT, click, ...
sed -n 's/^ms=//p' "$work/report" > "$work/times"
sort_median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
click=$(awk 'NR % 2 == 1' "$work/times" | sort_median)
set=$(awk 'NR % 2 == 0' "$work/times" | sort_median)
echo "times (ms, click and WM_SETTEXT alternately):" $(cat "$work/times")
awk -v c="$click" -v s="$set" -v label="$label" -v rounds=$rounds 'BEGIN {
    printf "click with %s: median %9.1f ms over %d runs\n", label, c, rounds
    printf "WM_SETTEXT of the same text: median %9.1f ms over %d runs\n", s, rounds
    printf "ratio click / WM_SETTEXT:    %.2f\n", c / s
}'
