# Journeys of the Windows program under Wine on Xvfb (wine_e2e.py): the dist folder as a user
# unpacks it, the Windows stand-in modules of tests/fixtures/winmodule, the MariaDB fixture and a
# loopback FTP server. Their Wine prefix is their own (it runs on their display), made once.
find_program(KOVALT_HOST_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
foreach(tool Xvfb xdotool xcompmgr openbox import xdpyinfo xprop)
    find_program(KOVALT_E2E_${tool} ${tool})
    if(NOT KOVALT_E2E_${tool})
        message(WARNING "${tool} missing: the Windows journeys are not registered")
        return()
    endif()
endforeach()
include(${CMAKE_SOURCE_DIR}/tests/fixtures/ftp/ftppython.cmake)
kovalt_add_test(e2e_wine
    COMMAND ${KOVALT_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/wine_e2e.py
        --exe ${KOVALT_DIST_DIR}/kovalt05.exe
        --artifacts ${CMAKE_BINARY_DIR}/e2e-artifacts/wine
        --wine ${KOVALT_WINE64}
        --wineprefix ${CMAKE_BINARY_DIR}/wineprefix-e2e
        --prefix-script ${CMAKE_SOURCE_DIR}/tests/fixtures/wine/wineprefix.sh
        --modules ${CMAKE_BINARY_DIR}/tests/fixtures/winmodule/bin
        --ftp-python ${KOVALT_FTP_PYTHON}
        --ftp-server ${CMAKE_SOURCE_DIR}/tests/fixtures/ftp/ftpserver.py
    TIMEOUT 900 RUN_SERIAL FIXTURES mariadb wine RESOURCE_LOCK xvfb LABELS wine
    ENVIRONMENT "LC_ALL=C.UTF-8" PYTHONDONTWRITEBYTECODE=1 "KOVALT_MARIADB_INFO=${KOVALT_MARIADB_INFO}"
        "WINEBOOT=${KOVALT_WINEBOOT}" "WINESERVER=${KOVALT_WINESERVER}" "LOCPATH=${KOVALT_WINE_LOCPATH}")
include(${CMAKE_CURRENT_LIST_DIR}/installer.cmake)
