; setupkovalt05.exe: installs the program folder dist/ into a program directory, as a first install
; or as the bar's update hand-off (setupkovalt05.exe /DIR="C:\Kovalt05\"). Made by
; installer/MakeInstaller.cmake, which defines OUTFILE, RELEASE, VI_VERSION, ICON, HELPER and
; FILES (the File commands of the program folder, made from its file list).
;
; The new files are unpacked beside the old ones (.kovalt05-new) and swapped in by kovaltsetup.exe,
; which keeps the replaced files until the swap has held: whatever stops the installer, the previous
; program stays whole. Only the installer's own files are touched; their list is setupkovalt05.lst.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh

!define UNINSTALLER "uninstall-kovalt05.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kovalt05"

Name "Kovalt05"
OutFile "${OUTFILE}"
InstallDir "C:\Kovalt05"
ShowInstDetails show
ShowUninstDetails show
BrandingText "Kovalt05 ${RELEASE}"
AllowSkipFiles off

VIProductVersion "${VI_VERSION}"
VIAddVersionKey /LANG=1029 "ProductName" "Kovalt05"
VIAddVersionKey /LANG=1029 "CompanyName" "Kovalt05"
VIAddVersionKey /LANG=1029 "FileDescription" "Kovalt05 - instalace"
VIAddVersionKey /LANG=1029 "LegalCopyright" "Kovalt05"
; The release it installs: kovalt05-admin publish announces exactly this one.
VIAddVersionKey /LANG=1029 "FileVersion" "${RELEASE}"
VIAddVersionKey /LANG=1029 "ProductVersion" "${RELEASE}"

Var HandOff     ; 1: started with /DIR= (the bar's hand-off or an administrator's install)
Var Outcome     ; what kovaltsetup install ended with
Var Reason

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWithDir
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Czech"

