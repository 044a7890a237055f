# The tests of the Windows program (preset `mingw`): Windows QtTest programs that CTest runs under
# Wine through CMAKE_CROSSCOMPILING_EMULATOR, in a private prefix made once per build folder.
#
#   KOVALT_WINE64            Wine's 64-bit loader (the emulator runs the tests with it through
#                            tests/fixtures/wine/winetest.sh)
#   KOVALT_WINEPREFIX        ${CMAKE_BINARY_DIR}/wineprefix
#   KOVALT_WIN_TEST_ENV      K=V list every Windows test runs with: the prefix, no Wine debug output,
#                            no Mono/Gecko dialog, no display, the DLLs of KOVALT_WIN_PREFIX (Qt finds
#                            its plugins beside them; Wine passes no QT_* variable to a Windows program),
#                            and KOVALT_FIXTURE_BROKER (the broker's port file)
#   KOVALT_WINE_LOCPATH      LOCPATH with cs_CZ.UTF-8: the tests run as on a Czech Windows (code page 1250)
#   CTest fixtures           `wine` (tests/fixtures/wine/wineprefix.sh) and `fixturebroker`
#                            (fixturebroker.py: starts the loopback servers a Windows test asks for)
#   kovalt_win_path(<var> <path>)   the path as the Windows programs see it (drive Z:)
include_guard(GLOBAL)

find_program(KOVALT_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KOVALT_WINE64 NAMES wine64 wine)
find_program(KOVALT_WINEBOOT NAMES wineboot)
find_program(KOVALT_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KOVALT_WINESERVER NAMES wineserver)
foreach(tool KOVALT_WINE64 KOVALT_WINEBOOT KOVALT_WINESERVER)
    if(NOT ${tool})
        message(FATAL_ERROR "The Windows tests run under Wine, but ${tool} was not found (Debian packages wine, "
                            "wine64), or configure with -DKOVALT_BUILD_TESTS=OFF")
    endif()
endforeach()
# Through winetest.sh, which shows the QtTest log (a program without a console logs elsewhere).
set(CMAKE_CROSSCOMPILING_EMULATOR bash "${CMAKE_SOURCE_DIR}/tests/fixtures/wine/winetest.sh" "${KOVALT_WINE64}")
set(KOVALT_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
set(KOVALT_FIXTURE_BROKER_DIR "${CMAKE_BINARY_DIR}/fixture-broker")
# The Czech locale the tests run in, made by the `wine` fixture (tests/fixtures/wine/wineprefix.sh).
set(KOVALT_WINE_LOCPATH "${CMAKE_BINARY_DIR}/locale")

# Wine maps the whole Linux tree as drive Z:; a path without a drive would take the current one.
function(kovalt_win_path var path)
    set(${var} "Z:${path}" PARENT_SCOPE)
endfunction()

kovalt_win_path(kovalt_win_bin "${KOVALT_WIN_PREFIX}/bin")
kovalt_win_path(kovalt_win_broker "${KOVALT_FIXTURE_BROKER_DIR}/port")
set(KOVALT_WIN_TEST_ENV
    "WINEPREFIX=${KOVALT_WINEPREFIX}"
    "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml="
    "WINEPATH=${kovalt_win_bin}"
    "DISPLAY="
    "WAYLAND_DISPLAY="
    "KOVALT_FIXTURE_BROKER=${kovalt_win_broker}"
    "LOCPATH=${KOVALT_WINE_LOCPATH}")
message(STATUS "Windows tests: under ${KOVALT_WINE64}, prefix ${KOVALT_WINEPREFIX}")
# Every Windows test links Qt Network for the broker (kovalt_add_test).
find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
