#!/usr/bin/env bash
# Remakes the README's picture of the workbench: workbench_screenshot runs
# the example script in the window under the openbox window manager on a
# virtual X screen (Debian packages xvfb and openbox), and saves the window
# with its frame as docs/zalbench.png (or the script and picture given), the
# Edit menu open (or the menu given; "" for none).
#   bash tests/workbench/screenshot.sh [BUILD_FOLDER [SCRIPT PICTURE [MENU]]]
#   (default build/release, examples/script.es, docs/zalbench.png, Edit)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
script=$(realpath "${2:-$root/examples/script.es}")
picture=$(realpath -m "${3:-$root/docs/zalbench.png}")
menu=${4-Edit}
program=$build/bin/workbench_screenshot
for tool in xvfb-run openbox; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (apt-get install xvfb openbox)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "screenshot.sh: build workbench_screenshot in $build first" >&2; exit 1; }
[ -f "$build/bin/ZAL.dll" ] || { echo "screenshot.sh: build the project's ZAL.dll (zal_reference) in $build first" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" bash -c '
    openbox & manager=$!
    sleep 1
    "$1" "$2" "$3" ${4:+"$4"}; status=$?
    kill "$manager"
    exit "$status"' _ "$program" "$script" "$picture" "$menu"
echo "$picture remade"
