#!/usr/bin/env bash
# Builds QuickJS's own command-line shell `qjs` from the QuickJS source the
# build folder's ZAL.dll was compiled from (its quickjs-source, fetched by
# scripts/quickjs_source.sh), with QuickJS's own Makefile, into
# <build folder>/qjs-shell/qjs, once; prints the program's path. The
# benchmarks compare zalrun with the project's ZAL.dll against it.
#
#   bash bench/reference/qjs_shell.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(realpath "${1:-build/release}")"
source_dir="$build/quickjs-source/quickjs"
shell_dir="$build/qjs-shell"
if [ ! -x "$shell_dir/qjs" ]; then
    [ -f "$source_dir/quickjs.c" ] || bash scripts/quickjs_source.sh "$build/quickjs-source" >&2
    rm -rf "$shell_dir"
    cp -r "$source_dir" "$shell_dir"
    make -C "$shell_dir" -j"$(nproc)" qjs >&2
fi
echo "$shell_dir/qjs"
