# kovalt_add_test(<name> <what it runs> [options]): every test of the project is registered here.
#
# What it runs, one of:
#   SOURCES a.cpp ... [LIBS lib ...]
#       a QtTest program built from SOURCES, linked with Qt Test, tests/support and LIBS; it runs
#       with KOVALT_TEST_DATA, KOVALT_FIXTURE_DIR, KOVALT_MARIADB_INFO and LC_ALL=C.UTF-8. In the
#       Windows build it runs under Wine (CMAKE_CROSSCOMPILING_EMULATOR) with the fixtures wine and
#       fixturebroker, its paths on drive Z:.
#   E2E SCRIPT script.py [ARTIFACTS subfolder] [PROGRAM_DIRS] [ARGS ...]
#       an end-to-end journey: the script of the calling folder drives the real kovalt05.exe on a
#       display of its own; one at a time (RUN_SERIAL, RESOURCE_LOCK xvfb, label e2e), so two never
#       race for a display number. The script gets --exe, --artifacts (e2e-artifacts of the build, or
#       a subfolder of it), with PROGRAM_DIRS --fixtures (the demo program folders of
#       tests/data/e2e), then ARGS. With the mariadb fixture it is told the server's details.
#   WINE EXE program.exe [ARGS ...]
#       a Windows program cross-built by the Linux build, run by Wine in the fixture wine's prefix
#       (KOVALT_WINE_ENV, label wine; cmake/KovaltWine.cmake); its exit status is the test's.
#   FUZZ SOURCES a.cpp ... [LIBS lib ...]
#       a libFuzzer target of the fuzz preset, part of target kovalt_fuzzers; .ci/fuzz runs it for a
#       time, CTest does not.
#   COMMAND program [argument ...]
#       any other program or script, with no environment of its own beyond ENVIRONMENT.
#
# Options:
#   GUI                  the QtTest program shows windows: on Qt's offscreen platform (1920x1080)
#   NO_MEMCHECK          not run under valgrind: every QtTest program without GUI carries the label
#                        memcheck, by which ctest -T memcheck (.ci/valgrind) finds it
#   MEMCHECK_CHILDREN    label memcheck-children too: valgrind also follows the programs it starts
#                        (cmake/KovaltMemcheck.cmake)
#   ENVIRONMENT K=V ...  added to the test's environment
#   FIXTURES name ...    CTest fixtures the test needs (FIXTURES_REQUIRED)
#   SETUP_OF name / CLEANUP_OF name   the test sets up or cleans up that fixture
#   TIMEOUT s            the time limit (default 300 s)
#   LABELS label ...     labels beyond those above
#   RESOURCE_LOCK r ...  no other test holding one of these runs meanwhile
#   RUN_SERIAL           runs alone
#   WORKING_DIRECTORY d  the folder it runs in
#   PASS_REGULAR_EXPRESSION re   passes when its output matches re (exit status ignored)
set(KOVALT_TEST_DATA "${CMAKE_SOURCE_DIR}/tests/data")
set(KOVALT_FIXTURE_DIR "${CMAKE_SOURCE_DIR}/tests/fixtures")
set(KOVALT_MARIADB_INFO "${CMAKE_BINARY_DIR}/mariadb-fixture")

