# JUCE as every target builds it: Debian's JUCE modules, copied into the build folder with
# the patch files in cmake/juce-patches applied in the order of their names. Each patch mends
# one fault of the JUCE version below that reaches the plug-in's users and says why at its
# top. The system's copy of JUCE is only read. The CMake package that Debian ships with the
# modules is loaded as it is, except that it defines the module targets from the copy.
set(ZELK_JUCE_VERSION 7.0.5)

find_path(ZELK_JUCE_PACKAGE_DIR JUCEConfig.cmake
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake /usr/lib/cmake
    PATH_SUFFIXES JUCE-${ZELK_JUCE_VERSION}
    NO_DEFAULT_PATH
    DOC "Debian's CMake package of JUCE ${ZELK_JUCE_VERSION} (juce-modules-source)")

function(zelk_refuse_juce reason)
    message(FATAL_ERROR
        "Zelk builds JUCE ${ZELK_JUCE_VERSION} with patches of its own (cmake/juce-patches), "
        "made for Debian's juce-modules-source ${ZELK_JUCE_VERSION}: ${reason}")
endfunction()

if(NOT ZELK_JUCE_PACKAGE_DIR)
    file(GLOB otherPackages LIST_DIRECTORIES true
        /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-* /usr/lib/cmake/JUCE-*)
    list(TRANSFORM otherPackages REPLACE "^.*/JUCE-" "")
    if(otherPackages)
        zelk_refuse_juce("the installed JUCE is ${otherPackages}.")
    endif()
    zelk_refuse_juce("no JUCE is installed (scripts/install-dependencies installs it).")
endif()

set(PACKAGE_FIND_VERSION ${ZELK_JUCE_VERSION})
include(${ZELK_JUCE_PACKAGE_DIR}/JUCEConfigVersion.cmake)
if(NOT PACKAGE_VERSION_EXACT)
    zelk_refuse_juce("the package in ${ZELK_JUCE_PACKAGE_DIR} is JUCE ${PACKAGE_VERSION}.")
endif()

# The package names the module folder it defines its targets from.
file(READ ${ZELK_JUCE_PACKAGE_DIR}/JUCEConfig.cmake debianConfig)
if(NOT debianConfig MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    zelk_refuse_juce("${ZELK_JUCE_PACKAGE_DIR}/JUCEConfig.cmake names no module folder.")
endif()
set(systemModules ${CMAKE_MATCH_1})

file(STRINGS ${systemModules}/juce_core/system/juce_StandardHeader.h versionLines
    REGEX "#define JUCE_(MAJOR_VERSION|MINOR_VERSION|BUILDNUMBER) ")
list(TRANSFORM versionLines REPLACE "^.* ([0-9]+)$" "\\1")
list(JOIN versionLines "." modulesVersion)
if(NOT modulesVersion STREQUAL ZELK_JUCE_VERSION)
    zelk_refuse_juce("the modules in ${systemModules} are JUCE ${modulesVersion}.")
endif()

find_program(ZELK_PATCH_PROGRAM patch REQUIRED)

# The copy is made again whenever a patch file changes (or one is added or removed); a copy
# keeps its source files' times, so only the files a patch touches are compiled again.
file(GLOB jucePatches CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${jucePatches})

set(patchedJuce ${CMAKE_BINARY_DIR}/juce-patched)
set(patchedModules ${patchedJuce}/modules)
set(stamp "${ZELK_JUCE_VERSION} ${systemModules}")
foreach(patchFile IN LISTS jucePatches)
    file(SHA256 ${patchFile} patchHash)
    string(APPEND stamp " ${patchHash}")
endforeach()

set(stampFile ${patchedJuce}/patches.stamp)
set(previousStamp "")
if(EXISTS ${stampFile})
    file(READ ${stampFile} previousStamp)
endif()

if(NOT previousStamp STREQUAL stamp)
    message(STATUS "Copying JUCE ${ZELK_JUCE_VERSION} from ${systemModules} and applying cmake/juce-patches")
    file(REMOVE_RECURSE ${patchedJuce})
    file(MAKE_DIRECTORY ${patchedJuce})
    file(COPY ${systemModules}/ DESTINATION ${patchedModules})

    foreach(patchFile IN LISTS jucePatches)
        execute_process(
            COMMAND ${ZELK_PATCH_PROGRAM} --batch --forward --silent --no-backup-if-mismatch -p1 -i ${patchFile}
            WORKING_DIRECTORY ${patchedModules}
            RESULT_VARIABLE patchResult
            OUTPUT_VARIABLE patchOutput
            ERROR_VARIABLE patchOutput)

        if(NOT patchResult EQUAL 0)
            file(REMOVE_RECURSE ${patchedJuce})
            zelk_refuse_juce("${patchFile} does not apply to the modules in ${systemModules}:\n${patchOutput}")
        endif()
    endforeach()

    file(WRITE ${stampFile} "${stamp}")
endif()

# Debian's package, pointed at the copy.
string(REPLACE "${systemModules}" "${patchedModules}" patchedConfig "${debianConfig}")
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${ZELK_JUCE_PACKAGE_DIR}" patchedConfig "${patchedConfig}")
file(WRITE ${patchedJuce}/package/JUCEConfig.cmake "${patchedConfig}")
configure_file(${ZELK_JUCE_PACKAGE_DIR}/JUCEConfigVersion.cmake ${patchedJuce}/package/JUCEConfigVersion.cmake COPYONLY)

# JUCE_DIR is set, not only searched: find_package would take a JUCE_DIR left in the cache by
# an earlier configure (of the system's package) before any path given here.
set(JUCE_DIR ${patchedJuce}/package CACHE PATH "JUCE's CMake package, pointed at the patched modules" FORCE)
find_package(JUCE ${ZELK_JUCE_VERSION} EXACT CONFIG REQUIRED PATHS ${patchedJuce}/package NO_DEFAULT_PATH)
