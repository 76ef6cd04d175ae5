# Which Windows build the Windows tests run, and under which Wine.
#
# The product is the i686 build, run under Wine's 32-bit loader. Some
# machines run no 32-bit x86 code at all (the kernel refuses the loader with
# "Exec format error"); there the x86_64 build of the same code runs under
# wine64 instead. Which kind this machine is, is found out by trying: the
# loader is asked for its version, and only a loader that answers counts.
#
# zal_choose_windows_run(<loader32> <loader64> <force_x86_64> <arch_var> <reason_var>)
#   loader32, loader64: Wine's 32-bit and 64-bit loaders (empty: not found)
#   force_x86_64:       true to take the x86_64 path even where 32-bit runs
# Sets <arch_var> to i686, x86_64 or none, and <reason_var> to one line
# saying which build runs under which loader and why.

# True in <result_var> when the loader runs here and says it is Wine.
function(zal_wine_loader_runs loader result_var)
    set(runs FALSE)
    if(loader AND EXISTS "${loader}")
        execute_process(COMMAND "${loader}" --version
                        INPUT_FILE /dev/null
                        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
                        TIMEOUT 60)
        if(result STREQUAL "0" AND output MATCHES "^wine-")
            set(runs TRUE)
        endif()
    endif()
    set(${result_var} ${runs} PARENT_SCOPE)
endfunction()

function(zal_choose_windows_run loader32 loader64 force_x86_64 arch_var reason_var)
    zal_wine_loader_runs("${loader64}" runs64)
    if(force_x86_64)
        if(runs64)
            set(arch x86_64)
            set(reason "x86_64 under wine64: the x86_64 path was asked for (ZAL_WINDOWS_X86_64)")
        else()
            set(arch none)
            set(reason "none: the x86_64 path was asked for, but wine64 does not run here")
        endif()
    else()
        zal_wine_loader_runs("${loader32}" runs32)
        if(runs32)
            set(arch i686)
            set(reason "i686 under 32-bit Wine: this machine runs 32-bit programs")
        elseif(runs64)
            set(arch x86_64)
            set(reason "x86_64 under wine64: this machine runs no 32-bit programs")
        else()
            set(arch none)
            set(reason "none: neither Wine's 32-bit loader nor wine64 runs on this machine")
        endif()
    endif()
    set(${arch_var} ${arch} PARENT_SCOPE)
    set(${reason_var} "${reason}" PARENT_SCOPE)
endfunction()
