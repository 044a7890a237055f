# The Windows dependency prefix of the cross build (KOVALT_WIN_PREFIX, preset `mingw`): made by
# .ci/win-prefix (see the README). A missing or half-made prefix stops here, with what is missing,
# instead of failing later in find_package with a message about Qt's host tools.
set(KOVALT_WIN_PREFIX "${KOVALT_WIN_PREFIX}" CACHE PATH
    "Windows (mingw-w64) prefix with Qt 6, MariaDB Connector/C, libcurl, libsodium and the runtime DLLs")
set(kovalt_prefix_needs
    lib/cmake/Qt6/Qt6Config.cmake
    lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake
    lib/cmake/Qt6Network/Qt6NetworkConfig.cmake
    lib/cmake/Qt6Test/Qt6TestConfig.cmake
    include/mariadb/mysql.h
    lib/libmariadb.dll.a
    include/curl/curl.h
    lib/libcurl.dll.a
    bin/Qt6Core.dll
    bin/libmariadb.dll
    bin/libcurl.dll
    bin/libstdc++-6.dll
    plugins/platforms/qwindows.dll)
if(NOT KOVALT_WIN_PREFIX)
    message(FATAL_ERROR "KOVALT_WIN_PREFIX is not set: the Windows build needs the prefix of its libraries "
                        "(-DKOVALT_WIN_PREFIX=DIR; the preset's default is ../shared/win/prefix beside the checkout)")
endif()
if(NOT IS_DIRECTORY "${KOVALT_WIN_PREFIX}")
    message(FATAL_ERROR "KOVALT_WIN_PREFIX=${KOVALT_WIN_PREFIX} does not exist. Make the prefix with "
                        "`bash .ci/win-prefix` or point -DKOVALT_WIN_PREFIX=DIR at one.")
endif()
set(kovalt_prefix_missing "")
foreach(f IN LISTS kovalt_prefix_needs)
    if(NOT EXISTS "${KOVALT_WIN_PREFIX}/${f}")
        list(APPEND kovalt_prefix_missing "${f}")
    endif()
endforeach()
if(kovalt_prefix_missing)
    list(JOIN kovalt_prefix_missing ", " kovalt_prefix_missing)
    message(FATAL_ERROR "KOVALT_WIN_PREFIX=${KOVALT_WIN_PREFIX} is incomplete, it lacks: ${kovalt_prefix_missing}. "
                        "Make it again with `bash .ci/win-prefix` or point -DKOVALT_WIN_PREFIX=DIR at a whole one.")
endif()
message(STATUS "Windows prefix: ${KOVALT_WIN_PREFIX}")
