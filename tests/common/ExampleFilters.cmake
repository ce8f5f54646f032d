# Checks that every example `-L <label> --gtest_filter='<Suite>.*'` of the given documents
# names a suite that the label's test program lists.
#   cmake "-DDOCS=<file>|<file>" "-DPROGRAMS=<label>=<program>|..." -P ExampleFilters.cmake
string(REPLACE "|" ";" docs "${DOCS}")
string(REPLACE "|" ";" programs "${PROGRAMS}")

set(checked 0)
foreach(doc IN LISTS docs)
    file(READ "${doc}" text)
    string(REGEX MATCHALL
        "-L [a-z]+ --gtest_filter='[A-Za-z0-9_/]+\\.\\*(:[A-Za-z0-9_/]+\\.\\*)*'" examples
        "${text}")
    foreach(example IN LISTS examples)
        string(REGEX MATCH "-L ([a-z]+) --gtest_filter='([^']+)'" _ "${example}")
        set(label "${CMAKE_MATCH_1}")
        set(filter "${CMAKE_MATCH_2}")
        string(REPLACE ".*" "" suites "${filter}")
        string(REPLACE ":" ";" suites "${suites}")
        set(program "")
        foreach(entry IN LISTS programs)
            if(entry MATCHES "^${label}=(.*)$")
                set(program "${CMAKE_MATCH_1}")
            endif()
        endforeach()
        if(program STREQUAL "")
            message(SEND_ERROR "${doc}: `${example}`: no test program has the label ${label}")
            continue()
        endif()
        # An explicit filter: a GTEST_FILTER of the caller would shorten the list.
        execute_process(COMMAND "${program}" --gtest_list_tests --gtest_filter=*
            OUTPUT_VARIABLE listed RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(SEND_ERROR "${program} --gtest_list_tests failed (${status})")
            continue()
        endif()
        foreach(suite IN LISTS suites)
            # A venue's days are its own suite and its typed one (VenueDayIsolated/Betfair): an
            # example of the one names the other too.
            if(suite MATCHES "^([A-Za-z0-9]+)DayIsolated$")
                set(venue "${CMAKE_MATCH_1}")
                set(typed "VenueDayIsolated/${venue}")
                list(FIND suites "${typed}" named)
                if(listed MATCHES "(^|\n)${typed}\\." AND named EQUAL -1)
                    message(SEND_ERROR "${doc}: `${example}`: leaves out the typed days of "
                                       "${venue}, ${typed}.*")
                endif()
            endif()
            if(NOT listed MATCHES "(^|\n)([A-Za-z0-9_]+/)?${suite}\\.")
                message(SEND_ERROR "${doc}: `${example}`: tests_${label} has no suite ${suite}")
            elseif(suite MATCHES "Isolated$")
                # Each test of such a suite is a CTest entry of its own (VEXLANE_TEST_ONLY): the
                # entry of a test the filter names runs it alone, any other passes running nothing.
                # A typed suite's line ends in a comment (  # TypeParam = ...).
                string(REGEX MATCH "(^|\n)${suite}\\.([^\n]*)\n  ([A-Za-z0-9_]+)" _ "${listed}")
                set(comment "${CMAKE_MATCH_2}")
                set(first "${CMAKE_MATCH_3}")
                set(named "${suite}.${first}")
                execute_process(COMMAND ${CMAKE_COMMAND} -E env "VEXLANE_TEST_ONLY=${named}"
                    "${program}" --gtest_list_tests "--gtest_filter=${suite}.*"
                    OUTPUT_VARIABLE alone)
                string(STRIP "${alone}" alone)
                if(NOT alone STREQUAL "${suite}.${comment}\n  ${first}")
                    message(SEND_ERROR "${doc}: `${example}`: the entry of ${named} does not run "
                                       "that test alone: ${alone}")
                endif()
                execute_process(COMMAND ${CMAKE_COMMAND} -E env "VEXLANE_TEST_ONLY=Other${suite}.Day"
                    "${program}" "--gtest_filter=${suite}.*"
                    OUTPUT_VARIABLE other RESULT_VARIABLE status)
                if(NOT status EQUAL 0 OR NOT other MATCHES "is not named by the filter"
                   OR other MATCHES "RUN")
                    message(SEND_ERROR "${doc}: `${example}`: an isolated entry that the filter "
                                       "does not name ran (${status}): ${other}")
                endif()
            endif()
        endforeach()
        math(EXPR checked "${checked} + 1")
    endforeach()
endforeach()
if(checked EQUAL 0)
    message(SEND_ERROR "no example filter found in ${DOCS}")
endif()
message(STATUS "${checked} example filters checked")
