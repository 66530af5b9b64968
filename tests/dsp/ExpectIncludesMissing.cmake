# Builds each probe target of PROBES ("target=header,...") in BUILD_FOLDER, one after the
# other, and fails unless every build fails because its header is not found.
string(REPLACE "," ";" probes "${PROBES}")

foreach(probe IN LISTS probes)
    string(REPLACE "=" ";" parts "${probe}")
    list(GET parts 0 target)
    list(GET parts 1 header)

    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_FOLDER} --target ${target}
                    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)

    if(result EQUAL 0)
        message(FATAL_ERROR "a file of the engine's library can include ${header}")
    endif()

    # gcc: "<header>: No such file or directory"; clang: "'<header>' file not found".
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${header}")

    if(NOT output MATCHES "${pattern}'?(: No such file| file not found)")
        message(FATAL_ERROR "the probe for ${header} failed for another reason:\n${output}")
    endif()

    message(STATUS "${header}: not found, as it must be")
endforeach()
