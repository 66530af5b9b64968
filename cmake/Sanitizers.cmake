# Sanitizer builds, each in a build folder of its own (scripts/run-tests makes both):
#   ZELK_SANITIZERS=address  AddressSanitizer and UndefinedBehaviorSanitizer over everything,
#                            the tests that need no display and, with clang, the fuzz targets
#   ZELK_SANITIZERS=thread   ThreadSanitizer over everything, the threaded tests only
# Every report ends the process with an error, so a finding fails the test that caused it.
set(ZELK_SANITIZERS "" CACHE STRING "Sanitizer build: empty, address (with undefined behaviour and fuzzing) or thread")
set_property(CACHE ZELK_SANITIZERS PROPERTY STRINGS "" address thread)

set(ZELK_FUZZ_SECONDS 20 CACHE STRING "How long each fuzz target runs as a test")

set(ZELK_SANITIZER_ENVIRONMENT "")

if(ZELK_SANITIZERS STREQUAL "address")
    set(ZELK_SANITIZER_ENVIRONMENT
        "ASAN_OPTIONS=halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
    set(zelkSanitizerFlags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

    # The fuzz targets need the coverage instrumentation in all the code they reach.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set(ZELK_BUILD_FUZZERS ON)
        list(APPEND zelkSanitizerFlags -fsanitize=fuzzer-no-link)
    endif()
elseif(ZELK_SANITIZERS STREQUAL "thread")
    set(ZELK_SANITIZER_ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
    set(zelkSanitizerFlags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZELK_SANITIZERS STREQUAL "")
    message(FATAL_ERROR "ZELK_SANITIZERS must be empty, address or thread")
endif()

if(zelkSanitizerFlags)
    # Line tables are enough for readable reports and cost little to build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-gline-tables-only)
    else()
        add_compile_options(-g1)
    endif()

    add_compile_options(${zelkSanitizerFlags})
    add_link_options(${zelkSanitizerFlags})
endif()
