# Target `dist`: the Windows program folder dist/ (kovalt05.exe, kovalt05-admin.exe stripped, every
# DLL they import, the Qt plugins the program loads) and its zip, kovalt05-windows-x64.zip, which
# holds the folder as Kovalt05/. The programs' debug information stays in dist-debug/.
# The DLLs come from reading the PE import tables recursively (cmake/KovaltDeploy.cmake), so a
# library added to the program arrives in the folder without a list to keep.
find_program(KOVALT_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
find_program(KOVALT_OBJCOPY NAMES x86_64-w64-mingw32-objcopy objcopy REQUIRED)
# Where a DLL is looked for: the prefix, then the mingw runtime. Windows' own DLLs are named by
# Wine's copies of them: an import found in neither place nor among those stops the target.
set(KOVALT_DIST_SEARCH "${KOVALT_WIN_PREFIX}/bin")
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE kovalt_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
if(IS_ABSOLUTE "${kovalt_runtime}")
    get_filename_component(kovalt_runtime "${kovalt_runtime}" DIRECTORY)
    list(APPEND KOVALT_DIST_SEARCH "${kovalt_runtime}")
endif()
list(APPEND KOVALT_DIST_SEARCH /usr/x86_64-w64-mingw32/lib)
set(KOVALT_WINDOWS_SYSTEM_DLLS "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows" CACHE PATH
    "A folder with Windows' own DLLs by name (Wine's): imports found there are not shipped")
set(KOVALT_DIST_DIR "${CMAKE_BINARY_DIR}/dist")
set(KOVALT_DIST_ZIP "${CMAKE_BINARY_DIR}/kovalt05-windows-x64.zip")
# The programs' debug information (kovalt05.exe.debug, ...), kept here, never shipped.
set(KOVALT_DIST_DEBUG_DIR "${CMAKE_BINARY_DIR}/dist-debug")
# The plugins the program loads: the platform, the style, the .ico writer of the icon cache.
set(KOVALT_DIST_PLUGINS platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll)

# Lists travel to the script with "|" between items.
string(REPLACE ";" "|" kovalt_dist_plugins "${KOVALT_DIST_PLUGINS}")
string(REPLACE ";" "|" kovalt_dist_search "${KOVALT_DIST_SEARCH}")
include(${CMAKE_CURRENT_LIST_DIR}/KovaltAuthenticode.cmake)
string(REPLACE ";" "|" kovalt_dist_sign "${KOVALT_AUTHENTICODE_COMMAND}")
if(NOT KOVALT_SIGN_PKCS12)
    set(kovalt_dist_sign "")
endif()
add_custom_command(OUTPUT "${KOVALT_DIST_ZIP}"
    COMMAND "${CMAKE_COMMAND}"
        "-DEXES=$<TARGET_FILE:kovalt05>|$<TARGET_FILE:kovalt05-admin>"
        "-DPLUGIN_ROOT=${KOVALT_WIN_PREFIX}/plugins"
        "-DPLUGINS=${kovalt_dist_plugins}"
        "-DSEARCH=${kovalt_dist_search}"
        "-DSYSTEM_DLLS=${KOVALT_WINDOWS_SYSTEM_DLLS}"
        "-DOBJDUMP=${KOVALT_OBJDUMP}"
        "-DOBJCOPY=${KOVALT_OBJCOPY}"
        "-DDEBUG_DIR=${KOVALT_DIST_DEBUG_DIR}"
        "-DOUT=${KOVALT_DIST_DIR}"
        "-DZIP=${KOVALT_DIST_ZIP}"
        "-DZIP_FOLDER=Kovalt05"
        "-DSIGN=${kovalt_dist_sign}"
        -P "${CMAKE_SOURCE_DIR}/cmake/KovaltDeploy.cmake"
    DEPENDS kovalt05 kovalt05-admin "${CMAKE_SOURCE_DIR}/cmake/KovaltDeploy.cmake" "${CMAKE_SOURCE_DIR}/cmake/KovaltSign.cmake"
    COMMENT "Filling dist/ with the Windows program folder and packing kovalt05-windows-x64.zip"
    VERBATIM)
# Part of every build: the Windows journeys run the program from this folder, as a user would.
add_custom_target(dist ALL DEPENDS "${KOVALT_DIST_ZIP}")
