#!/usr/bin/env bash
# zalrun with the project's ZAL.dll against QuickJS's own command-line shell
# `qjs`, built from the same source (qjs_shell.sh), on the same scripts, timed
# side by side by hyperfine in one run:
#   compute-heavy  a loop of function calls and arithmetic, half a second or
#                  so; target: zalrun within 1.05 times qjs's time
#   start-up       an empty script; target: within 1.05 times
# zalrun runs script.es from its folder with standard input empty, as a user
# who presses no key; qjs runs the same file. The start-up comparison also
# times zalrun with the recording test double, a ZAL.dll that does nothing:
# the share of zalrun's start-up that is not the interpreter library's.
#
#   bash bench/reference/zalrun_vs_qjs.sh [build folder, default build/release]
#
# Needs hyperfine (scripts/deps.sh installs it). Prints hyperfine's tables,
# then each ratio zalrun / qjs of the mean, the median and
# the shortest times (on a busy machine the shortest are the least disturbed).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(realpath "${1:-build/release}")"
cmake --build "$build" --target zalrun zal_reference zal_double_recording >/dev/null
qjs="$(bash bench/reference/qjs_shell.sh "$build")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for case in heavy empty; do
    mkdir "$work/$case"
    cp "$build/bin/zalrun" "$build/bin/ZAL.dll" "$work/$case/"
done
cat >"$work/heavy/script.es" <<'SCRIPT'
function mix(a, b) { return (a * 31 + b) % 1000003; }
var sum = 0;
for (var i = 0; i < 4000000; i++) sum = mix(sum, i);
sum
SCRIPT
: >"$work/empty/script.es"
mkdir "$work/double"
cp "$build/bin/zalrun" "$build/doubles/recording/ZAL.dll" "$work/double/"

# compare NAME RUNS WARMUP [hyperfine arguments]: times both front ends in
# $work/NAME (and whatever else the arguments name) and prints each ratio to
# qjs.
compare() {
    local name="$1" runs="$2" warmup="$3"
    shift 3
    (cd "$work/$name" &&
        hyperfine -N --runs "$runs" --warmup "$warmup" --export-csv "$work/$name.csv" \
            -n zalrun "$work/$name/zalrun" -n qjs "$qjs $work/$name/script.es" "$@")
    awk -F, -v name="$name" '
        NR > 1 { command[NR] = $1; mean[$1] = $2; median[$1] = $4; shortest[$1] = $7 }
        END {
            for (i = 2; i <= NR; i++) {
                c = command[i]
                if (c == "qjs") continue
                printf "%s: %s / qjs = %.3f (mean), %.3f (median), %.3f (shortest)\n", name, c,
                    mean[c] / mean["qjs"], median[c] / median["qjs"], shortest[c] / shortest["qjs"]
            }
        }
    ' "$work/$name.csv" | tee -a "$work/ratios"
}

compare heavy 10 1
compare empty 300 20 -n "zalrun with the test double" "$work/double/zalrun"
echo
echo "Ratios (targets: heavy within 1.05, empty within 1.05):"
cat "$work/ratios"
