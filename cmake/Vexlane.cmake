# Shared compile settings and helpers for every Vexlane target.

add_library(vexlane_common INTERFACE)
target_compile_features(vexlane_common INTERFACE cxx_std_20)
target_compile_options(vexlane_common INTERFACE -Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(vexlane_common INTERFACE -fcoroutines)
    # g++ 12's straight-line vectorizer (on from -O2) miscompiles coroutines: on a loop's way
    # back it may build a vector of a frame variable's two words (a shared_ptr, such as a
    # CancellationToken declared before the loop) before it loads them, so the next turn
    # copies whatever the registers held and the coroutine reads freed memory. No way of
    # writing the loop avoids it for sure. Set in every build type: a Debug build given -O2
    # through CXXFLAGS vectorizes too, and where nothing vectorizes the flag costs nothing.
    # tests/compiler holds the loop, compiled with g++'s own checks: an optimized build
    # without the flag fails there.
    target_compile_options(vexlane_common INTERFACE -fno-tree-slp-vectorize)
    # g++ collects its own garbage each time its heap has grown past a floor (128 MB by
    # default); a unity batch or a header-heavy source passes it many times over, and the
    # collections took about a tenth of each compile. With a floor of 512 MB a batch compiles
    # in about a tenth less time; the largest need no more memory than before (about 2.2 GB),
    # the middling ones up to about 0.3 GB more.
    target_compile_options(vexlane_common INTERFACE --param=ggc-min-heapsize=524288)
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
    # A target with the property VEXLANE_UNCHECKED (the benchmarks, which a sanitized build
    # only proves to build) compiles its own sources without checks and debug information.
    # The others keep line tables and function names only (-g1): the reports name file, line
    # and function of every frame, and compiling and linking take less time and disk than -g.
    set(checked "$<NOT:$<BOOL:$<TARGET_PROPERTY:VEXLANE_UNCHECKED>>>")
    target_compile_options(vexlane_common INTERFACE
        "$<${checked}:-fsanitize=address,undefined;-fno-omit-frame-pointer;-fno-sanitize-recover=undefined;-g1>"
        "$<$<NOT:${checked}>:-g0>")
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
            "$<${checked}:-fno-sanitize=function;-fsanitize-recover=pointer-overflow>")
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

# Unity builds: each library and test program compiles its sources in batches of
# VEXLANE_UNITY_BATCH files, one compiler run per batch, which parses the shared headers and
# emits the shared inline code once per batch instead of once per file (a cold build takes
# about half the CPU time). A file whose file-local names clash with another's is compiled on
# its own (the SEPARATE argument of vexlane_add_library/vexlane_add_test, or the source
# property SKIP_UNITY_BUILD_INCLUSION). Turn it off for single-file rebuilds while editing.
# Batches of 16 rather than 8 take about a fifth less CPU time for a test program (whose
# batches emit the same GoogleTest, Qt container and coroutine code over and over) and a tenth
# less for a library; 24 rather than 16 about a twentieth less again, and the largest batch
# still needs no more than about 2.3 GB of memory.
option(VEXLANE_UNITY_BUILD "Compile each target's sources in batches" ON)
set(VEXLANE_UNITY_BATCH 24 CACHE STRING "How many sources one unity batch compiles")

# vexlane_unity(<target> [SEPARATE <regex...>]): the target compiles in unity batches; the
# sources matching a SEPARATE expression are compiled on their own.
# The batches are written here rather than by CMake's UNITY_BUILD, whose batch files include
# each source by its absolute path: that path would make every batch a compiler-cache miss in
# a clone in another folder. These include each source relative to the batch file, so a clone
# with the same layout (the build folder inside the checkout, as scripts/test makes it) hits.
function(vexlane_unity target)
    cmake_parse_arguments(ARG "" "" "SEPARATE" ${ARGN})
    if(NOT VEXLANE_UNITY_BUILD)
        return()
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC warns of a type with a member or base from an anonymous namespace unless the
        # type is in the file being compiled; in a batch each source is an included file.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    # Batched once the folder is read, so sources and source properties set after this call
    # count too.
    cmake_language(EVAL CODE
        "cmake_language(DEFER CALL vexlane_unity_batches [[${target}]] [[${ARG_SEPARATE}]])")
endfunction()

# One batch file of the sources gathered so far (vexlane_unity_batches' variables).
macro(vexlane_unity_flush)
    if(members)
        # Written only when its text changes, so a new configure rebuilds nothing.
        file(CONFIGURE OUTPUT ${out}/unity_${index}.cxx
            CONTENT "/* generated by vexlane_unity */\n${batch}" @ONLY)
        target_sources(${target} PRIVATE ${out}/unity_${index}.cxx)
        set_source_files_properties(${members} TARGET_DIRECTORY ${target}
            PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR index "${index} + 1")
        set(batch "")
        set(members "")
    endif()
endmacro()

