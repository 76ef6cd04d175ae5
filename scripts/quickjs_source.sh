#!/usr/bin/env bash
# Fetches Debian's source package of QuickJS, version $version below, with
# apt's source client and unpacks it into the given folder, as
# <folder>/quickjs (the build compiles its C files into one static library
# that ZAL.dll links). Does nothing when <folder>/quickjs holds that version.
#
# The package is in Debian's trixie suite. Its deb-src line is derived from
# the machine's own configured Debian archive (its URI and keyring, with the
# suite trixie), and apt's lists and cache for this live in <folder>/apt:
# nothing of the system's apt configuration or state changes. apt checks the
# package's files against the suite's signed index; the version unpacked is
# checked against the one asked for.
set -euo pipefail

version=2025.04.26-1
upstream=2025-04-26

dest="${1:?usage: quickjs_source.sh <folder>}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
# Two builds may fetch into the same folder at once: one waits for the other.
exec 9>"$dest/.lock"
flock 9
if [ -f "$dest/quickjs/quickjs.c" ] && [ "$(cat "$dest/quickjs/VERSION" 2>/dev/null)" = "$upstream" ]; then
    exit 0
fi

apt_dir="$dest/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
: >"$apt_dir/sources.list"
rm -f "$apt_dir/sources.list.d/"*

# The Debian archive's URI (not its security archive) and the keyring it is
# signed with, from the one-line or the deb822 sources.
uri=""
keyring=""
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    line="$(grep -E '^[[:space:]]*deb[[:space:]]' "$list" | grep -i debian | grep -vi security | head -n 1 || true)"
    [ -n "$line" ] || continue
    uri="$(sed -E 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/' <<<"$line")"
    keyring="$(sed -n -E 's/.*signed-by=([^] ]+).*/\1/p' <<<"$line")"
    break
done
if [ -z "$uri" ]; then
    for sources in /etc/apt/sources.list.d/*.sources; do
        [ -f "$sources" ] || continue
        stanza="$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
            tolower($0) ~ /debian/ && tolower($0) !~ /security/ && $0 ~ /(^|\n)Types:[^\n]*deb([ \t\n]|$)/ {
                print; exit
            }' "$sources")"
        [ -n "$stanza" ] || continue
        uri="$(sed -n -E 's/^URIs:[[:space:]]*([^[:space:]]+).*/\1/p' <<<"$stanza" | head -n 1)"
        keyring="$(sed -n -E 's/^Signed-By:[[:space:]]*([^[:space:]]+).*/\1/p' <<<"$stanza" | head -n 1)"
        [ -n "$uri" ] && break
    done
fi
if [ -z "$uri" ]; then
    echo "quickjs_source.sh: no Debian archive is configured in /etc/apt to derive a deb-src line from" >&2
    exit 1
fi
{
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: trixie"
    echo "Components: main"
    [ -z "$keyring" ] || echo "Signed-By: $keyring"
} >"$apt_dir/sources.list.d/trixie-source.sources"

apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${apt_options[@]}" -qq update
work="$apt_dir/unpack"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get "${apt_options[@]}" -qq source "quickjs=$version" >/dev/null)
unpacked="$(find "$work" -mindepth 2 -maxdepth 2 -name quickjs.c -printf '%h\n' | head -n 1)"
if [ -z "$unpacked" ]; then
    echo "quickjs_source.sh: no QuickJS source with quickjs.c was unpacked" >&2
    exit 1
fi
if [ "$(cat "$unpacked/VERSION" 2>/dev/null)" != "$upstream" ]; then
    echo "quickjs_source.sh: the unpacked QuickJS is not version $upstream" >&2
    exit 1
fi
rm -rf "$dest/quickjs"
mv "$unpacked" "$dest/quickjs"
rm -rf "$work"
