# Makes the release archive of each Windows build in BUILDS: brings the build
# up to date (which also regenerates it when its CMake files changed), then
# runs its package step.
foreach(build ${BUILDS})
    foreach(target all package)
        execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target ${target}
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "building ${target} in ${build} failed")
        endif()
    endforeach()
endforeach()
