$ErrorActionPreference = 'Stop'
$class = 'HKCU:\Software\Classes\CLSID\{86ca1aa0-34aa-4e8b-a509-50c905bae2a2}'
if (Test-Path -LiteralPath $class) {
    Remove-Item -LiteralPath $class -Recurse -Force
}
# The change is made: an Explorer that is not running or does not start again does not undo it.
$ErrorActionPreference = 'Continue'
Stop-Process -Name explorer -Force; Start-Process explorer
exit 0
