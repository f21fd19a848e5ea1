$ErrorActionPreference = 'SilentlyContinue'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\msi_mode_gpu'
if (-not (Test-Path -Path $state)) { New-Item -Path $state -Force | Out-Null }
$recorded = Get-ItemProperty -Path $state
Get-PnpDevice -Class Display -Status OK | ForEach-Object {
    $parameters = "HKLM:\SYSTEM\CurrentControlSet\Enum\$($_.InstanceId)\Device Parameters"
    $key = "$parameters\Interrupt Management\MessageSignaledInterruptProperties"
    # The driver's own value before the first apply (-1: none), so that undo removes only what
    # this created and puts back what the driver had; and the first key this creates, if any,
    # so that undo removes it again once it is empty.
    if ($null -eq $recorded.($_.InstanceId)) {
        $before = (Get-ItemProperty -LiteralPath $key -Name MSISupported -ErrorAction SilentlyContinue).MSISupported
        if ($null -eq $before) { $before = -1 }
        Set-ItemProperty -Path $state -Name $_.InstanceId -Value ([int]$before) -Type DWord
        foreach ($created in "$parameters\Interrupt Management", $key) {
            if (-not (Test-Path -LiteralPath $created)) {
                Set-ItemProperty -Path $state -Name "$($_.InstanceId)|CreatedKey" -Value $created -Type String
                break
            }
        }
    }
    if (-not (Test-Path -LiteralPath $key)) {
        New-Item -Path $key -Force | Out-Null
    }
    Set-ItemProperty -LiteralPath $key -Name MSISupported -Value 1 -Type DWord
}
exit 0
