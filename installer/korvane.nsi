; KorvaneSetup.exe: installs Korvane for every user of the machine (elevated), with a Start-menu
; entry and an uninstaller listed in Apps & features. "/S" installs without asking anything,
; which is how the updater runs it.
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
ManifestSupportedOS all
ManifestDPIAware true

!define PRODUCT "Korvane"
!define PUBLISHER "Korvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane"
!define UNINSTALLER "Uninstall Korvane.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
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

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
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
FunctionEnd

; A running Korvane holds korvane.exe and WebView2Loader.dll open: Windows lets such a file be
; renamed but not overwritten. The old copy is moved aside and deleted now if it is free, else at
; the next restart; the running program goes on from it until the updater restarts it on the new
; copy.
!macro ReplaceInUse FILE
  Delete "$INSTDIR\${FILE}.old"
  Delete "$INSTDIR\${FILE}"
  ${If} ${FileExists} "$INSTDIR\${FILE}"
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
    Delete /REBOOTOK "$INSTDIR\${FILE}.old"
  ${EndIf}
!macroend

Section "Korvane" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro ReplaceInUse "korvane.exe"
  File "${BUILD_DIR}/korvane.exe"
  ; The console form of the command line: cmd and PowerShell prefer korvane.com to korvane.exe when
  ; the user types "korvane", and wait for it.
  !insertmacro ReplaceInUse "korvane.com"
  File "${BUILD_DIR}/korvane.com"
!ifdef WEBVIEW2_LOADER
  !insertmacro ReplaceInUse "WebView2Loader.dll"
  File "${WEBVIEW2_LOADER}"
!endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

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
SectionEnd

Section "Uninstall"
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
SectionEnd
