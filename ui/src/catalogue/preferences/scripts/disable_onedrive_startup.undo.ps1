$ErrorActionPreference = 'Stop'
$oneDrive = Join-Path $env:LOCALAPPDATA 'Microsoft\OneDrive\OneDrive.exe'
if (Test-Path -LiteralPath $oneDrive -PathType Leaf) {
    Set-ItemProperty -Path 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run' -Name 'OneDrive' -Type String -Value ('"' + $oneDrive + '" /background')
    Write-Output 'OneDrive will start with Windows again'
} else {
    Write-Output "OneDrive is not installed at $oneDrive; nothing to restore"
}
