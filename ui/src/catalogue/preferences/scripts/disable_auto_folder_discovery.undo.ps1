$ErrorActionPreference = 'Stop'
$shell = 'HKCU:\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\Bags\AllFolders\Shell'
if ($null -ne (Get-ItemProperty -Path $shell -Name 'FolderType' -ErrorAction SilentlyContinue)) {
    Remove-ItemProperty -Path $shell -Name 'FolderType'
}
Stop-Process -Name explorer -Force; Start-Process explorer
