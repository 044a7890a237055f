# Cross toolchain of the Windows program (preset `mingw`): Debian's mingw-w64 for x86_64, posix
# thread model, against the Windows dependency prefix KOVALT_WIN_PREFIX (Qt, MariaDB Connector/C,
# libcurl, libsodium and the mingw runtime DLLs; see the README, "Building for Windows").
#
# Unlike mingw-w64-x86_64.cmake (the small Win32 test programs, linked -static) the program links
# the runtime dynamically: Qt's DLLs already carry libstdc++-6.dll, and two copies of the C++
# runtime in one process would not share exceptions or the heap.
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake")
set(KOVALT_WIN_TOOLCHAIN ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")

# try_compile projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVALT_WIN_PREFIX)
if(KOVALT_WIN_PREFIX)
    get_filename_component(KOVALT_WIN_PREFIX "${KOVALT_WIN_PREFIX}" ABSOLUTE)
    # Target packages, headers and libraries come from the prefix or the mingw sysroot, never from
    # the build machine; a root path that left the prefix out would hide Qt, the client libraries
    # and every library added later from find_package, find_path and find_library.
    list(APPEND CMAKE_FIND_ROOT_PATH "${KOVALT_WIN_PREFIX}")
    list(APPEND CMAKE_PREFIX_PATH "${KOVALT_WIN_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The build machine's pkg-config knows only its own libraries (host mariadb.pc would win).
set(PKG_CONFIG_EXECUTABLE "" CACHE FILEPATH "No pkg-config in the cross build" FORCE)
