# The installer's journeys under Wine (installer_e2e.py): first install, the update round trip, the
# faults and the uninstall. v1 is the build's own installer; v2, the same program with another version
# resource and a later date, exists only for them: its program, its folder and its installer.
if(NOT TARGET installer)
    return()
endif()
add_executable(kovalt05_v2 WIN32 ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_link_libraries(kovalt05_v2 PRIVATE kovalt_app)
function(kovalt_v2_resource)
    # A function's scope: only this resource reads version 1.99.
    set(PROJECT_VERSION "1.99")
    set(PROJECT_VERSION_MINOR 99)
    kovalt_win_resource(kovalt05_v2 FILE kovalt05.exe DESCRIPTION "Kovalt05 - launcher bar")
endfunction()
kovalt_v2_resource()
set_target_properties(kovalt05_v2 PROPERTIES OUTPUT_NAME "kovalt05" SUFFIX ".exe"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/v2bin")

# dist-v2: the program folder with v2's program, dated two minutes after v1's (a later release).
set(KOVALT_DIST_V2 "${CMAKE_CURRENT_BINARY_DIR}/dist-v2")
set(KOVALT_INSTALLER_V2 "${CMAKE_CURRENT_BINARY_DIR}/v2/setupkovalt05.exe")
find_program(KOVALT_TOUCH touch REQUIRED)
add_custom_command(OUTPUT "${KOVALT_DIST_V2}/kovalt05.exe"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${KOVALT_DIST_V2}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${KOVALT_DIST_DIR}" "${KOVALT_DIST_V2}"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:kovalt05_v2>" "${KOVALT_DIST_V2}/kovalt05.exe"
    COMMAND "${KOVALT_TOUCH}" -r "${KOVALT_DIST_DIR}/kovalt05.exe" -d "+120 seconds" "${KOVALT_DIST_V2}/kovalt05.exe"
    DEPENDS dist "${KOVALT_DIST_ZIP}" kovalt05_v2
    COMMENT "The second release of the installer journeys: dist-v2"
    VERBATIM)
kovalt_add_installer(installer_v2 DIST "${KOVALT_DIST_V2}" OUT "${KOVALT_INSTALLER_V2}"
    DEPENDS "${KOVALT_DIST_V2}/kovalt05.exe")

kovalt_add_test(e2e_wine_installer
    COMMAND ${KOVALT_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/installer_e2e.py
        --exe ${KOVALT_DIST_DIR}/kovalt05.exe
        --installer ${KOVALT_INSTALLER}
        --dist-v2 ${KOVALT_DIST_V2}
        --installer-v2 ${KOVALT_INSTALLER_V2}
        --holdfile $<TARGET_FILE:kovalt_holdfile>
        --artifacts ${CMAKE_BINARY_DIR}/e2e-artifacts/wine-installer
        --wine ${KOVALT_WINE64}
        --wineprefix ${CMAKE_BINARY_DIR}/wineprefix-installer
        --prefix-script ${CMAKE_SOURCE_DIR}/tests/fixtures/wine/wineprefix.sh
        --modules ${CMAKE_BINARY_DIR}/tests/fixtures/winmodule/bin
        --ftp-python ${KOVALT_FTP_PYTHON}
        --ftp-server ${CMAKE_SOURCE_DIR}/tests/fixtures/ftp/ftpserver.py
    TIMEOUT 600 RUN_SERIAL FIXTURES mariadb wine RESOURCE_LOCK xvfb LABELS wine
    ENVIRONMENT "LC_ALL=C.UTF-8" PYTHONDONTWRITEBYTECODE=1 "KOVALT_MARIADB_INFO=${KOVALT_MARIADB_INFO}"
        "WINEBOOT=${KOVALT_WINEBOOT}" "WINESERVER=${KOVALT_WINESERVER}" "LOCPATH=${KOVALT_WINE_LOCPATH}")
