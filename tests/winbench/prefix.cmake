# Makes a fresh Wine prefix (of the kind WINEARCH: win32, the default, or
# win64) for the workbench's window tests at PREFIX with Wine's loader LOADER
# (through the shared prefix script), then sets what those tests need: no
# window manager runs on the test's screen, so Wine draws the windows' frames
# itself and manages the windows itself (a window the window manager is to
# manage has Wine wait two seconds, each time it is hidden, for a window
# manager to take note), and the screen has DPI dots per inch.
execute_process(
    COMMAND ${CMAKE_COMMAND} -DLOADER=${LOADER} -DWINESERVER=${WINESERVER} -DPREFIX=${PREFIX}
            -DWINEARCH=${WINEARCH}
            -P ${CMAKE_CURRENT_LIST_DIR}/../support/wine_prefix.cmake
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the Wine prefix could not be made")
endif()

if(NOT WINEARCH)
    set(WINEARCH win32)
endif()
set(wine_env WINEPREFIX=${PREFIX} WINEARCH=${WINEARCH} WINEDEBUG=-all)
foreach(setting
        "HKCU\\Software\\Wine\\X11 Driver;Decorated;REG_SZ;N"
        "HKCU\\Software\\Wine\\X11 Driver;Managed;REG_SZ;N"
        "HKCU\\Control Panel\\Desktop;LogPixels;REG_DWORD;${DPI}")
    list(GET setting 0 key)
    list(GET setting 1 name)
    list(GET setting 2 type)
    list(GET setting 3 value)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${wine_env}
                ${LOADER} reg add ${key} /v ${name} /t ${type} /d ${value} /f
        INPUT_FILE /dev/null
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output ERROR_VARIABLE output
        TIMEOUT 120)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "reg add ${key} ${name} failed (${result}):\n${output}")
    endif()
endforeach()
# The registry is written when Wine's server ends.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -w TIMEOUT 60)
