#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# when they are missing. The 32-bit Windows programs run under Debian's 32-bit
# Wine (wine32:i386), so the i386 architecture is added when it is not there;
# nothing else of the system's apt setup changes.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev fonts-dejavu-core
    fonts-wine
    hyperfine time
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    wine64 wine32:i386 dpkg-dev xvfb libx11-dev libxtst-dev qt6-qpa-plugins
    xdotool x11-xkb-utils
    at-spi2-core dbus python3-gi gir1.2-atspi-2.0
    acl
    python3 file lintian desktop-file-utils man-db
    clang clang-14 libclang-rt-14-dev locales
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

updated=""
if ! dpkg --print-foreign-architectures | grep -qx i386 &&
    [ "$(dpkg --print-architecture)" != i386 ]; then
    $sudo dpkg --add-architecture i386
    $sudo apt-get update -qq
    updated=1
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    [ -n "$updated" ] || $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
