powercfg.exe /hibernate on
if ($LASTEXITCODE -ne 0) {
    [Console]::Error.WriteLine("powercfg /hibernate on failed with exit code $LASTEXITCODE")
    exit 1
}
