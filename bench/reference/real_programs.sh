#!/usr/bin/env bash
# zalrun with the project's ZAL.dll against QuickJS's own command-line shell
# `qjs`, built from the same source (qjs_shell.sh), on scripts shaped like the programs people run
# (bench/reference/programs/):
#   splay       a splay tree of 30,000 nodes, each a few small objects, made,
#               walked and dropped
#   raytracer   a ray tracer whose arithmetic makes a new vector object at
#               every step: many short-lived objects
#   simulation  an object-heavy simulation: people on a grid of string-keyed
#               cells, event records made and summed each step
# Each program is run ROUNDS times by each command, the commands interleaved
# (the order swaps each round) so that a busy machine disturbs both alike.
# Printed per program: the shortest wall-clock time and the shortest CPU time
# (user + system) of each, the peak resident memory (the largest resident set,
# /usr/bin/time's %M), and the ratios zalrun / qjs. Targets: time within
# 1.05, peak memory within 1.05.
#
#   bash bench/reference/real_programs.sh [build folder] [rounds] [other ZAL.dll]
#
# The build folder defaults to build/release and the rounds to 5. With another
# ZAL.dll (an older build, say), zalrun is also run with that library in the
# same rounds ("zalrun+other"), so that the two libraries are compared side
# by side as well.
# Needs /usr/bin/time (Debian's `time`).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(realpath "${1:-build/release}")"
rounds="${2:-5}"
other="${3:-}"
[ -n "$other" ] && other="$(realpath "$other")"
cmake --build "$build" --target zalrun zal_reference >/dev/null
qjs="$(bash bench/reference/qjs_shell.sh "$build")"
programs=(splay raytracer simulation)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
commands=(zalrun qjs)
[ -n "$other" ] && commands+=(other)
for program in "${programs[@]}"; do
    for command in "${commands[@]}"; do mkdir -p "$work/$program/$command"; done
    cp bench/reference/programs/$program.es "$work/$program/zalrun/script.es"
    cp "$build/bin/zalrun" "$build/bin/ZAL.dll" "$work/$program/zalrun/"
    if [ -n "$other" ]; then
        cp "$work/$program/zalrun/script.es" "$build/bin/zalrun" "$work/$program/other/"
        cp "$other" "$work/$program/other/ZAL.dll"
    fi
done

# measure PROGRAM COMMAND: one run; appends "nanoseconds cpu-seconds KB" to
# $work/PROGRAM.COMMAND. zalrun runs script.es from its folder with standard
# input empty, as a user who presses no key; qjs runs the same file.
measure() {
    local program="$1" command="$2" folder="$work/$1/$2"
    local run=(./zalrun)
    [ "$command" = qjs ] && run=("$qjs" "$work/$program/zalrun/script.es")
    local start end
    start=$(date +%s%N)
    (cd "$folder" && /usr/bin/time -f "%U %S %M" -o "$work/usage" "${run[@]}" </dev/null >"$work/out")
    end=$(date +%s%N)
    read -r user system kb <"$work/usage"
    echo "$((end - start)) $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $kb" >>"$work/$program.$command"
    if [ "$command" != qjs ] && ! grep -aq "^Result: $program: " "$work/out"; then
        echo "$program: zalrun ($command) did not give the program's result:" >&2
        cat "$work/out" >&2
        exit 1
    fi
}

for ((round = 0; round < rounds; round++)); do
    for program in "${programs[@]}"; do
        order=("${commands[@]}")
        if ((round % 2 == 1)); then
            order=()
            for ((i = ${#commands[@]} - 1; i >= 0; i--)); do order+=("${commands[i]}"); done
        fi
        for command in "${order[@]}"; do measure "$program" "$command"; done
    done
done

# The shortest of each column.
least() { sort -n -k"$2" "$1" | head -1 | awk -v k="$2" '{ print $k }'; }

printf '%-11s %-13s %9s %9s %9s   %s\n' program command "wall s" "cpu s" "peak MB" "ratio to qjs: wall, cpu, memory"
for program in "${programs[@]}"; do
    qjs_wall=$(least "$work/$program.qjs" 1)
    qjs_cpu=$(least "$work/$program.qjs" 2)
    qjs_kb=$(least "$work/$program.qjs" 3)
    for command in "${commands[@]}"; do
        wall=$(least "$work/$program.$command" 1)
        cpu=$(least "$work/$program.$command" 2)
        kb=$(least "$work/$program.$command" 3)
        name="$command"
        [ "$command" = other ] && name="zalrun+other"
        awk -v p="$program" -v c="$name" -v w="$wall" -v u="$cpu" -v k="$kb" \
            -v mw="$qjs_wall" -v mu="$qjs_cpu" -v mk="$qjs_kb" 'BEGIN {
            printf "%-11s %-13s %9.3f %9.2f %9.1f", p, c, w / 1e9, u, k / 1024
            if (c != "qjs")
                printf "   %.3f, %.3f, %.3f", w / mw, (mu > 0 ? u / mu : 0), k / mk
            printf "\n"
        }'
    done
done
echo "(the shortest of $rounds interleaved runs; targets: time within 1.05, memory within 1.05)"
