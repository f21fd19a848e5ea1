# FolderType is put back by Korvane as it was before apply (or removed where it was absent).
# The change is made: an Explorer that is not running or does not start again does not undo it.
$ErrorActionPreference = 'Continue'
Stop-Process -Name explorer -Force; Start-Process explorer
exit 0
