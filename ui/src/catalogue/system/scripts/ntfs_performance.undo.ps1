$ErrorActionPreference = 'Stop'
fsutil.exe behavior set disablelastaccess 0
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('fsutil could not re-enable last-access updates'); exit 1 }
# 2: 8.3 name creation is chosen per volume again.
fsutil.exe 8dot3name set 2
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('fsutil could not restore 8.3 name creation'); exit 1 }
