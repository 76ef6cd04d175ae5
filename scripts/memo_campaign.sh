#!/usr/bin/env bash
# The memo beside QPlainTextEdit, a long differential campaign: seeded random
# runs of steps of every kind, in process (keys, typing, input methods'
# commits, preedits and selections, clicks, double and triple clicks,
# Shift+clicks, drags; workbench_memo_oracle_test --campaign) and through a
# real X server (layouts, their keys, dead keys, characters the keymap lacks;
# workbench_memo_x11_test --campaign). Each run that parts the editors is
# shrunk to the fewest steps that still part them after the same kind of
# step, and those are printed.
#
#   bash scripts/memo_campaign.sh [runs] [steps] [first seed] [build folder]
#
# Defaults: 20 runs of 2,000 steps in process and of 300 through the X
# server, seeds from 1, build/release (built first). Exits 1 when any run
# parted them.
set -uo pipefail
cd "$(dirname "$0")/.."
runs="${1:-20}"
steps="${2:-2000}"
first="${3:-1}"
build="${4:-build/release}"
[ -d "$build" ] || cmake --preset release >/dev/null
cmake --build "$build" --target workbench_memo_oracle_test workbench_memo_x11_test >/dev/null || exit 2
inside=() outside=()
for ((seed = first; seed < first + runs; ++seed)); do
    inside+=("$seed" "$steps")
    outside+=("$seed" "$(( steps < 300 ? steps : 300 ))")
done
status=0
echo "=== in process: $runs runs of $steps steps"
"$build/bin/workbench_memo_oracle_test" --campaign "${inside[@]}" 2>/dev/null || status=1
echo "=== through the X server: $runs runs of ${outside[1]} steps"
"$build/bin/workbench_memo_x11_test" --campaign "${outside[@]}" 2>/dev/null || status=1
exit "$status"
