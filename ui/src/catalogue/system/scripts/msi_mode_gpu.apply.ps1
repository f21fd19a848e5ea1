$ErrorActionPreference = 'SilentlyContinue'
Get-PnpDevice -Class Display -Status OK | ForEach-Object {
    $key = "HKLM:\SYSTEM\CurrentControlSet\Enum\$($_.InstanceId)\Device Parameters\Interrupt Management\MessageSignaledInterruptProperties"
    if (-not (Test-Path -LiteralPath $key)) {
        New-Item -Path $key -Force | Out-Null
    }
    Set-ItemProperty -LiteralPath $key -Name MSISupported -Value 1 -Type DWord
}
exit 0
