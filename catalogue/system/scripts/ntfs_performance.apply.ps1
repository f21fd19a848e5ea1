$ErrorActionPreference = 'SilentlyContinue'
fsutil.exe behavior set disablelastaccess 1
fsutil.exe 8dot3name set 1
exit 0
