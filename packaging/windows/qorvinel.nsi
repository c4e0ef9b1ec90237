; The Windows installer: the folder of the Windows zip, installed for the
; current user only (no administrator rights) with a Start-menu shortcut and
; an entry in Settings > Apps, and an uninstaller that takes back exactly what
; was installed. Built by scripts/build-installer.sh, which passes:
;   VERSION   the program's version, x.y.z
;   SOURCE    the unpacked qorvinel folder of the zip
;   NOTES     the README's sections on fonts and licences, for the first page
;   LICENCE   the program's licence (the GPL, version 3), for the second
;   FILES     an include that installs every file of SOURCE
;   UNFILES   an include that deletes those files and their subfolders again
;   SIZE_KB   the installed size, for the uninstall entry
;   ICON      the program's icon
;   OUTFILE   the setup program to write

Unicode true
; The program is 64-bit only; so is its installer, which then sees the same
; registry and folders as the program.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define APP "Qorvinel"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
!define UNINSTALLER "Uninstall.exe"

Name "${APP}"
OutFile "${OUTFILE}"
; Windows' own place for programs installed per user. Browsing for another
; folder appends "\Qorvinel" to the one chosen.
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

; What the program needs to show its Chinese interface, and the libraries'
; licences, as the first page: read, not agreed to.
!define MUI_PAGE_HEADER_TEXT "$(ReadmeTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(ReadmeSubtitle)"
!define MUI_LICENSEPAGE_TEXT_TOP "$(ReadmeTop)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(ReadmeBottom)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${NOTES}"
; The program's own licence: free software, so again read, not agreed to.
!define MUI_PAGE_HEADER_TEXT "$(LicenceTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(LicenceSubtitle)"
!define MUI_LICENSEPAGE_TEXT_TOP "$(LicenceTop)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(ReadmeBottom)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\qorvinel.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used where Windows speaks neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString ReadmeTitle ${LANG_ENGLISH} "Fonts and licences"
LangString ReadmeTitle ${LANG_SIMPCHINESE} "字体与许可证"
LangString ReadmeSubtitle ${LANG_ENGLISH} "What $(^Name) needs to show its Chinese interface, and the licences of the libraries it uses."
LangString ReadmeSubtitle ${LANG_SIMPCHINESE} "$(^Name) 的中文界面所需字体，以及它所用程序库的许可证。"
LangString ReadmeTop ${LANG_ENGLISH} "The licence texts are installed in the licenses folder."
LangString ReadmeTop ${LANG_SIMPCHINESE} "许可证全文安装在 licenses 文件夹中。"
LangString ReadmeBottom ${LANG_ENGLISH} "Click Next to choose the installation folder."
LangString ReadmeBottom ${LANG_SIMPCHINESE} "单击“下一步”选择安装文件夹。"
LangString LicenceTitle ${LANG_ENGLISH} "Licence"
LangString LicenceTitle ${LANG_SIMPCHINESE} "许可证"
LangString LicenceSubtitle ${LANG_ENGLISH} "$(^Name) is free software under the GNU General Public License, version 3 or later."
LangString LicenceSubtitle ${LANG_SIMPCHINESE} "$(^Name) 是自由软件，以 GNU 通用公共许可证第 3 版或更新版本发布。"
LangString LicenceTop ${LANG_ENGLISH} "You may use, share and change $(^Name) under these terms; nothing needs to be accepted to install it."
LangString LicenceTop ${LANG_SIMPCHINESE} "你可以按这些条款使用、分享和修改 $(^Name)；安装无需接受任何条款。"
LangString StillRunning ${LANG_ENGLISH} "$(^Name) is running. Close it and try again."
LangString StillRunning ${LANG_SIMPCHINESE} "$(^Name) 正在运行。请先关闭它，然后重试。"
LangString OldNotRemoved ${LANG_ENGLISH} "The installed $(^Name) in $0 could not be uninstalled. If it is running, close it and try again."
LangString OldNotRemoved ${LANG_SIMPCHINESE} "无法卸载安装在 $0 中的 $(^Name)。如果它正在运行，请先关闭它，然后重试。"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${APP}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${APP} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Qorvinel developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Qorvinel developers"

