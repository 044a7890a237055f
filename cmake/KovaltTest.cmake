# kovalt_add_test(NAME SOURCES a.cpp ... LIBS lib ... [GUI] [FIXTURES name ...] [ENV K=V ...] [TIMEOUT s]
#                 [NO_MEMCHECK] [MEMCHECK_CHILDREN])
# Registers one QtTest executable with CTest. GUI tests run on Qt's offscreen platform. Every other
# test carries the label memcheck, by which ctest -T memcheck (.ci/valgrind) finds it (NO_MEMCHECK:
# not run there); MEMCHECK_CHILDREN adds memcheck-children: valgrind also follows the programs it
# starts (cmake/KovaltMemcheck.cmake).
set(KOVALT_TEST_DATA "${CMAKE_SOURCE_DIR}/tests/data")
set(KOVALT_FIXTURE_DIR "${CMAKE_SOURCE_DIR}/tests/fixtures")
set(KOVALT_MARIADB_INFO "${CMAKE_BINARY_DIR}/mariadb-fixture")

function(kovalt_add_test name)
    cmake_parse_arguments(T "GUI;NO_MEMCHECK;MEMCHECK_CHILDREN" "TIMEOUT" "SOURCES;LIBS;FIXTURES;ENV" ${ARGN})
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
        ${T_ENV})
    if(T_GUI)
        list(APPEND env "QT_QPA_PLATFORM=offscreen:configfile=${KOVALT_TEST_DATA}/screen1080.json")
    endif()
    if(KOVALT_WIN_TOOLCHAIN)
        # Under Wine: the build machine's paths on drive Z:, the prefix and the broker.
        list(TRANSFORM env REPLACE "^([A-Za-z0-9_]+)=(/|\\$<TARGET_FILE)" "\\1=Z:\\2")
        list(APPEND env ${KOVALT_WIN_TEST_ENV})
        list(APPEND T_FIXTURES wine fixturebroker)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    if(T_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
    if(T_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    else()
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endif()
    if(NOT T_GUI AND NOT T_NO_MEMCHECK)
        set_property(TEST ${name} APPEND PROPERTY LABELS memcheck)
        if(KOVALT_MEMCHECK_TIMEOUT_FACTOR GREATER 1)
            get_test_property(${name} TIMEOUT limit)
            math(EXPR limit "${limit} * ${KOVALT_MEMCHECK_TIMEOUT_FACTOR}")
            set_tests_properties(${name} PROPERTIES TIMEOUT ${limit})
        endif()
        if(T_MEMCHECK_CHILDREN)
            set_property(TEST ${name} APPEND PROPERTY LABELS memcheck-children)
        endif()
        if(T_MEMCHECK_CHILDREN AND KOVALT_MEMCHECK_CHILDREN)
            # Read by valgrind only: under ctest -T memcheck it follows the programs the test starts.
            set_property(TEST ${name} PROPERTY ENVIRONMENT_MODIFICATION
                "VALGRIND_OPTS=string_append: ${KOVALT_MEMCHECK_CHILDREN}")
        endif()
    endif()
endfunction()

# kovalt_add_e2e(NAME SCRIPT script.py [ARTIFACTS subfolder] [PROGRAM_DIRS] [ARGS ...]
#                [FIXTURES name ...] [ENV K=V ...] [TIMEOUT s])
# Registers one end-to-end journey: the script of this folder drives the real kovalt05.exe on a
# display of its own; one at a time, so two never race for a display number. The script gets
# --exe, --artifacts (e2e-artifacts of the build, or a subfolder of it), with PROGRAM_DIRS
# --fixtures (the demo program folders of tests/data/e2e), then ARGS. With the mariadb fixture it
# is told the server's details (KOVALT_MARIADB_INFO).
function(kovalt_add_e2e name)
    cmake_parse_arguments(E "PROGRAM_DIRS" "SCRIPT;TIMEOUT;ARTIFACTS" "ARGS;FIXTURES;ENV" ${ARGN})
    set(artifacts ${CMAKE_BINARY_DIR}/e2e-artifacts)
    if(E_ARTIFACTS)
        string(APPEND artifacts /${E_ARTIFACTS})
    endif()
    set(args --exe $<TARGET_FILE:kovalt05> --artifacts ${artifacts})
    if(E_PROGRAM_DIRS)
        list(APPEND args --fixtures ${CMAKE_SOURCE_DIR}/tests/data/e2e)
    endif()
    set(env "LC_ALL=C.UTF-8" PYTHONDONTWRITEBYTECODE=1 ${E_ENV})
    if("mariadb" IN_LIST E_FIXTURES)
        list(APPEND env "KOVALT_MARIADB_INFO=${KOVALT_MARIADB_INFO}")
    endif()
    add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${E_SCRIPT} ${args} ${E_ARGS})
    if(NOT E_TIMEOUT)
        set(E_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${E_TIMEOUT} RUN_SERIAL TRUE RESOURCE_LOCK xvfb LABELS e2e
        ENVIRONMENT "${env}")
    if(E_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${E_FIXTURES}")
    endif()
endfunction()
