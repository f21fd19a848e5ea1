powercfg.exe /hibernate off
if ($LASTEXITCODE -ne 0) {
    [Console]::Error.WriteLine("powercfg /hibernate off failed with exit code $LASTEXITCODE")
    exit 1
}
