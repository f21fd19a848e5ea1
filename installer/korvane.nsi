; KorvaneSetup.exe: installs Korvane for every user of the machine (elevated), with a Start-menu
; entry and an uninstaller listed in Apps & features. "/S" installs without asking anything,
; which is how the updater runs it; "/RELAUNCH" then starts the installed program. The uninstaller
; undoes Korvane's changes first ("/KEEP" with /S leaves them) and removes Korvane's records.
;
;   makensis -DVERSION=0.1.79 -DBUILD_DIR=<folder with korvane.exe> [-DWEBVIEW2_LOADER=<dll>]
;            -DICON=<korvane.ico> -DOUTFILE=<KorvaneSetup.exe> korvane.nsi

!ifndef VERSION | BUILD_DIR | ICON | OUTFILE
  !error "VERSION, BUILD_DIR, ICON and OUTFILE must be defined"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
; A file that cannot be written fails the install (never "Ignore", which /S would choose).
AllowSkipFiles off
ManifestSupportedOS all
ManifestDPIAware true

!define PRODUCT "Korvane"
!define PUBLISHER "Korvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane"
!define UNINSTALLER "Uninstall Korvane.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; Authenticode: the uninstaller is signed before it is packed (WriteUninstaller writes the signed
; one), and the installer once written. SIGN_SCRIPT is the build tree's signing/sign.cmake.
!ifdef SIGN_SCRIPT
  !uninstfinalize '"${SIGN_CMAKE}" "-DFILE=%1" "-DDESCRIPTION=Korvane Uninstall" -P "${SIGN_SCRIPT}"' = 0
  !finalize '"${SIGN_CMAKE}" "-DFILE=%1" "-DDESCRIPTION=Korvane Setup" -P "${SIGN_SCRIPT}"' = 0
!endif
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "Sections.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryPageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} needs 64-bit Windows 10 or Windows 11." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  Call un.ApplyKeepOption
FunctionEnd

