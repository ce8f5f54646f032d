# Shared compile settings and helpers for every Vexlane target.

add_library(vexlane_common INTERFACE)
target_compile_features(vexlane_common INTERFACE cxx_std_20)
target_compile_options(vexlane_common INTERFACE -Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(vexlane_common INTERFACE -fcoroutines)
endif()
target_compile_definitions(vexlane_common INTERFACE
    QT_NO_KEYWORDS
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_STRICT_ITERATORS)
if(VEXLANE_WERROR)
    target_compile_options(vexlane_common INTERFACE -Werror)
endif()
if(VEXLANE_SANITIZE)
    target_compile_options(vexlane_common INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(vexlane_common INTERFACE -fsanitize=address,undefined)
    # Every sanitized program carries the whole app with its checks' data: about 170 MB of
    # relative relocations each in the usual form, a few hundred kB packed.
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" VEXLANE_LINKER_PACKS_RELOCS)
    if(VEXLANE_LINKER_PACKS_RELOCS)
        target_link_options(vexlane_common INTERFACE -Wl,-z,pack-relative-relocs)
    endif()
    # Their debug sections are written compressed (reports still name file and line), and the
    # static libraries only list their objects instead of holding a second copy of them.
    check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" VEXLANE_LINKER_COMPRESSES_DEBUG)
    if(VEXLANE_LINKER_COMPRESSES_DEBUG)
        target_link_options(vexlane_common INTERFACE -Wl,--compress-debug-sections=zlib)
    endif()
    if(CMAKE_AR MATCHES "(^|/)(gcc-)?ar(-[0-9.]+)?$")
        foreach(lang C CXX)
            set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
            set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
        endforeach()
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # clang 14 cannot emit the function-type check's prologue data for the split parts
        # of a coroutine ("Cannot represent a difference across sections").
        # RapidJSON 1.1 (Debian) adds to its parse stack's null pointer before the first
        # push; that check must be able to continue so tests/ubsan.supp can skip it there.
        target_compile_options(vexlane_common INTERFACE
            -fno-sanitize=function -fsanitize-recover=pointer-overflow)
    endif()
endif()
# Fuzz builds instrument every library for libFuzzer's coverage feedback; the fuzz programs
# themselves link the fuzzer's main.
if(VEXLANE_BUILD_FUZZ)
    target_compile_options(vexlane_common INTERFACE -fsanitize=fuzzer-no-link)
endif()

set(VEXLANE_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash>
    <QtCore/QDateTime> <QtCore/QPointer> <QtCore/QTimer> <QtCore/QVariant>
    <optional> <memory> <vector> <functional> <string> <coroutine>)

# vexlane_add_library(<name> DIR <folder> LIBS <deps...>)
# One static library per source folder; sources are picked up from the folder tree.
function(vexlane_add_library name)
    cmake_parse_arguments(ARG "" "DIR" "LIBS;EXCLUDE" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${ex}")
    endforeach()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC vexlane_common ${ARG_LIBS})
    target_precompile_headers(${name} PRIVATE ${VEXLANE_PCH_HEADERS})
endfunction()

# vexlane_add_test(<label> DIR <folder> LIBS <deps...> EXCLUDE <regex...>)
# One GoogleTest program per library. CTest runs it as shards (`tests_<label>#<i>/<n>`, label
# <label>): each shard is one process running its share of the program's tests through
# GoogleTest's sharding, so a program starts a handful of times instead of once per test.
# The shard count follows the number of tests in the sources (VEXLANE_TESTS_PER_SHARD each).
#
# A test whose suite name ends in "Isolated" (`TEST(StoreIsolated, ...)`) needs a process of
# its own: it is registered alone as `tests_<label>.<Suite>.<Name>` and left out of the shards.
# Keep that for tests that change process-wide state they cannot undo; a test that changes
# state it can restore (the service container, log sinks, TZ, the language) restores it.
set(VEXLANE_TESTS_PER_SHARD 64 CACHE STRING "About how many tests one CTest shard runs")

function(vexlane_add_test label)
    cmake_parse_arguments(ARG "" "DIR" "LIBS;EXCLUDE" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${ex}")
    endforeach()
    set(target tests_${label})
    add_executable(${target} ${srcs})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} vexlane_testmain GTest::gtest GTest::gmock)
    target_precompile_headers(${target} PRIVATE ${VEXLANE_PCH_HEADERS} <gtest/gtest.h>)
    target_compile_definitions(${target} PRIVATE
        VEXLANE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")

    # Size the shards from the test macros in the sources, and find the isolated tests. Read
    # at configure time: an isolated test added since then runs in a shard until the next
    # configure, and one renamed since then fails its registration (below).
    set(count 0)
    set(isolated "")
    foreach(src IN LISTS srcs)
        file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
        list(LENGTH lines n)
        math(EXPR count "${count} + ${n}")
        foreach(line IN LISTS lines)
            if(line MATCHES "^[ \t]*TEST(_F)?\\([ \t]*([A-Za-z0-9_]+Isolated)[ \t]*,[ \t]*([A-Za-z0-9_]+)")
                list(APPEND isolated "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
            endif()
        endforeach()
    endforeach()
    math(EXPR shards "(${count} + ${VEXLANE_TESTS_PER_SHARD} - 1) / ${VEXLANE_TESTS_PER_SHARD}")
    if(shards LESS 1)
        set(shards 1)
    endif()

    string(REPLACE ";" ":" excluded "${isolated}")
    foreach(i RANGE 1 ${shards})
        math(EXPR index "${i} - 1")
        set(name "${target}#${i}/${shards}")
        add_test(NAME ${name} COMMAND ${target})
        set_tests_properties(${name} PROPERTIES
            LABELS ${label}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};VEXLANE_TEST_EXCLUDE=${excluded}")
    endforeach()
    foreach(test IN LISTS isolated)
        set(name "${target}.${test}")
        add_test(NAME ${name} COMMAND ${target} --gtest_filter=${test})
        # A renamed test would leave this filter matching nothing, which GoogleTest passes.
        set_tests_properties(${name} PROPERTIES
            LABELS ${label}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
    endforeach()
endfunction()
