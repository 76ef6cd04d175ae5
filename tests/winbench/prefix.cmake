# Makes a fresh Wine prefix (of the kind WINEARCH: win32, the default, or
# win64) for the workbench's window tests at PREFIX with Wine's loader LOADER
# (through the shared prefix script; a copy of TEMPLATE when given), then
# sets what those tests need: no window manager runs on the test's screen, so
# Wine draws the windows' frames itself and manages the windows itself (a
# window left to a window manager has Wine wait two seconds, each time it is
# hidden, for one to take note), and the screen has DPI dots per inch.
execute_process(
    COMMAND ${CMAKE_COMMAND} -DLOADER=${LOADER} -DWINESERVER=${WINESERVER} -DPREFIX=${PREFIX}
            -DWINEARCH=${WINEARCH} -DTEMPLATE=${TEMPLATE}
            -P ${CMAKE_CURRENT_LIST_DIR}/../support/wine_prefix.cmake
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the Wine prefix could not be made")
endif()

if(NOT WINEARCH)
    set(WINEARCH win32)
endif()
set(wine_env WINEPREFIX=${PREFIX} WINEARCH=${WINEARCH} WINEDEBUG=-all)
# All the settings in one import (each start of Wine in a new prefix takes
# seconds).
# (A DWORD is written as its eight hexadecimal digits.)
math(EXPR dpi_hex "0x100000000 + ${DPI}" OUTPUT_FORMAT HEXADECIMAL)
string(SUBSTRING ${dpi_hex} 3 8 dpi_hex)
set(settings ${PREFIX}.reg)
file(WRITE ${settings} "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"
    "\"Decorated\"=\"N\"\r\n"
    "\"Managed\"=\"N\"\r\n\r\n"
    "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
    "\"LogPixels\"=dword:${dpi_hex}\r\n")
string(REPLACE "/" "\\" windows_settings "Z:${settings}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${wine_env}
            ${LOADER} reg import ${windows_settings}
    INPUT_FILE /dev/null
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output ERROR_VARIABLE output
    TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "reg import ${settings} failed (${result}):\n${output}")
endif()
# The registry is written when Wine's server ends.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -w TIMEOUT 60)
