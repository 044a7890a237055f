# libmariadb (MariaDB Connector/C) and libcurl as imported targets.
find_package(CURL REQUIRED)

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(MARIADB QUIET IMPORTED_TARGET libmariadb)
endif()
if(TARGET PkgConfig::MARIADB)
    add_library(kovalt::mariadb ALIAS PkgConfig::MARIADB)
else()
    find_path(MARIADB_INCLUDE_DIR mysql.h PATH_SUFFIXES mariadb mysql REQUIRED)
    find_library(MARIADB_LIBRARY NAMES mariadb libmariadb REQUIRED)
    add_library(kovalt_mariadb INTERFACE)
    target_include_directories(kovalt_mariadb INTERFACE ${MARIADB_INCLUDE_DIR})
    target_link_libraries(kovalt_mariadb INTERFACE ${MARIADB_LIBRARY})
    add_library(kovalt::mariadb ALIAS kovalt_mariadb)
endif()

# Its headers alone: on Linux the connection test opens the library at run time
# (servers/mariadblib.cpp) and the program does not link it.
add_library(kovalt_mariadb_headers INTERFACE)
if(TARGET PkgConfig::MARIADB)
    target_include_directories(kovalt_mariadb_headers INTERFACE ${MARIADB_INCLUDE_DIRS})
else()
    target_include_directories(kovalt_mariadb_headers INTERFACE ${MARIADB_INCLUDE_DIR})
endif()
add_library(kovalt::mariadb_headers ALIAS kovalt_mariadb_headers)

# libsodium: the Ed25519 signature and SHA-256 of signed updates. Its header and library are looked
# for under the usual prefixes (CMAKE_PREFIX_PATH, e.g. a cross-build prefix or vcpkg's) first, then
# through pkg-config. On Linux the static archive is preferred: only the few routines in use are
# linked in and the bar's start maps no further library (the shared one added about 180 KiB to
# the peak memory that bench_startup measures).
find_path(SODIUM_INCLUDE_DIR sodium.h)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_library(SODIUM_LIBRARY NAMES libsodium.a sodium)
else()
    find_library(SODIUM_LIBRARY NAMES sodium libsodium)
endif()
if(SODIUM_INCLUDE_DIR AND SODIUM_LIBRARY)
    find_package(Threads REQUIRED)
    add_library(kovalt_sodium INTERFACE)
    target_include_directories(kovalt_sodium INTERFACE ${SODIUM_INCLUDE_DIR})
    target_link_libraries(kovalt_sodium INTERFACE ${SODIUM_LIBRARY} Threads::Threads)
    add_library(kovalt::sodium ALIAS kovalt_sodium)
else()
    if(PkgConfig_FOUND)
        pkg_check_modules(SODIUM QUIET IMPORTED_TARGET libsodium)
    endif()
    if(NOT TARGET PkgConfig::SODIUM)
        message(FATAL_ERROR "libsodium not found (Debian package libsodium-dev); set CMAKE_PREFIX_PATH to its prefix")
    endif()
    add_library(kovalt::sodium ALIAS PkgConfig::SODIUM)
endif()
