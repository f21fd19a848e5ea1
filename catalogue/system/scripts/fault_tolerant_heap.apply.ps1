$ErrorActionPreference = 'SilentlyContinue'
# Clears the list of applications that the Fault Tolerant Heap has already marked.
rundll32.exe 'fthsvc.dll,FthSysprepSpecialize'
exit 0
