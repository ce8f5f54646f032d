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
# One GoogleTest program per library, registered in CTest with the library's label.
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
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${label}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)
endfunction()