; Korvane runs as administrator for every user, so its folder must be one that only
; administrators can change: an install goes only inside Program Files (which a chosen folder
; elsewhere, for instance on a second drive, would not be). The folder is taken as written, so a
; part beginning with "." (as "..", which would lead out), "/" or ":" refuses it, as does any other
; spelling of Program Files (a short name, "\\?\"). $0 = 1 when $INSTDIR qualifies.
Function InstallDirAllowed
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $0 0
  StrLen $2 "$PROGRAMFILES64\"
  StrCpy $1 $INSTDIR $2
  ${If} $1 == "$PROGRAMFILES64\"
    StrCpy $1 $INSTDIR "" $2
    ${If} $1 != ""
      StrCpy $0 1
      StrCpy $1 "\$1"
      StrLen $3 $1
      StrCpy $2 0
      ${DoWhile} $2 < $3
        StrCpy $4 $1 2 $2
        ${If} $4 == "\."
          StrCpy $0 0
        ${EndIf}
        StrCpy $4 $1 1 $2
        ${If} $4 == "/"
        ${OrIf} $4 == ":"
          StrCpy $0 0
        ${EndIf}
        IntOp $2 $2 + 1
      ${Loop}
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

Function DirectoryPageLeave
  Push $0
  Call InstallDirAllowed
  ${If} $0 != 1
    MessageBox MB_ICONEXCLAMATION|MB_OK "${PRODUCT} runs as administrator, so it installs only in a folder inside $PROGRAMFILES64, where only administrators can change files."
    Pop $0
    Abort
  ${EndIf}
  Pop $0
FunctionEnd

; A running Korvane holds korvane.exe and WebView2Loader.dll open: Windows lets such a file be
; renamed but not overwritten. Each installed file is moved aside to <file>.old before the new one
; is written, and the copies moved aside are deleted only once every file is in place (at the
; next restart if one is still running). Should anything fail, .onInstFailed puts them back, so a
; failed update leaves the version that was there. FLAG records that this run moved the file.
Var aside_exe
Var aside_com
Var aside_loader

!macro MoveAside FILE FLAG
  StrCpy ${FLAG} 0
  ${If} ${FileExists} "$INSTDIR\${FILE}"
    Delete "$INSTDIR\${FILE}.old"
    ${If} ${FileExists} "$INSTDIR\${FILE}.old"
      ; A copy moved aside by an earlier update is still running too.
      Rename /REBOOTOK "$INSTDIR\${FILE}.old" "$INSTDIR\${FILE}.old2"
      Delete /REBOOTOK "$INSTDIR\${FILE}.old2"
    ${EndIf}
    ClearErrors
    Rename "$INSTDIR\${FILE}" "$INSTDIR\${FILE}.old"
    ${If} ${Errors}
      DetailPrint "${FILE} is in use and cannot be replaced."
      SetErrorLevel 5
      Abort "${FILE} is in use and cannot be replaced."
    ${EndIf}
    StrCpy ${FLAG} 1
  ${EndIf}
!macroend

!macro DropAside FILE FLAG
  ${If} ${FLAG} == 1
    Delete /REBOOTOK "$INSTDIR\${FILE}.old"
  ${EndIf}
!macroend

!macro PutBack FILE FLAG
  ${If} ${FLAG} == 1
    Delete "$INSTDIR\${FILE}"
    ClearErrors
    Rename "$INSTDIR\${FILE}.old" "$INSTDIR\${FILE}"
    ${If} ${Errors}
      DetailPrint "${FILE}: the earlier copy could not be put back; it is ${FILE}.old."
    ${EndIf}
    StrCpy ${FLAG} 0
  ${EndIf}
!macroend

Function .onInstFailed
  !insertmacro PutBack "korvane.exe" $aside_exe
  !insertmacro PutBack "korvane.com" $aside_com
  !insertmacro PutBack "WebView2Loader.dll" $aside_loader
FunctionEnd

; "/RELAUNCH": once installed, start the installed program (the updater passes it and leaves the
; restart to the installer).
Function .onInstSuccess
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RELAUNCH" $1
  ${IfNot} ${Errors}
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\korvane.exe"'
  ${EndIf}
FunctionEnd

Section "Korvane" SecMain
  SectionIn RO
  ; /D= under /S skips the directory page: checked here as well.
  Call InstallDirAllowed
  ${If} $0 != 1
    DetailPrint "Refused to install in $INSTDIR: only a folder inside $PROGRAMFILES64 is allowed."
    SetErrorLevel 6
    Abort "${PRODUCT} installs only in a folder inside $PROGRAMFILES64."
  ${EndIf}
  SetOutPath "$INSTDIR"
  !insertmacro MoveAside "korvane.exe" $aside_exe
  File "${BUILD_DIR}/korvane.exe"
  ; The console form of the command line: cmd and PowerShell prefer korvane.com to korvane.exe when
  ; the user types "korvane", and wait for it.
  !insertmacro MoveAside "korvane.com" $aside_com
  File "${BUILD_DIR}/korvane.com"
!ifdef WEBVIEW2_LOADER
  !insertmacro MoveAside "WebView2Loader.dll" $aside_loader
  File "${WEBVIEW2_LOADER}"
!endif
  ClearErrors
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
    Abort "The uninstaller could not be written."
  ${EndIf}

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\korvane.exe" "" "$INSTDIR\korvane.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvane.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; Everything is in place: the copies moved aside go now, or at restart while still running.
  !insertmacro DropAside "korvane.exe" $aside_exe
  !insertmacro DropAside "korvane.com" $aside_com
  !insertmacro DropAside "WebView2Loader.dll" $aside_loader
SectionEnd

; Removing Korvane would leave every tweak it applied in place with nothing left to undo it, so
; the uninstaller first undoes them through the console program (unless unticked, or "/KEEP" with
; /S). When that fails, Korvane stays installed with its records, so that the changes can be
; reviewed in Recovery and the uninstall tried again: interactively the user may remove it anyway;
; silently the uninstall stops with exit code 3 (run with "/KEEP" to remove it regardless).
Section "un.Undo Korvane's changes first" UnSecUndo
  DetailPrint "Undoing Korvane's changes..."
  nsExec::ExecToLog '"$INSTDIR\korvane.com" undo --all --yes'
  Pop $0
  ${If} $0 != 0
    DetailPrint "Undoing Korvane's changes failed ($0)."
    MessageBox MB_ICONEXCLAMATION|MB_YESNO|MB_DEFBUTTON2 "Korvane could not undo all of its changes (the details are in the list above). \
        Korvane stays installed if you choose No, so that you can review them in Recovery and uninstall again.$\n$\n\
        Remove Korvane anyway and leave those changes in place?" /SD IDNO IDYES undo_failed_remove_anyway
    SetErrorLevel 3
    Abort "Korvane's changes were not undone; Korvane stays installed."
    undo_failed_remove_anyway:
  ${EndIf}
SectionEnd

Section "un.Korvane" UnSecRemove
  SectionIn RO
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete /REBOOTOK "$INSTDIR\korvane.exe"
  Delete /REBOOTOK "$INSTDIR\korvane.exe.old"
  Delete /REBOOTOK "$INSTDIR\korvane.com"
  Delete /REBOOTOK "$INSTDIR\korvane.com.old"
  Delete /REBOOTOK "$INSTDIR\WebView2Loader.dll"
  Delete /REBOOTOK "$INSTDIR\WebView2Loader.dll.old"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir /REBOOTOK "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The machine's records: the applied tweaks and the scripts' saved state, the change journal and
  ; the kept catalogue ($APPDATA is ProgramData in the all-users context).
  DeleteRegKey HKLM "SOFTWARE\Korvane"
  ${If} $APPDATA != ""
    RMDir /r /REBOOTOK "$APPDATA\Korvane"
  ${EndIf}
  ; The uninstalling user's own files: the activity log and the window's web data. Other
  ; accounts' profiles keep theirs.
  SetShellVarContext current
  ${If} $APPDATA != ""
    RMDir /r /REBOOTOK "$APPDATA\Korvane"
  ${EndIf}
  ${If} $LOCALAPPDATA != ""
    RMDir /r /REBOOTOK "$LOCALAPPDATA\Korvane"
  ${EndIf}
  SetShellVarContext all
SectionEnd

; "/KEEP" (with /S): uninstall without undoing Korvane's changes.
Function un.ApplyKeepOption
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/KEEP" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${UnSecUndo}
  ${EndIf}
FunctionEnd
