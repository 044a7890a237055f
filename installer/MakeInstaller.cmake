# cmake -DMAKENSIS=makensis -DSCRIPT=setupkovalt05.nsi -DDIST=dir -DOUT=setupkovalt05.exe -DHELPER=kovaltsetup.exe
#       -DICON=kovalt05.ico -DVI_VERSION=1.0.0.0 -P MakeInstaller.cmake
# Makes the installer of the program folder DIST: every file there, by its list, so a file that
# the folder gains or loses is installed without a list to keep here. The release is
# DIST/kovalt05.exe's date as the bar reads its own (local time, even seconds): the installer gives
# the installed program this date, and kovalt05-admin publish announces the same one.
cmake_minimum_required(VERSION 3.25)
foreach(v MAKENSIS SCRIPT DIST OUT HELPER ICON VI_VERSION)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "MakeInstaller.cmake: ${v} is not set")
    endif()
endforeach()
if(NOT EXISTS "${DIST}/kovalt05.exe")
    message(FATAL_ERROR "MakeInstaller.cmake: ${DIST} holds no kovalt05.exe")
endif()

file(TIMESTAMP "${DIST}/kovalt05.exe" stamp "%Y-%m-%d %H:%M:%S")
string(SUBSTRING "${stamp}" 17 2 seconds)
math(EXPR even "${seconds} - ${seconds} % 2")
if(even LESS 10)
    set(even "0${even}")
endif()
string(SUBSTRING "${stamp}" 0 17 release)
set(release "${release}${even}")

# The File commands, one SetOutPath per folder, below the staging folder .kovalt05-new.
file(GLOB_RECURSE entries RELATIVE "${DIST}" "${DIST}/*")
list(SORT entries)
set(files "")
set(folder "-")
foreach(entry IN LISTS entries)
    get_filename_component(sub "${entry}" DIRECTORY)
    if(NOT sub STREQUAL folder)
        set(folder "${sub}")
        string(REPLACE "/" "\\" wsub "${sub}")
        if(sub STREQUAL "")
            string(APPEND files "SetOutPath \"$INSTDIR\\.kovalt05-new\"\n")
        else()
            string(APPEND files "SetOutPath \"$INSTDIR\\.kovalt05-new\\${wsub}\"\n")
        endif()
    endif()
    string(APPEND files "File \"${DIST}/${entry}\"\n")
endforeach()
get_filename_component(out_dir "${OUT}" DIRECTORY)
get_filename_component(out_name "${OUT}" NAME_WE)
set(files_nsh "${out_dir}/${out_name}-files.nsh")
file(WRITE "${files_nsh}" "${files}")

file(REMOVE "${OUT}")
execute_process(COMMAND "${MAKENSIS}" -V2 -INPUTCHARSET UTF8
        "-DOUTFILE=${OUT}" "-DRELEASE=${release}" "-DVI_VERSION=${VI_VERSION}" "-DICON=${ICON}"
        "-DHELPER=${HELPER}" "-DFILES=${files_nsh}" "${SCRIPT}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT rc EQUAL 0 OR NOT EXISTS "${OUT}")
    message(FATAL_ERROR "makensis failed:\n${output}")
endif()
file(SIZE "${OUT}" size)
message(STATUS "installer: ${OUT} (${size} bytes), release ${release}")
