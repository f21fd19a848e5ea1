$ErrorActionPreference = 'Stop'
# An empty in-process server for this class makes Explorer fall back to the full menu.
$server = 'HKCU:\Software\Classes\CLSID\{86ca1aa0-34aa-4e8b-a509-50c905bae2a2}\InprocServer32'
New-Item -Path $server -Force | Out-Null
Set-ItemProperty -Path $server -Name '(default)' -Value ''
# The change is made: an Explorer that is not running or does not start again does not undo it.
$ErrorActionPreference = 'Continue'
Stop-Process -Name explorer -Force; Start-Process explorer
exit 0
