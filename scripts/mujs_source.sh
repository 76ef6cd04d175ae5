#!/usr/bin/env bash
# Fetches Debian's source package of MuJS with apt's source client and unpacks
# it into the given folder, as <folder>/mujs (the build compiles its one.c into
# the Windows ZAL.dll). Does nothing when <folder>/mujs/one.c is there.
#
# The source lines are derived from the machine's own configured Debian
# sources (deb -> deb-src), and apt's lists and cache for this live in
# <folder>/apt: nothing of the system's apt configuration or state changes.
set -euo pipefail

dest="${1:?usage: mujs_source.sh <folder>}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
# Two builds may fetch into the same folder at once: one waits for the other.
exec 9>"$dest/.lock"
flock 9
if [ -f "$dest/mujs/one.c" ]; then
    exit 0
fi

apt_dir="$dest/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
: >"$apt_dir/sources.list"
rm -f "$apt_dir/sources.list.d/"*

# One-line style: "deb [options] uri suite components" becomes "deb-src ...".
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$list" | grep -i debian >>"$apt_dir/sources.list" || true
done
# deb822 style: every stanza that names Debian's archive, with its Types
# turned into deb-src.
for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         tolower($0) ~ /debian/ && $0 ~ /(^|\n)Types:[^\n]*deb([ \t\n]|$)/ {
             sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
         }' "$sources" >"$apt_dir/sources.list.d/$(basename "$sources")"
done

if ! grep -qs . "$apt_dir/sources.list" "$apt_dir/sources.list.d/"*; then
    echo "mujs_source.sh: no Debian sources are configured in /etc/apt to derive deb-src lines from" >&2
    exit 1
fi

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
(cd "$work" && apt-get "${apt_options[@]}" -qq source mujs >/dev/null)
unpacked="$(find "$work" -mindepth 2 -maxdepth 2 -name one.c -printf '%h\n' | head -n 1)"
if [ -z "$unpacked" ]; then
    echo "mujs_source.sh: no MuJS source with one.c was unpacked" >&2
    exit 1
fi
rm -rf "$dest/mujs"
mv "$unpacked" "$dest/mujs"
rm -rf "$work"
