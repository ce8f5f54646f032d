# The build's default number of jobs (scripts/build-jobs, which scripts/run, scripts/test and
# .ci/run source): one per core, fewer where the available memory (here its stand-in) holds
# fewer compiles of 2.3 GB, at least one, said on stderr when lowered; VEXLANE_JOBS wins.
#   cmake -DROOT=<checkout> -P BuildJobsCheck.cmake
cmake_policy(VERSION 3.25)
execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE)

# memory available (kB) | VEXLANE_JOBS | jobs expected ("cores": nproc)
set(cases
    "1000|-|1"              # less than one compile's worth: still one job
    "4000000|-|1"           # about 3.8 GB: one compile of 2.3 GB fits
    "5000000|-|2"           # about 4.8 GB: two
    "1000000000|-|cores"    # about 950 GB: every core
    "1000|5|5")             # VEXLANE_JOBS overrides the memory's count
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 memory)
    list(GET fields 1 override)
    list(GET fields 2 expected)
    if(expected STREQUAL "cores")
        set(expected ${cores})
    elseif(override STREQUAL "-" AND expected GREATER cores)
        set(expected ${cores})
    endif()
    set(env VEXLANE_MEMORY_AVAILABLE_KB=${memory} --unset=VEXLANE_JOBS)
    if(NOT override STREQUAL "-")
        set(env VEXLANE_MEMORY_AVAILABLE_KB=${memory} VEXLANE_JOBS=${override})
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${env}
            bash -c "source '${ROOT}/scripts/build-jobs' && vexlane_build_jobs"
        OUTPUT_VARIABLE jobs ERROR_VARIABLE said RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR NOT jobs STREQUAL expected)
        message(SEND_ERROR "${memory} kB available, VEXLANE_JOBS ${override}: ${jobs} build "
                           "jobs (status ${status}), not ${expected}")
    endif()
    # Lowered by memory: said, with the number and how to set another.
    if(override STREQUAL "-" AND expected LESS cores)
        if(NOT said MATCHES "Build jobs: ${expected} of ${cores} cores.*VEXLANE_JOBS=N")
            message(SEND_ERROR "${memory} kB available: ${expected} jobs, not told: '${said}'")
        endif()
    elseif(NOT said STREQUAL "")
        message(SEND_ERROR "${memory} kB available, VEXLANE_JOBS ${override}: nothing lowered, "
                           "yet told '${said}'")
    endif()
endforeach()

# Each build names its jobs from the helper, not from the cores alone.
foreach(script scripts/run scripts/test .ci/run)
    file(READ "${ROOT}/${script}" text)
    if(NOT text MATCHES "vexlane_build_jobs" OR text MATCHES "-j \"?\\$\\{?[A-Z_:-]*\\(nproc\\)")
        message(SEND_ERROR "${script} does not take its build jobs from scripts/build-jobs")
    endif()
endforeach()
