#!/usr/bin/env bash
# Makes the single-byte locales the text conversion is fuzzed in, from the
# system's locale sources (Debian's `locales`), into the given folder; a
# program finds them with LOCPATH=<folder>. Locales already made are kept.
set -euo pipefail
dest="${1:?usage: make_locales.sh <folder>}"
mkdir -p "$dest"
for locale in en_US:CP1252 ru_RU:KOI8-R; do
    name="${locale%%:*}.${locale##*:}"
    [ -e "$dest/$name/LC_CTYPE" ] && continue
    # localedef warns about details of the sources (and exits 1 for them)
    # while still writing a usable locale: what counts is that LC_CTYPE is there.
    localedef -c -i "${locale%%:*}" -f "${locale##*:}" "$dest/$name" >/dev/null 2>&1 || true
    if [ ! -e "$dest/$name/LC_CTYPE" ]; then
        echo "make_locales.sh: could not make $name (needs localedef and Debian's locales)" >&2
        exit 1
    fi
done
