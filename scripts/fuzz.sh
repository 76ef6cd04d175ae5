#!/usr/bin/env bash
# Builds the fuzz targets (the `fuzz` preset: clang with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for the given
# number of seconds (default 60), then prints per target the executions, the
# executions per second, the coverage and the findings.
#
#   bash scripts/fuzz.sh [seconds] [target...]
#
# Targets: script_files str_to_list locale_text engine_text recovery_record
# reference_run
# (all by default). locale_text runs once in each of the locales UTF-8,
# CP1252 and KOI8-R, each for the given time.
#
# Each target starts from its seed corpus (fuzz/corpus/<target>) and the
# inputs kept from earlier runs (build/fuzz/corpus/<target>, which grows and
# stays out of the repository). What it finds (crash-*, leak-*, timeout-*,
# oom-* files) goes to build/fuzz/findings/<target>/; the full output to
# build/fuzz/logs/<target>.log. A finding that is fixed becomes a file in
# fuzz/regressions/<target>/, which the ordinary tests replay.
#
# The end-to-end target runs in libFuzzer's fork mode, so that a script that
# never ends (a timeout, -timeout) or takes too much memory (-rss_limit_mb)
# is counted and set aside rather than ending the run; the interpreter's own
# heap is limited to 64 MiB in this build.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
all=(script_files str_to_list locale_text engine_text recovery_record reference_run)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

build=build/fuzz
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
cmake --preset fuzz >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}" >/dev/null
bash fuzz/make_locales.sh "$build/locales"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$build/logs" "$build/run"
summary=()

# Runs one target; $1 the target, $2 a name for its log, the rest libFuzzer
# options.
run() {
    local target="$1" name="$2"
    shift 2
    local corpus="$build/corpus/$target" findings="$build/findings/$target"
    local log="$build/logs/$name.log" seeds="fuzz/corpus/$target"
    mkdir -p "$corpus" "$findings"
    # The program is copied first, so that a rebuild while it runs does not
    # change the program under test.
    local program="$build/run/fuzz_$name.$$"
    cp "$build/bin/fuzz_$target" "$program"
    local dict=()
    [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
    echo "fuzzing $name for ${seconds} s (log: $log)" >&2
    local before after
    before=$(find "$findings" -type f | wc -l)
    set +e
    "$program" -max_total_time="$seconds" -print_final_stats=1 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" "${dict[@]}" "$@" \
        "$corpus" "$seeds" >"$log" 2>&1
    local status=$?
    set -e
    rm -f "$program"
    after=$(find "$findings" -type f | wc -l)
    # Figures: the executions and their rate from the final statistics (or,
    # in fork mode, from the last status line: executions over its time),
    # the coverage from the last status line: edges ("cov") and features
    # ("ft").
    local figures
    figures=$(awk -v status="$status" -v found="$((after - before))" '
        /^#[0-9]+/ && / cov: / {
            for (i = 1; i <= NF; i++) {
                if ($i == "cov:") cov = $(i + 1)
                if ($i == "ft:") ft = $(i + 1)
                if ($i == "corp:") corp = $(i + 1)
                if ($i == "exec/s:" || $i == "exec/s") rate = $(i + 1)
                if ($i == "oom/timeout/crash:") otc = $(i + 1)
                if ($i == "time:") { seconds = $(i + 1); sub(/s$/, "", seconds) }
            }
            runs = $1; sub(/^#/, "", runs); sub(/:$/, "", runs)
        }
        /^stat::number_of_executed_units:/ { runs = $2 }
        /^stat::average_exec_per_sec:/ { rate = $2 }
        END {
            # Fork mode prints the last job'"'"'s rate: the average is wanted.
            if (otc != "" && seconds > 0) rate = int(runs / seconds)
            printf "executions %s, %s exec/s, coverage %s edges / %s features, corpus %s", runs, rate, cov, ft, corp
            if (otc != "") printf ", oom/timeout/crash %s", otc
            printf ", new findings %d, exit %d", found, status
        }' "$log")
    summary+=("$name: $figures")
}

for target in "${targets[@]}"; do
    case "$target" in
        locale_text)
            for locale in C.UTF-8 en_US.CP1252 ru_RU.KOI8-R; do
                LC_ALL="$locale" LOCPATH="$build/locales:/usr/lib/locale" \
                    run locale_text "locale_text.$locale"
            done
            ;;
        reference_run)
            run reference_run reference_run -fork=1 -ignore_timeouts=1 -ignore_ooms=1 \
                -ignore_crashes=1 -max_len=4096
            ;;
        *)
            run "$target" "$target"
            ;;
    esac
done

echo
echo "Fuzzing, ${seconds} s per target:"
for line in "${summary[@]}"; do echo "  $line"; done
echo "Findings are in $build/findings/<target>/."
