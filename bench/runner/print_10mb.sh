#!/usr/bin/env bash
# zalrun printing a 10 MB result against iconv converting the same UTF-16
# text to the same character set, both into /dev/null, timed side by side by
# hyperfine in one run. The result comes from the recording test double, which
# hands over a UTF-16 file as it is.
#
#   bash bench/runner/print_10mb.sh [build folder, default build/release]
#
# Prints hyperfine's table and its ratio ("... times faster than ...").
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(realpath "${1:-build/release}")"
cmake --build "$build" --target zalrun zal_double_recording >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$build/bin/zalrun" "$build/doubles/recording/ZAL.dll" "$work/"
mkdir "$work/texts"

# Latin and Cyrillic mixed, CR LF lines: 40 characters a line, so 131072
# lines make 5 Mi characters, 10 MiB of UTF-16.
line=$'Zal interpreter \u0417\u0430\u043b \u0438\u043d\u0442\u0435\u0440\u043f\u0440\u0435\u0442\u0430\u0442\u043e\u0440 0123\r'
for _ in $(seq 131072); do printf '%s\n' "$line"; done | iconv -f UTF-8 -t UTF-16LE >"$work/texts/RunFile.utf16"
echo "result text: $(stat -c %s "$work/texts/RunFile.utf16") bytes of UTF-16"

cd "$work"
export LC_ALL=C.UTF-8 ZAL_DOUBLE_TEXTS="$work/texts"
hyperfine -N --warmup 3 --runs 30 \
    -n zalrun "$work/zalrun" \
    -n iconv "iconv -f UTF-16LE -t UTF-8 $work/texts/RunFile.utf16"
