$ErrorActionPreference = 'Stop'
$shell = 'HKCU:\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\Bags\AllFolders\Shell'
if ($null -ne (Get-ItemProperty -Path $shell -Name 'FolderType' -ErrorAction SilentlyContinue)) {
    Remove-ItemProperty -Path $shell -Name 'FolderType'
}
# The change is made: an Explorer that is not running or does not start again does not undo it.
$ErrorActionPreference = 'Continue'
Stop-Process -Name explorer -Force; Start-Process explorer
exit 0
