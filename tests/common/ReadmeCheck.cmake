# The README's claims that a script can try, each failure naming the claim:
# - the example filters name suites that the test programs hold (ExampleFilters.cmake);
# - every text it quotes ("...") is as the program has it: what a window "says" is a text of
#   the English string file (its placeholders filled in); another quote (a log line) may also
#   be a text literal of the sources, scripts or fuzz programs, whole or its first words;
# - it states no CTest shard count (`tests_app#3/19`): those change with the tests;
# - every `scripts/NAME` it names is an executable script, every `VEXLANE_NAME` it names is
#   a cache variable, an environment variable of the scripts or a definition of the sources;
# - every plain file name in its table of the data folder is one AppPaths composes.
#   cmake -DROOT=<checkout> "-DDOCS=<file>|<file>" "-DPROGRAMS=<label>=<program>|..."
#         -P ReadmeCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/ExampleFilters.cmake)

set(readme "${ROOT}/README.md")
file(READ "${readme}" text)
# A quote may run over a line break.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${text}")

# The English string file's texts, as patterns: a placeholder ({0}) stands for any text.
file(READ "${ROOT}/src/app/localization/Strings/en.json" strings)
string(JSON count LENGTH "${strings}")
math(EXPR last "${count} - 1")
set(patterns "")
foreach(i RANGE ${last})
    string(JSON key MEMBER "${strings}" ${i})
    string(JSON value GET "${strings}" "${key}")
    # A text of placeholders alone ("{0}: {1}") would match any quote.
    string(REGEX REPLACE "{[0-9]+}" "" words "${value}")
    if(NOT words MATCHES "[A-Za-z]")
        continue()
    endif()
    string(REGEX REPLACE "([][^$.*+?()|\\\\])" "\\\\\\1" pattern "${value}")
    string(REGEX REPLACE "{[0-9]+}" ".+" pattern "${pattern}")
    string(REPLACE ";" "\\;" pattern "${pattern}")
    list(APPEND patterns "^${pattern}$")
endforeach()

set(quoted 0)
string(REGEX MATCHALL "(says )?\"[^\"]+\"" quotes "${flat}")
foreach(quote IN LISTS quotes)
    # What a window "says" is a text of the string files; other quotes (log lines) may also
    # be a text literal of the sources or scripts, whole or as its first words.
    set(shown FALSE)
    if(quote MATCHES "^says ")
        set(shown TRUE)
    endif()
    string(REGEX REPLACE "^(says )?\"(.*)\"$" "\\2" quote "${quote}")
    math(EXPR quoted "${quoted} + 1")
    set(found FALSE)
    foreach(pattern IN LISTS patterns)
        if(quote MATCHES "${pattern}")
            set(found TRUE)
            break()
        endif()
    endforeach()
    foreach(literal "\"${quote}\"" "\"${quote} ")
        if(NOT found AND NOT shown)
            execute_process(COMMAND grep -rqF --exclude-dir=Strings -- "${literal}" src scripts fuzz
                WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE status)
            if(status EQUAL 0)
                set(found TRUE)
            endif()
        endif()
    endforeach()
    if(NOT found AND shown)
        message(SEND_ERROR "README.md says a window shows \"${quote}\", which is no text of "
                           "the string files")
    elseif(NOT found)
        message(SEND_ERROR "README.md quotes \"${quote}\", which no text of the string files "
                           "nor a text of the sources or scripts starts with")
    endif()
endforeach()

string(REGEX MATCHALL "tests_[a-z]+#[0-9]+/[0-9]+" counts "${text}")
foreach(stated IN LISTS counts)
    message(SEND_ERROR "README.md states the shard `${stated}`: the number of shards changes "
                       "with the tests (write it as `#3/N`)")
endforeach()

string(REGEX MATCHALL "scripts/[a-z][a-z-]*" scripts "${text}")
list(REMOVE_DUPLICATES scripts)
foreach(script IN LISTS scripts)
    if(NOT EXISTS "${ROOT}/${script}" OR IS_DIRECTORY "${ROOT}/${script}")
        message(SEND_ERROR "README.md names ${script}, which does not exist")
    else()
        execute_process(COMMAND test -x "${ROOT}/${script}" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(SEND_ERROR "README.md names ${script}, which is not executable")
        endif()
    endif()
endforeach()

string(REGEX MATCHALL "VEXLANE_[A-Z0-9_]+" names "${text}")
list(REMOVE_DUPLICATES names)
foreach(name IN LISTS names)
    execute_process(COMMAND grep -rqw -- "${name}" CMakeLists.txt cmake src tests fuzz bench
            scripts --include=CMakeLists.txt --include=*.cmake --include=*.cpp --include=*.h
            --include=*.in --include=run --include=test --include=fuzz --include=setup
        WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(SEND_ERROR "README.md names ${name}, which nothing in the build, the scripts "
                           "or the sources uses")
    endif()
endforeach()

# The data folder's table: "| `name` | what |" rows after its heading.
string(FIND "${text}" "## Where the program keeps its files" at)
if(at LESS 0)
    message(SEND_ERROR "README.md has no table of the data folder's files")
else()
    string(SUBSTRING "${text}" ${at} -1 table)
    file(READ "${ROOT}/src/app/AppPaths.cpp" paths)
    string(REGEX MATCHALL "\n\\| `[^`]+` \\|" rows "${table}")
    set(files 0)
    foreach(row IN LISTS rows)
        string(REGEX REPLACE "^\n\\| `([^`/]+)/?` \\|$" "\\1" name "${row}")
        # A name with a date pattern is made elsewhere (the daily log).
        if(name MATCHES "yyyy")
            continue()
        endif()
        math(EXPR files "${files} + 1")
        string(FIND "${paths}" "u\"${name}\"" composed)
        if(composed LESS 0)
            message(SEND_ERROR "README.md lists `${name}` in the data folder, which AppPaths "
                               "does not compose")
        endif()
    endforeach()
    if(files EQUAL 0)
        message(SEND_ERROR "README.md's table of the data folder's files lists no file")
    endif()
endif()
message(STATUS "${quoted} quoted texts, ${files} data files checked")
