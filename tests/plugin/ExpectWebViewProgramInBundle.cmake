# Builds TARGET alone in BUILD_FOLDER after taking PROGRAM out of its bundle, and fails unless
# the build puts PROGRAM back, executable: a bundle built by its own target (as scripts/demo
# builds it) must carry the program its web views run in.
file(REMOVE ${PROGRAM})

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_FOLDER} --target ${TARGET}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "building ${TARGET} failed:\n${output}")
endif()

if(NOT EXISTS ${PROGRAM})
    message(FATAL_ERROR "building ${TARGET} alone leaves no ${PROGRAM}")
endif()

execute_process(COMMAND test -x ${PROGRAM} RESULT_VARIABLE notExecutable)

if(NOT notExecutable EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} is not executable")
endif()

message(STATUS "${PROGRAM}: built with ${TARGET}, executable")