function(vexlane_unity_batches target separate)
    get_target_property(srcs ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(bin ${target} BINARY_DIR)
    set(out ${bin}/${target}_unity)
    set(batch "")
    set(members "")
    set(index 0)
    foreach(src IN LISTS srcs)
        if(NOT src MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(path ${src} ABSOLUTE BASE_DIR ${dir})
        string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" in_source)
        string(FIND "${path}" "${PROJECT_BINARY_DIR}/" in_build)
        if(NOT in_source EQUAL 0 OR in_build EQUAL 0)
            continue()
        endif()
        # A source with settings of its own (or a generated one) is compiled on its own.
        set(take ON)
        foreach(prop GENERATED HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION
                COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
            get_source_file_property(value ${src} TARGET_DIRECTORY ${target} ${prop})
            if(value)
                set(take OFF)
            endif()
        endforeach()
        foreach(re IN LISTS separate)
            if(path MATCHES "${re}")
                set(take OFF)
            endif()
        endforeach()
        if(take)
            file(RELATIVE_PATH rel ${out} ${path})
            string(APPEND batch "#include \"${rel}\"\n")
            list(APPEND members ${src})
            list(LENGTH members count)
            if(count EQUAL VEXLANE_UNITY_BATCH)
                vexlane_unity_flush()
            endif()
        endif()
    endforeach()
    vexlane_unity_flush()
endfunction()

# The precompiled headers are built twice, once for the libraries (by vexlane_libpch, which
# compiles nothing else and is built first) and once for the test programs (vexlane_testpch
# in tests/); every other target reuses one of the two.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/LibPch.cpp CONTENT "")
add_library(vexlane_libpch OBJECT ${PROJECT_BINARY_DIR}/generated/LibPch.cpp)
# The empty source has nothing for moc (AutoGen would warn that it is empty); the target's
# own settings stay as they are, so its precompiled headers still serve the others.
set_source_files_properties(${PROJECT_BINARY_DIR}/generated/LibPch.cpp PROPERTIES SKIP_AUTOGEN ON)
target_link_libraries(vexlane_libpch PRIVATE vexlane_common Qt6::Core Qt6::Network
    Qt6::Concurrent QCoro6::Core QCoro6::Network spdlog::spdlog)
target_precompile_headers(vexlane_libpch PRIVATE ${VEXLANE_PCH_HEADERS})

# The test tree (scripts/test) builds the program's libraries as shared libraries: each test
# program and benchmark then holds only its own code, and links in seconds, instead of a copy
# of the whole sanitized program each. The release build links them statically.
option(VEXLANE_SHARED_LIBS "Build the program's libraries as shared libraries" OFF)
if(VEXLANE_SHARED_LIBS)
    set(VEXLANE_LIBRARY_TYPE SHARED)
else()
    set(VEXLANE_LIBRARY_TYPE STATIC)
endif()

# vexlane_library_type(<target>): settings of a library built as VEXLANE_LIBRARY_TYPE. A shared
# one compiles with the same command line as a static one (no <target>_EXPORTS macro: every
# symbol is visible anyway), so the precompiled headers and the compiler cache serve both.
function(vexlane_library_type target)
    set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
endfunction()

# vexlane_qml_library(<target> <uri>): the library that backs the QML module <uri>, of
# VEXLANE_LIBRARY_TYPE, for qt_add_qml_module. Its plugin (<target>plugin) is static either
# way, so programs import it with Q_IMPORT_QML_PLUGIN whichever way the library is built.
function(vexlane_qml_library target uri)
    qt_add_library(${target} ${VEXLANE_LIBRARY_TYPE})
    vexlane_library_type(${target})
    if(VEXLANE_SHARED_LIBS)
        string(REPLACE "." "_" class "${uri}Plugin")
        qt_add_plugin(${target}plugin STATIC PLUGIN_TYPE qml_plugin CLASS_NAME ${class})
    endif()
endfunction()

# The QML files are compiled ahead of time (byte code and C++ of qmlcachegen), as the program
# ships them. The test tree (scripts/test) loads them from their text instead, which spares
# it the compiles of the generated C++; its tests load every file either way.
option(VEXLANE_QML_AHEAD "Compile the QML files ahead of time" ON)
if(VEXLANE_QML_AHEAD)
    set(VEXLANE_QML_CACHEGEN "")
else()
    set(VEXLANE_QML_CACHEGEN NO_CACHEGEN)
endif()

# vexlane_add_library(<name> [STATIC] DIR <folder> LIBS <deps...>)
# One library per source folder; sources are picked up from the folder tree. STATIC: a
# static library whatever VEXLANE_SHARED_LIBS says (the test support code, which uses
# GoogleTest: a static library that must exist once in each program).
function(vexlane_add_library name)
    cmake_parse_arguments(ARG "STATIC" "DIR" "LIBS;EXCLUDE;SEPARATE" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${ex}")
    endforeach()
    if(ARG_STATIC)
        add_library(${name} STATIC ${srcs})
    else()
        add_library(${name} ${VEXLANE_LIBRARY_TYPE} ${srcs})
        vexlane_library_type(${name})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC vexlane_common ${ARG_LIBS})
    target_precompile_headers(${name} REUSE_FROM vexlane_libpch)
    vexlane_unity(${name} SEPARATE ${ARG_SEPARATE})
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
    cmake_parse_arguments(ARG "" "DIR" "LIBS;EXCLUDE;SEPARATE" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${ex}")
    endforeach()
    set(target tests_${label})
    add_executable(${target} ${srcs})
    # For the check of the README's example filters (tests/CMakeLists.txt).
    set_property(GLOBAL APPEND PROPERTY VEXLANE_TEST_PROGRAMS "${label}=$<TARGET_FILE:${target}>")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} vexlane_testmain GTest::gtest GTest::gmock)
    target_precompile_headers(${target} REUSE_FROM vexlane_testpch)
    vexlane_unity(${target} SEPARATE ${ARG_SEPARATE})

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
        # Named in the environment, so that a run's --gtest_filter (GTEST_FILTER) still
        # decides whether it runs (tests/common/TestMain.cpp).
        add_test(NAME ${name} COMMAND ${target})
        # A renamed test would leave this filter matching nothing, which GoogleTest passes.
        set_tests_properties(${name} PROPERTIES
            LABELS ${label}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEXLANE_TEST_ONLY=${test}"
            FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
    endforeach()
endfunction()
