# Sanitizer and fuzzing builds (clang): KORVANE_SANITIZERS is a -fsanitize list ("address,undefined",
# "thread") applied to every target; KORVANE_FUZZERS also instruments the code for libFuzzer's
# coverage, so one build tree holds both the sanitized test suite and the fuzzers.
set(KORVANE_SANITIZERS "" CACHE STRING "Sanitizers for every target (-fsanitize=...), empty for none")
option(KORVANE_FUZZERS "Build the libFuzzer targets in fuzz/ (clang, with KORVANE_SANITIZERS)" OFF)

if(KORVANE_SANITIZERS)
    # Line tables are enough for symbolised reports and keep the objects small; -O1 keeps the
    # instrumented suite quick.
    add_compile_options(-fsanitize=${KORVANE_SANITIZERS} -fno-omit-frame-pointer -O1 -gline-tables-only)
    add_link_options(-fsanitize=${KORVANE_SANITIZERS})
    if(KORVANE_SANITIZERS MATCHES "undefined")
        # A finding is a failure, not a message that scrolls by.
        add_compile_options(-fno-sanitize-recover=all)
    endif()
endif()
if(KORVANE_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KORVANE_FUZZERS needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