; The folder the installer made for the program: the topmost folder of
; $INSTDIR's path that did not exist before ("" when $INSTDIR did). The
; uninstaller removes folders up to that one and no further, and only when
; they are empty, so a folder the user had, and whatever else is in it, stays.
Var CreatedFolder

; RemoveFolders DIR TOP: removes DIR and its parents up to TOP while they are
; empty; nothing when TOP is empty or neither DIR nor a parent of it.
!macro RemoveFolders DIR TOP
  StrCpy $R8 "${DIR}"
  StrCpy $R6 "${TOP}"
  StrLen $R9 $R6
  StrCpy $R7 $R8 $R9
  StrCpy $R5 $R8 1 $R9
  ${If} $R6 != ""
  ${AndIf} $R7 == $R6
    ${If} $R5 == ""
    ${OrIf} $R5 == "\"
      ${Do}
        RMDir $R8
        ${IfThen} $R8 == $R6 ${|} ${Break} ${|}
        ${GetParent} $R8 $R8
      ${LoopUntil} $R8 == ""
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section
  ; An installed copy is uninstalled first by its own uninstaller, wherever
  ; it is: files an older version had and this one has not go with it, and
  ; the uninstall entry never names a folder that is no longer the program's.
  ReadRegStr $0 HKCU "${UNINST_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
    DetailPrint '"$0\${UNINSTALLER}" /S'
    ReadRegStr $2 HKCU "${UNINST_KEY}" "CreatedFolder"
    ; _?= runs it in place and waits for it (it cannot delete itself then).
    ClearErrors
    ExecWait '"$0\${UNINSTALLER}" /S _?=$0' $1
    ${If} ${Errors}
    ${OrIf} $1 != 0
      MessageBox MB_OK|MB_ICONSTOP "$(OldNotRemoved)" /SD IDOK
      Abort
    ${EndIf}
    Delete "$0\${UNINSTALLER}"
    !insertmacro RemoveFolders $0 $2
  ${EndIf}

  StrCpy $CreatedFolder ""
  StrCpy $1 $INSTDIR
  ${DoUntil} ${FileExists} "$1\*.*"
    StrCpy $CreatedFolder $1
    ${GetParent} $1 $1
  ${LoopUntil} $1 == ""
  ; Reinstalled over itself into a folder that the user has added files to:
  ; the folder is still the one the first installation made.
  ${If} $CreatedFolder == ""
  ${AndIf} $0 == $INSTDIR
    StrCpy $CreatedFolder $2
  ${EndIf}

  !include "${FILES}"
  SetOutPath "$INSTDIR"
  File "/oname=qorvinel.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; (SetOutPath above: the shortcut starts the program in its own folder)
  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\qorvinel.exe" "" "$INSTDIR\qorvinel.ico" 0

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "Qorvinel developers"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\qorvinel.ico"
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" ${SIZE_KB}
  ${If} $CreatedFolder != ""
    WriteRegStr HKCU "${UNINST_KEY}" "CreatedFolder" "$CreatedFolder"
  ${EndIf}
SectionEnd

Section "Uninstall"
  ; A running program's files cannot be deleted: stop before anything is gone.
  Delete "$INSTDIR\qorvinel.exe"
  ${If} ${FileExists} "$INSTDIR\qorvinel.exe"
    MessageBox MB_OK|MB_ICONSTOP "$(StillRunning)" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}

  !include "${UNFILES}"
  Delete "$INSTDIR\qorvinel.ico"
  Delete "$INSTDIR\${UNINSTALLER}"

  ; The shortcut and the entry are this copy's only when the entry names its
  ; folder.
  StrCpy $2 ""
  ReadRegStr $0 HKCU "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    ReadRegStr $2 HKCU "${UNINST_KEY}" "CreatedFolder"
    Delete "$SMPROGRAMS\${APP}.lnk"
    DeleteRegKey HKCU "${UNINST_KEY}"
  ${EndIf}
  !insertmacro RemoveFolders $INSTDIR $2
SectionEnd
