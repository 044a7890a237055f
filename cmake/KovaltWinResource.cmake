# kovalt_win_resource(<target> FILE <file name> DESCRIPTION <text>): the program's Windows resource,
# app/win32/kovalt05.ico, the application manifest app/win32/kovalt05.manifest (per-monitor DPI
# awareness, common controls 6, the supported Windows versions) and version information (product
# Kovalt05, the project's version).
# The description is ASCII: windres reads the script in the ANSI code page of the build machine.
function(kovalt_win_resource target)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(R "" "FILE;DESCRIPTION" "" ${ARGN})
    set(KOVALT_RC_FILE "${R_FILE}")
    set(KOVALT_RC_DESCRIPTION "${R_DESCRIPTION}")
    get_filename_component(KOVALT_RC_NAME "${R_FILE}" NAME_WE)
    set(KOVALT_RC_ICON "${CMAKE_SOURCE_DIR}/app/win32/kovalt05.ico")
    set(KOVALT_RC_MANIFEST "${CMAKE_SOURCE_DIR}/app/win32/kovalt05.manifest")
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    configure_file("${CMAKE_SOURCE_DIR}/app/win32/version.rc.in" "${rc}" @ONLY)
    target_sources(${target} PRIVATE "${rc}")
    set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS "${KOVALT_RC_ICON}" "${KOVALT_RC_MANIFEST}")
    if(MSVC)
        # The manifest is the resource's; the linker would add a second one of the same number.
        target_link_options(${target} PRIVATE /MANIFEST:NO)
    endif()
endfunction()
