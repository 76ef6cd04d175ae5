# Sourced by the benchmarks that run Windows programs under Wine: chooses the
# build and the loader as the tests do. The i686 build (the product) runs
# under Wine's 32-bit loader where this machine runs 32-bit programs; where it
# runs none (the loader does not start), the x86_64 build runs under wine64.
# ZAL_WINDOWS_X86_64=ON takes the x86_64 path anywhere.
#
# Sets: windows_arch (i686 or x86_64), windows_default_build (the build
# folder to use when none is given), wine (the loader), wineserver, and
# exports WINEARCH; prints which build is measured and why.
#
#   source bench/windows_run.sh <repository root>
windows_root=${1:?usage: source bench/windows_run.sh <repository root>}
wineserver=/usr/lib/wine/wineserver
case "${ZAL_WINDOWS_X86_64:-OFF}" in
    1 | ON | on | YES | yes | TRUE | true) windows_forced=1 ;;
    *) windows_forced="" ;;
esac
if [ -z "$windows_forced" ] && /usr/lib/wine/wine --version 2>/dev/null | grep -q '^wine-'; then
    windows_arch=i686
    wine=/usr/lib/wine/wine
    export WINEARCH=win32
    echo "Measuring the i686 build under 32-bit Wine: this machine runs 32-bit programs"
elif /usr/lib/wine/wine64 --version 2>/dev/null | grep -q '^wine-'; then
    windows_arch=x86_64
    wine=/usr/lib/wine/wine64
    export WINEARCH=win64
    if [ -n "$windows_forced" ]; then
        echo "Measuring the x86_64 build under wine64: the x86_64 path was asked for (ZAL_WINDOWS_X86_64)"
    else
        echo "Measuring the x86_64 build under wine64: this machine runs no 32-bit programs"
    fi
else
    echo "No Wine runs on this machine (neither its 32-bit loader nor wine64)" >&2
    exit 1
fi
windows_default_build="$windows_root/build/mingw-$windows_arch"