function(kovalt_add_test name)
    cmake_parse_arguments(T "GUI;NO_MEMCHECK;MEMCHECK_CHILDREN;E2E;WINE;FUZZ;PROGRAM_DIRS;RUN_SERIAL"
        "TIMEOUT;SCRIPT;ARTIFACTS;EXE;WORKING_DIRECTORY;PASS_REGULAR_EXPRESSION;SETUP_OF;CLEANUP_OF"
        "SOURCES;LIBS;ARGS;COMMAND;FIXTURES;ENVIRONMENT;LABELS;RESOURCE_LOCK" ${ARGN})
    if(T_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kovalt_add_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
    endif()
    set(env "")
    set(labels "")
    set(memcheck FALSE)
    set(fixtures ${T_FIXTURES})
    set(locks ${T_RESOURCE_LOCK})
    set(serial "")
    if(T_RUN_SERIAL)
        set(serial TRUE)
    endif()

    if(T_FUZZ)
        add_executable(${name} ${T_SOURCES})
        target_link_libraries(${name} PRIVATE ${T_LIBS})
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_dependencies(kovalt_fuzzers ${name})
        return()
    elseif(T_E2E)
        set(artifacts ${CMAKE_BINARY_DIR}/e2e-artifacts)
        if(T_ARTIFACTS)
            string(APPEND artifacts /${T_ARTIFACTS})
        endif()
        set(args --exe $<TARGET_FILE:kovalt05> --artifacts ${artifacts})
        if(T_PROGRAM_DIRS)
            list(APPEND args --fixtures ${CMAKE_SOURCE_DIR}/tests/data/e2e)
        endif()
        add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${T_SCRIPT} ${args} ${T_ARGS})
        set(env "LC_ALL=C.UTF-8" PYTHONDONTWRITEBYTECODE=1 ${T_ENVIRONMENT})
        if("mariadb" IN_LIST fixtures)
            list(APPEND env "KOVALT_MARIADB_INFO=${KOVALT_MARIADB_INFO}")
        endif()
        set(serial TRUE)
        list(APPEND locks xvfb)
        list(APPEND labels e2e)
    elseif(T_WINE)
        add_test(NAME ${name} COMMAND "${KOVALT_WINE}" "${T_EXE}" ${T_ARGS})
        set(env ${KOVALT_WINE_ENV} ${T_ENVIRONMENT})
        list(PREPEND fixtures wine)
        list(APPEND labels wine)
    elseif(T_COMMAND)
        add_test(NAME ${name} COMMAND ${T_COMMAND})
        set(env ${T_ENVIRONMENT})
    else()
        add_executable(${name} ${T_SOURCES})
        target_link_libraries(${name} PRIVATE Qt6::Test kovalt_testsupport ${T_LIBS})
        if(KOVALT_WIN_TOOLCHAIN)
            # Windows tests reach their loopback servers through the fixture broker (fixtures/portserver.h).
            target_link_libraries(${name} PRIVATE Qt6::Network)
        endif()
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        if(KOVALT_WIN_TOOLCHAIN AND T_GUI)
            # Wine keeps QT_QPA_PLATFORM from Windows programs, so the platform goes on the command line;
            # the file without its drive (":" separates the platform's options), on the current drive Z:.
            add_test(NAME ${name} COMMAND ${name} -platform "offscreen:configfile=${KOVALT_TEST_DATA}/screen1080.json")
        else()
            add_test(NAME ${name} COMMAND ${name})
        endif()
        set(env
            "KOVALT_TEST_DATA=${KOVALT_TEST_DATA}"
            "KOVALT_FIXTURE_DIR=${KOVALT_FIXTURE_DIR}"
            "KOVALT_MARIADB_INFO=${KOVALT_MARIADB_INFO}"
            "LC_ALL=C.UTF-8"
            ${T_ENVIRONMENT})
        if(T_GUI)
            list(APPEND env "QT_QPA_PLATFORM=offscreen:configfile=${KOVALT_TEST_DATA}/screen1080.json")
        endif()
        if(KOVALT_WIN_TOOLCHAIN)
            # Under Wine: the build machine's paths on drive Z:, the prefix and the broker.
            list(TRANSFORM env REPLACE "^([A-Za-z0-9_]+)=(/|\\$<TARGET_FILE)" "\\1=Z:\\2")
            list(APPEND env ${KOVALT_WIN_TEST_ENV})
            list(APPEND fixtures wine fixturebroker)
        endif()
        if(NOT T_GUI AND NOT T_NO_MEMCHECK)
            list(APPEND labels memcheck)
            set(memcheck TRUE)
            if(T_MEMCHECK_CHILDREN)
                list(APPEND labels memcheck-children)
            endif()
            if(T_MEMCHECK_CHILDREN AND KOVALT_MEMCHECK_CHILDREN)
                # Read by valgrind only: under ctest -T memcheck it follows the programs the test starts.
                set_property(TEST ${name} PROPERTY ENVIRONMENT_MODIFICATION
                    "VALGRIND_OPTS=string_append: ${KOVALT_MEMCHECK_CHILDREN}")
            endif()
        endif()
    endif()

    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    if(memcheck AND KOVALT_MEMCHECK_TIMEOUT_FACTOR GREATER 1)
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${KOVALT_MEMCHECK_TIMEOUT_FACTOR}")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    list(APPEND labels ${T_LABELS})
    foreach(property IN ITEMS ENVIRONMENT:env LABELS:labels FIXTURES_REQUIRED:fixtures RESOURCE_LOCK:locks
                             RUN_SERIAL:serial WORKING_DIRECTORY:T_WORKING_DIRECTORY
                             PASS_REGULAR_EXPRESSION:T_PASS_REGULAR_EXPRESSION
                             FIXTURES_SETUP:T_SETUP_OF FIXTURES_CLEANUP:T_CLEANUP_OF)
        string(REPLACE ":" ";" pair "${property}")
        list(GET pair 0 key)
        list(GET pair 1 variable)
        if(NOT "${${variable}}" STREQUAL "")
            set_tests_properties(${name} PROPERTIES ${key} "${${variable}}")
        endif()
    endforeach()
endfunction()
