# Makes a fresh Wine prefix at PREFIX with Wine's loader LOADER and server
# WINESERVER, of the kind WINEARCH (win32, the default, or win64): the old
# one's server is stopped and the folder removed first. No display is used,
# and Wine's offers to install Mono and Gecko are turned off, so nothing waits
# for a person. Ends once Wine's server has written the new prefix's registry.
#
# With TEMPLATE, a prefix this script made before (and that no program uses),
# the new prefix is a copy of it: a second of copying instead of Wine's half
# a minute of setting a prefix up.
if(NOT WINEARCH)
    set(WINEARCH win32)
endif()
set(wine_env WINEPREFIX=${PREFIX} WINEARCH=${WINEARCH} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
if(EXISTS ${PREFIX})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -k
                    OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
endif()
file(REMOVE_RECURSE ${PREFIX})
if(TEMPLATE)
    if(NOT EXISTS ${TEMPLATE}/system.reg)
        message(FATAL_ERROR "no Wine prefix at ${TEMPLATE} to copy")
    endif()
    # (cp -a keeps the drives' links as links: Z: is the Unix root.)
    execute_process(COMMAND cp -a ${TEMPLATE} ${PREFIX} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the Wine prefix ${TEMPLATE} could not be copied to ${PREFIX}")
    endif()
    return()
endif()
# Output goes to a file: Wine's server, started here and staying on, would
# hold a pipe open.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${wine_env}
            ${LOADER} wineboot --init
    INPUT_FILE /dev/null OUTPUT_FILE ${PREFIX}.log ERROR_FILE ${PREFIX}.log
    RESULT_VARIABLE result TIMEOUT 300)
if(result EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -w
                    INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET TIMEOUT 120)
endif()
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/system.reg)
    file(READ ${PREFIX}.log output)
    message(FATAL_ERROR "wineboot failed (${result}):\n${output}")
endif()
