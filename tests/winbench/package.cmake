# Makes the release archive of the Windows build at BUILD: brings the build
# up to date (which also regenerates it when its CMake files changed), then
# runs its package step.
foreach(target all package)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${target}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "building ${target} in ${BUILD} failed")
    endif()
endforeach()
