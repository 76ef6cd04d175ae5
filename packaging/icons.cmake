# zalbench's icon in the freedesktop hicolor theme, drawn at build time from
# the drawing of the Windows icon (packaging/draw_icons.py over
# workbench/win32/draw_icon.py) into ${ZAL_ICON_DIR}: <n>x<n>/apps/zalbench.png
# for n = 16, 22, 24, 32, 48, 64, 128, 256, and scalable/apps/zalbench.svg.
# Drawing needs Python 3; without it the program has no icon of its own and
# none is installed.
find_package(Python3 COMPONENTS Interpreter)
set(ZAL_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(ZAL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(ZAL_ICONS OFF)
if(Python3_Interpreter_FOUND)
    set(ZAL_ICONS ON)
endif()

# Draws the icons in the calling folder's build and compiles them into the Qt
# program `target`, whose window then shows them (":/icons/...").
function(zal_window_icon target)
    if(NOT ZAL_ICONS)
        message(STATUS "${target}: no icon (drawing it needs Python 3)")
        return()
    endif()
    set(pngs)
    foreach(size IN LISTS ZAL_ICON_SIZES)
        list(APPEND pngs ${ZAL_ICON_DIR}/${size}x${size}/apps/zalbench.png)
    endforeach()
    add_custom_command(
        OUTPUT ${pngs} ${ZAL_ICON_DIR}/scalable/apps/zalbench.svg
        COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/draw_icons.py ${ZAL_ICON_DIR}
        DEPENDS ${CMAKE_SOURCE_DIR}/packaging/draw_icons.py
                ${CMAKE_SOURCE_DIR}/workbench/win32/draw_icon.py
        COMMENT "Drawing zalbench's icons" VERBATIM)
    qt_add_resources(${target} zalbench_icons PREFIX /icons BASE ${ZAL_ICON_DIR} FILES ${pngs})
endfunction()