; The directory of /DIR= in $CMDLINE, by this installer's own rule: in double quotes up to the
; next double quote (so the trailing backslash before it belongs to the path; the C runtime would
; read \" as an escaped quote), or unquoted up to the next space. Empty when there is none.
Function DirArgument
    Push $0
    Push $1
    Push $2
    Push $3
    StrLen $1 $CMDLINE
    StrCpy $0 0
    StrCpy $R0 ""
    ${Do}
        ${If} $0 >= $1
            ${Break}
        ${EndIf}
        StrCpy $2 $CMDLINE 6 $0
        ${If} $2 == " /DIR="   ; NSIS compares without regard to letter case
            IntOp $0 $0 + 6
            StrCpy $2 $CMDLINE 1 $0
            StrCpy $3 " "
            ${If} $2 == '"'
                StrCpy $3 '"'
                IntOp $0 $0 + 1
            ${EndIf}
            ${Do}
                StrCpy $2 $CMDLINE 1 $0
                ${If} $2 == ""
                ${OrIf} $2 == $3
                    ${Break}
                ${EndIf}
                StrCpy $R0 "$R0$2"
                IntOp $0 $0 + 1
            ${Loop}
            ${Break}
        ${EndIf}
        IntOp $0 $0 + 1
    ${Loop}
    ; Without its trailing backslashes, but a drive's root keeps its own.
    ${Do}
        StrLen $2 $R0
        StrCpy $3 $R0 1 -1
        ${If} $2 > 3
        ${AndIf} $3 == "\"
            StrCpy $R0 $R0 -1
        ${Else}
            ${Break}
        ${EndIf}
    ${Loop}
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

Function .onInit
    StrCpy $HandOff 0
    Call DirArgument
    ${If} $R0 != ""
        StrCpy $INSTDIR $R0
        StrCpy $HandOff 1
    ${EndIf}
FunctionEnd

; Started with /DIR= the installer asks nothing: the user has just been told by the bar.
Function SkipWithDir
    ${If} $HandOff == 1
        Abort
    ${EndIf}
FunctionEnd

Function WriteLog
    ; $R1: the text after "INSTALACE <release>: ".
    nsExec::Exec '"$PLUGINSDIR\kovaltsetup.exe" log "$INSTDIR" "INSTALACE ${RELEASE}: $R1"'
    Pop $0
FunctionEnd

Function Fail
    ; $Reason says why; the previous program is whole.
    StrCpy $R1 $Reason
    Call WriteLog
    MessageBox MB_OK|MB_ICONSTOP "Instalaci programu Kovalt05 do složky $INSTDIR nelze dokončit.$\r$\n$\r$\n$Reason$\r$\n$\r$\nPředchozí verze programu zůstala beze změny." /SD IDOK
    SetErrorLevel 3
    Abort
FunctionEnd

Section "Kovalt05"
    ${If} $HandOff == 1
        SetAutoClose true
    ${EndIf}
    InitPluginsDir
    SetOutPath $PLUGINSDIR
    File "/oname=kovaltsetup.exe" "${HELPER}"
    ClearErrors
    CreateDirectory $INSTDIR
    ${If} ${Errors}
        StrCpy $Reason "Složku $INSTDIR nelze vytvořit."
        Call Fail
    ${EndIf}

    ; A run that was stopped may have left its unpacked files: they go first.
    SetDetailsPrint none
    RMDir /r "$INSTDIR\.kovalt05-new"
    SetDetailsPrint both
    DetailPrint "Rozbaluji soubory programu"
    !include "${FILES}"
    WriteUninstaller "$INSTDIR\.kovalt05-new\${UNINSTALLER}"

    SetOutPath $INSTDIR
    DetailPrint "Instaluji Kovalt05 ${RELEASE}"
    nsExec::ExecToStack '"$PLUGINSDIR\kovaltsetup.exe" install "$INSTDIR" "${RELEASE}"'
    Pop $Outcome
    Pop $0
    ; The helper's lines into the details; its last line is the reason of a failure.
    StrCpy $Reason ""
    ${Do}
        StrCpy $1 0
        ${Do}
            StrCpy $2 $0 1 $1
            ${If} $2 == ""
            ${OrIf} $2 == "$\n"
                ${Break}
            ${EndIf}
            IntOp $1 $1 + 1
        ${Loop}
        StrCpy $3 $0 $1
        StrCpy $4 $3 1 -1
        ${If} $4 == "$\r"
            StrCpy $3 $3 -1
        ${EndIf}
        ${If} $3 != ""
            DetailPrint $3
            StrCpy $Reason $3
        ${EndIf}
        IntOp $1 $1 + 1
        StrCpy $0 $0 "" $1
    ${LoopUntil} $0 == ""
    SetDetailsPrint none
    RMDir /r "$INSTDIR\.kovalt05-new"
    SetDetailsPrint both
    ${If} $Outcome != 0
    ${AndIf} $Outcome != 10
        ${If} $Reason == ""
            StrCpy $Reason "Instalace skončila s kódem $Outcome."
        ${EndIf}
        Call Fail
    ${EndIf}

    ; Apps & features: per user unless the installer runs elevated.
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Kovalt05"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${RELEASE}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Kovalt05"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kovalt05.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1

    StrCpy $R1 "v pořádku"
    Call WriteLog
    ; After the bar's hand-off (/DIR= alone: the bar may have ended before the wait looked) or
    ; when a bar was running there, the bar comes back, started as the user who runs this
    ; installer. A silent install starts nothing: it may run for another user.
    ${IfNot} ${Silent}
        ${If} $HandOff == 1
        ${OrIf} $Outcome == 10
            Exec '"$INSTDIR\kovalt05.exe"'
        ${EndIf}
    ${EndIf}
    SetErrorLevel 0
SectionEnd

Function .onInstFailed
    ; Stopped before kovaltsetup decided (the user cancelled the unpacking, or it failed): the
    ; unpacked files go, the previous program never changed.
    RMDir /r "$INSTDIR\.kovalt05-new"
FunctionEnd

; The uninstaller removes the files of setupkovalt05.lst, their folders when empty, itself and the
; Apps & features entry; the settings, the module list, the update log and the modules stay.
Section "Uninstall"
    ClearErrors
    FileOpen $0 "$INSTDIR\setupkovalt05.lst" r
    ${IfNot} ${Errors}
        ${Do}
            ClearErrors
            FileRead $0 $1
            ${If} ${Errors}
                ${Break}
            ${EndIf}
            ${Do}
                StrCpy $2 $1 1 -1
                ${If} $2 == "$\n"
                ${OrIf} $2 == "$\r"
                    StrCpy $1 $1 -1
                ${Else}
                    ${Break}
                ${EndIf}
            ${Loop}
            ${If} $1 != ""
                Delete "$INSTDIR\$1"
                ; The file's folder when it is now empty.
                StrLen $3 $1
                ${Do}
                    IntOp $3 $3 - 1
                    ${If} $3 <= 0
                        ${Break}
                    ${EndIf}
                    StrCpy $2 $1 1 $3
                    ${If} $2 == "\"
                        StrCpy $2 $1 $3
                        RMDir "$INSTDIR\$2"
                        ${Break}
                    ${EndIf}
                ${Loop}
            ${EndIf}
        ${Loop}
        FileClose $0
    ${EndIf}
    Delete "$INSTDIR\setupkovalt05.lst"
    Delete "$INSTDIR\${UNINSTALLER}"
    SetShellVarContext current
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
        DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${EndIf}
    RMDir $INSTDIR
SectionEnd
