# The Windows a tweak script meets, for a child PowerShell on Linux. Dot-sourced ahead of the
# script text, it defines functions that take the place of the Windows cmdlets (functions win over
# cmdlets of the same name), maps the registry drives onto folders of the case, and records every
# call in the case's calls.jsonl. The Windows programs (powercfg, netsh, ...) are stub programs on
# PATH that write to the same log (stubs/winstub.py).
#
# The case folder ($Env:KORVANE_CASE) holds:
#   situation.json  the machine: services, tasks, adapters, firewall rules, processes, ...
#   reg/HKLM, reg/HKCU  registry keys as folders; each key's values in its .values.json
#   calls.jsonl     one JSON object per call: {"cmd": name, "args": {...} or [...]}
#
# A value's type is kept beside it, so tests can tell a DWord from a string.

$KorvaneCase = $Env:KORVANE_CASE
$KorvaneSituation = Get-Content -LiteralPath (Join-Path $KorvaneCase 'situation.json') -Raw | ConvertFrom-Json -AsHashtable
foreach ($drive in 'HKLM', 'HKCU', 'C') {
    $root = Join-Path $KorvaneCase "reg/$drive"
    if ($drive -eq 'C') { $root = Join-Path $KorvaneCase 'C' }
    Microsoft.PowerShell.Management\New-Item -ItemType Directory -Path $root -Force | Out-Null
    Microsoft.PowerShell.Management\New-PSDrive -Name $drive -PSProvider FileSystem -Root $root -Scope Global | Out-Null
}

function Write-KorvaneCall([string] $Command, $Arguments) {
    $line = [ordered]@{ cmd = $Command; args = $Arguments } | ConvertTo-Json -Compress -Depth 6
    [IO.File]::AppendAllText((Join-Path $KorvaneCase 'calls.jsonl'), $line + "`n")
}

function Get-KorvaneParams($Bound) {
    $out = [ordered]@{}
    foreach ($key in $Bound.Keys) {
        if ($key -in 'ErrorAction', 'InputObject', 'Force', 'PassThru') { continue }
        $value = $Bound[$key]
        if ($value -is [switch]) { $value = [bool]$value }
        $out[$key] = $value
    }
    $out
}

# A non-terminating error as a cmdlet writes it: -ErrorAction and $ErrorActionPreference apply,
# and $? is false afterwards.
function Write-KorvaneError($Cmdlet, [string] $Message, [string] $Id = 'KorvaneSimulated') {
    $record = [Management.Automation.ErrorRecord]::new([Exception]::new($Message), $Id,
        [Management.Automation.ErrorCategory]::ObjectNotFound, $null)
    $Cmdlet.WriteError($record)
}

# ---------------------------------------------------------------- registry values

function Test-KorvaneRegistryPath([string] $Path) { $Path -match '^(HKLM|HKCU):' }

function Get-KorvaneKeyFolder([string] $Path) {
    $ExecutionContext.SessionState.Path.GetUnresolvedProviderPathFromPSPath($Path)
}

# "HKLM:\SOFTWARE\X" for a key folder, whatever form the path came in.
function Get-KorvaneKeyName([string] $Folder) {
    $relative = [IO.Path]::GetRelativePath((Join-Path $KorvaneCase 'reg'), $Folder)
    $parts = $relative -split '/'
    ($parts[0] + ':\' + ($parts[1..($parts.Count - 1)] -join '\')).TrimEnd('\')
}

function Read-KorvaneValues([string] $Folder) {
    $file = Join-Path $Folder '.values.json'
    if (-not [IO.File]::Exists($file)) { return [ordered]@{} }
    [IO.File]::ReadAllText($file) | ConvertFrom-Json -AsHashtable
}

function Write-KorvaneValues([string] $Folder, $Values) {
    [IO.File]::WriteAllText((Join-Path $Folder '.values.json'), ($Values | ConvertTo-Json -Depth 6))
}

function ConvertTo-KorvaneKeyItem([string] $Folder) {
    $values = Read-KorvaneValues $Folder
    $item = [pscustomobject]@{
        PSPath      = Get-KorvaneKeyName $Folder
        PSChildName = Split-Path -Leaf $Folder
        Name        = Get-KorvaneKeyName $Folder
        Property    = @($values.Keys)
        PSIsContainer = $true
    }
    $item | Add-Member -MemberType ScriptMethod -Name GetValue -Value {
        param($name)
        $v = (Read-KorvaneValues (Get-KorvaneKeyFolder $this.PSPath))[$name]
        if ($null -eq $v) { return $null }
        $v.value
    }
    $item
}

function Get-ItemProperty {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string] $Path, [string] $LiteralPath, [Parameter(Position = 1)][string[]] $Name)
    $target = if ($LiteralPath) { $LiteralPath } else { $Path }
    if (-not (Test-KorvaneRegistryPath $target)) { return Microsoft.PowerShell.Management\Get-ItemProperty @PSBoundParameters }
    $folder = Get-KorvaneKeyFolder $target
    if (-not [IO.Directory]::Exists($folder)) { Write-KorvaneError $PSCmdlet "Cannot find path '$target' because it does not exist."; return }
    $values = Read-KorvaneValues $folder
    $out = [ordered]@{}
    $names = if ($Name) { $Name } else { @($values.Keys) }
    foreach ($n in $names) {
        if (-not $values.Contains($n)) { Write-KorvaneError $PSCmdlet "Property $n does not exist at path $target."; return }
        $out[$n] = $values[$n].value
    }
    $out['PSPath'] = Get-KorvaneKeyName $folder
    $out['PSChildName'] = Split-Path -Leaf $folder
    [pscustomobject]$out
}

function Set-KorvaneValue($Cmdlet, [string] $Command, [string] $Target, [string] $Name, $Value, [string] $Type) {
    $folder = Get-KorvaneKeyFolder $Target
    $key = Get-KorvaneKeyName $folder
    if ($Value -is [byte[]]) { $Value = [int[]]$Value }
    Write-KorvaneCall $Command ([ordered]@{ Path = $key; Name = $Name; Value = $Value; Type = $Type })
    if (-not [IO.Directory]::Exists($folder)) { Write-KorvaneError $Cmdlet "Cannot find path '$Target' because it does not exist."; return }
    if ($KorvaneSituation.registry_denied -contains $key) { Write-KorvaneError $Cmdlet "Requested registry access is not allowed." 'System.Security.SecurityException'; return }
    $values = Read-KorvaneValues $folder
    if (-not $Type -and $values.Contains($Name)) { $Type = $values[$Name].type }
    if (-not $Type) { $Type = 'String' }
    $values[$Name] = [ordered]@{ value = $Value; type = $Type }
    Write-KorvaneValues $folder $values
}

function Set-ItemProperty {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string] $Path, [string] $LiteralPath, [Parameter(Position = 1)][string] $Name,
          [Parameter(Position = 2)] $Value, [string] $Type, [switch] $Force)
    $target = if ($LiteralPath) { $LiteralPath } else { $Path }
    if (-not (Test-KorvaneRegistryPath $target)) { return Microsoft.PowerShell.Management\Set-ItemProperty @PSBoundParameters }
    Set-KorvaneValue $PSCmdlet 'Set-ItemProperty' $target $Name $Value $Type
}

function New-ItemProperty {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string] $Path, [string] $LiteralPath, [Parameter(Position = 1)][string] $Name,
          $Value, [string] $PropertyType, [switch] $Force)
    $target = if ($LiteralPath) { $LiteralPath } else { $Path }
    Set-KorvaneValue $PSCmdlet 'New-ItemProperty' $target $Name $Value $PropertyType
    [pscustomobject]@{ $Name = $Value }
}

function Remove-ItemProperty {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string] $Path, [string] $LiteralPath, [Parameter(Position = 1)][string[]] $Name, [switch] $Force)
    $target = if ($LiteralPath) { $LiteralPath } else { $Path }
    $folder = Get-KorvaneKeyFolder $target
    $key = Get-KorvaneKeyName $folder
    Write-KorvaneCall 'Remove-ItemProperty' ([ordered]@{ Path = $key; Name = $Name })
    if (-not [IO.Directory]::Exists($folder)) { Write-KorvaneError $PSCmdlet "Cannot find path '$target' because it does not exist."; return }
    if ($KorvaneSituation.registry_denied -contains $key) { Write-KorvaneError $PSCmdlet "Requested registry access is not allowed." 'System.Security.SecurityException'; return }
    $values = Read-KorvaneValues $folder
    foreach ($n in $Name) {
        if (-not $values.Contains($n)) { Write-KorvaneError $PSCmdlet "Property $n does not exist at path $target."; continue }
        $values.Remove($n)
    }
    Write-KorvaneValues $folder $values
}

function Get-Item {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string] $Path, [string] $LiteralPath, [switch] $Force)
    $target = if ($LiteralPath) { $LiteralPath } else { $Path }
    if (-not (Test-KorvaneRegistryPath $target)) { return Microsoft.PowerShell.Management\Get-Item @PSBoundParameters }
    $folder = Get-KorvaneKeyFolder $target
    if (-not [IO.Directory]::Exists($folder)) { Write-KorvaneError $PSCmdlet "Cannot find path '$target' because it does not exist."; return }
    ConvertTo-KorvaneKeyItem $folder
}

function Get-ChildItem {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string] $Path, [string] $LiteralPath, [string] $Filter, [switch] $Directory,
          [switch] $Force, [switch] $Recurse)
    $target = if ($LiteralPath) { $LiteralPath } else { $Path }
    if (-not (Test-KorvaneRegistryPath $target)) { return Microsoft.PowerShell.Management\Get-ChildItem @PSBoundParameters }
    $folder = Get-KorvaneKeyFolder $target
    if (-not [IO.Directory]::Exists($folder)) { Write-KorvaneError $PSCmdlet "Cannot find path '$target' because it does not exist."; return }
    foreach ($sub in [IO.Directory]::GetDirectories($folder) | Sort-Object) { ConvertTo-KorvaneKeyItem $sub }
}

# A registry key is a folder; anything else is left to the real cmdlet.
function New-Item {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string[]] $Path, [string] $ItemType, [string] $Name, $Value, [switch] $Force, [string] $Target)
    if (-not (Test-KorvaneRegistryPath $Path[0])) { return Microsoft.PowerShell.Management\New-Item @PSBoundParameters }
    $folder = Get-KorvaneKeyFolder $Path[0]
    Write-KorvaneCall 'New-Item' @{ Path = (Get-KorvaneKeyName $folder) }
    if ([IO.Directory]::Exists($folder) -and -not $Force) { Write-KorvaneError $PSCmdlet "A key at this path already exists."; return }
    if (-not $Force -and -not [IO.Directory]::Exists([IO.Path]::GetDirectoryName($folder))) { Write-KorvaneError $PSCmdlet "Cannot find path '$($Path[0])' because it does not exist."; return }
    [IO.Directory]::CreateDirectory($folder) | Out-Null
    ConvertTo-KorvaneKeyItem $folder
}

# Recorded, then done by the real cmdlet: the temporary-folder cases check what it was asked.
function Remove-Item {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string[]] $Path, [string[]] $LiteralPath, [switch] $Recurse, [switch] $Force)
    Write-KorvaneCall 'Remove-Item' (Get-KorvaneParams $PSBoundParameters)
    Microsoft.PowerShell.Management\Remove-Item @PSBoundParameters
}

# ---------------------------------------------------------------- services

function Find-KorvaneService($Cmdlet, [string] $Name) {
    foreach ($key in $KorvaneSituation.services.Keys) { if ($key -eq $Name) { return $KorvaneSituation.services[$key] } }
    Write-KorvaneError $Cmdlet "Cannot find any service with service name '$Name'." 'NoServiceFoundForGivenName,Microsoft.PowerShell.Commands.GetServiceCommand'
    $null
}

function Get-Service {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string[]] $Name)
    Write-KorvaneCall 'Get-Service' (Get-KorvaneParams $PSBoundParameters)
    foreach ($n in $Name) {
        $service = Find-KorvaneService $PSCmdlet $n
        if ($service) { [pscustomobject]@{ Name = $n; Status = $service.status; StartType = $service.start } }
    }
}

function Invoke-KorvaneServiceCall($Cmdlet, [string] $Command, $Bound) {
    Write-KorvaneCall $Command (Get-KorvaneParams $Bound)
    $service = Find-KorvaneService $Cmdlet $Bound['Name']
    if ($null -eq $service) { return }
    if ($service.refuses -contains $Command) { Write-KorvaneError $Cmdlet "Service '$($Bound['Name'])' cannot be changed: access is denied." }
}

function Set-Service { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [string] $StartupType)
    Invoke-KorvaneServiceCall $PSCmdlet 'Set-Service' $PSBoundParameters }
function Stop-Service { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [switch] $Force)
    Invoke-KorvaneServiceCall $PSCmdlet 'Stop-Service' $PSBoundParameters }
function Start-Service { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name)
    Invoke-KorvaneServiceCall $PSCmdlet 'Start-Service' $PSBoundParameters }
function Restart-Service { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [switch] $Force)
    Invoke-KorvaneServiceCall $PSCmdlet 'Restart-Service' $PSBoundParameters }

# ---------------------------------------------------------------- scheduled tasks

function Find-KorvaneTask($Cmdlet, [string] $TaskPath, [string] $TaskName) {
    if ($KorvaneSituation.tasks -contains ($TaskPath + $TaskName)) { return [pscustomobject]@{ TaskPath = $TaskPath; TaskName = $TaskName } }
    Write-KorvaneError $Cmdlet "No MSFT_ScheduledTask objects found with property 'TaskName' equal to '$TaskName'." 'CmdletizationQuery_NotFound_TaskName,Get-ScheduledTask'
    $null
}

function Get-ScheduledTask { [CmdletBinding()] param([string] $TaskPath, [string] $TaskName)
    Write-KorvaneCall 'Get-ScheduledTask' (Get-KorvaneParams $PSBoundParameters)
    Find-KorvaneTask $PSCmdlet $TaskPath $TaskName }
function Enable-ScheduledTask { [CmdletBinding()] param([string] $TaskPath, [string] $TaskName)
    Write-KorvaneCall 'Enable-ScheduledTask' (Get-KorvaneParams $PSBoundParameters)
    Find-KorvaneTask $PSCmdlet $TaskPath $TaskName }
function Disable-ScheduledTask { [CmdletBinding()] param([string] $TaskPath, [string] $TaskName)
    Write-KorvaneCall 'Disable-ScheduledTask' (Get-KorvaneParams $PSBoundParameters)
    Find-KorvaneTask $PSCmdlet $TaskPath $TaskName }

# ---------------------------------------------------------------- network

function Get-NetAdapter { [CmdletBinding()] param([switch] $Physical)
    foreach ($adapter in $KorvaneSituation.adapters) {
        [pscustomobject]@{ Name = $adapter.name; ifIndex = $adapter.index; InterfaceGuid = $adapter.guid; Status = $adapter.status }
    }
}

function Set-DnsClientServerAddress { [CmdletBinding()] param([int] $InterfaceIndex, [string[]] $ServerAddresses, [switch] $ResetServerAddresses)
    Write-KorvaneCall 'Set-DnsClientServerAddress' (Get-KorvaneParams $PSBoundParameters) }

function Set-NetAdapterAdvancedProperty { [CmdletBinding()] param([string] $Name, [string] $RegistryKeyword, $RegistryValue)
    Write-KorvaneCall 'Set-NetAdapterAdvancedProperty' (Get-KorvaneParams $PSBoundParameters)
    $adapter = $KorvaneSituation.adapters | Where-Object { $_.name -eq $Name }
    if (-not ($adapter.keywords -contains $RegistryKeyword)) { Write-KorvaneError $PSCmdlet "No matching keyword value found. The following are valid keyword values: *SpeedDuplex" }
}

function Get-NetFirewallRule { [CmdletBinding()] param([string[]] $Group, [string[]] $Name)
    Write-KorvaneCall 'Get-NetFirewallRule' (Get-KorvaneParams $PSBoundParameters)
    $found = @($KorvaneSituation.firewall | Where-Object { ($Group -and $Group -contains $_.group) -or ($Name -and $Name -contains $_.name) })
    if ($found.Count -eq 0) { Write-KorvaneError $PSCmdlet "No MSFT_NetFirewallRule objects found." ; return }
    foreach ($rule in $found) {
        [pscustomobject]@{ Name = $rule.name; DisplayGroup = $rule.display_group; Group = $rule.group; Enabled = $rule.enabled }
    }
}

function Enable-NetFirewallRule { [CmdletBinding()] param([Parameter(ValueFromPipeline)] $InputObject, [string[]] $Name)
    process { Write-KorvaneCall 'Enable-NetFirewallRule' @{ Name = @(if ($InputObject) { $InputObject.Name } else { $Name }) } } }
function Disable-NetFirewallRule { [CmdletBinding()] param([Parameter(ValueFromPipeline)] $InputObject, [string[]] $Name)
    process { Write-KorvaneCall 'Disable-NetFirewallRule' @{ Name = @(if ($InputObject) { $InputObject.Name } else { $Name }) } } }

# ---------------------------------------------------------------- devices, Defender, memory

function Get-PnpDevice { [CmdletBinding()] param([string] $Class, [string] $Status)
    foreach ($device in $KorvaneSituation.displays) { [pscustomobject]@{ InstanceId = $device.id; FriendlyName = $device.name } } }

function Set-MpPreference { [CmdletBinding()] param([int] $SubmitSamplesConsent)
    Write-KorvaneCall 'Set-MpPreference' (Get-KorvaneParams $PSBoundParameters)
    if (-not $KorvaneSituation.defender) { throw [Exception]::new('Operation failed with the following error: 0x800106ba') } }

function Get-CimInstance { [CmdletBinding()] param([string] $ClassName)
    foreach ($capacity in $KorvaneSituation.memory_modules) { [pscustomobject]@{ Capacity = [uint64]$capacity } } }

# ---------------------------------------------------------------- Appx, language, restore points

function Get-AppxPackage { [CmdletBinding()] param([switch] $AllUsers, [string] $Name)
    Write-KorvaneCall 'Get-AppxPackage' (Get-KorvaneParams $PSBoundParameters)
    if ($KorvaneSituation.appx -contains $Name) { [pscustomobject]@{ Name = $Name; PackageFullName = "${Name}_1.0.0.0_x64__8wekyb3d8bbwe" } } }
function Remove-AppxPackage { [CmdletBinding()] param([Parameter(ValueFromPipeline)] $Package, [switch] $AllUsers)
    process { Write-KorvaneCall 'Remove-AppxPackage' @{ Package = $Package.PackageFullName } } }
function Add-AppxPackage { [CmdletBinding()] param([string] $Register, [switch] $DisableDevelopmentMode)
    Write-KorvaneCall 'Add-AppxPackage' (Get-KorvaneParams $PSBoundParameters) }

function New-WinUserLanguageList { [CmdletBinding()] param([string] $Language)
    Write-KorvaneCall 'New-WinUserLanguageList' (Get-KorvaneParams $PSBoundParameters)
    $tips = [Collections.Generic.List[string]]::new()
    $tips.Add('0409:00000409')
    , [Collections.Generic.List[object]]@([pscustomobject]@{ LanguageTag = $Language; InputMethodTips = $tips }) }
function Set-WinUserLanguageList { [CmdletBinding()] param($LanguageList, [switch] $Force)
    Write-KorvaneCall 'Set-WinUserLanguageList' @{ Languages = @($LanguageList | ForEach-Object { $_.LanguageTag }); Tips = @($LanguageList[0].InputMethodTips) } }
function Set-Culture { [CmdletBinding()] param([string] $CultureInfo) Write-KorvaneCall 'Set-Culture' (Get-KorvaneParams $PSBoundParameters) }
function Set-WinHomeLocation { [CmdletBinding()] param([int] $GeoId) Write-KorvaneCall 'Set-WinHomeLocation' (Get-KorvaneParams $PSBoundParameters) }

function Get-ComputerRestorePoint { [CmdletBinding()] param()
    foreach ($n in 1..([int]$KorvaneSituation.restore_points)) { [pscustomobject]@{ SequenceNumber = $n } } }
function Enable-ComputerRestore { [CmdletBinding()] param([string[]] $Drive)
    Write-KorvaneCall 'Enable-ComputerRestore' (Get-KorvaneParams $PSBoundParameters) }
function Checkpoint-Computer { [CmdletBinding()] param([string] $Description, [string] $RestorePointType)
    Write-KorvaneCall 'Checkpoint-Computer' (Get-KorvaneParams $PSBoundParameters) }

# ---------------------------------------------------------------- processes and Explorer

function Get-Process { [CmdletBinding()] param([Parameter(Position = 0)][string[]] $Name)
    foreach ($pattern in $Name) {
        $matched = @($KorvaneSituation.processes | Where-Object { $_ -like $pattern })
        if ($matched.Count -eq 0 -and -not [Management.Automation.WildcardPattern]::ContainsWildcardCharacters($pattern)) {
            Write-KorvaneError $PSCmdlet "Cannot find a process with the name `"$pattern`"."
        }
        foreach ($m in $matched) { [pscustomobject]@{ Name = $m; Id = 1000 } }
    }
}

function Stop-Process { [CmdletBinding()] param([Parameter(Position = 0)][string[]] $Name, [Parameter(ValueFromPipeline)] $InputObject, [int] $Id, [switch] $Force)
    process {
        $target = if ($InputObject) { $InputObject.Name } elseif ($Name) { $Name } else { $Id }
        Write-KorvaneCall 'Stop-Process' @{ Name = @($target) }
        if ($Name -and -not ($KorvaneSituation.processes -contains $Name[0])) {
            Write-KorvaneError $PSCmdlet "Cannot find a process with the name `"$($Name[0])`". Verify the process name and call the cmdlet again."
        }
    }
}

function Start-Process { [CmdletBinding()] param([Parameter(Position = 0)][string] $FilePath, [string[]] $ArgumentList, [switch] $NoNewWindow, [switch] $PassThru, [switch] $Wait)
    Write-KorvaneCall 'Start-Process' (Get-KorvaneParams $PSBoundParameters)
    if ($FilePath -eq 'explorer' -and $KorvaneSituation.explorer_start_fails) {
        Write-KorvaneError $PSCmdlet 'This command cannot be run due to the error: The system cannot find the file specified.'
    }
}

function Start-Sleep { [CmdletBinding()] param([int] $Milliseconds, [int] $Seconds)
    Write-KorvaneCall 'Start-Sleep' (Get-KorvaneParams $PSBoundParameters) }

function New-Object {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string] $TypeName, [string] $ComObject, [Parameter(Position = 1)][object[]] $ArgumentList)
    if (-not $ComObject) { return Microsoft.PowerShell.Utility\New-Object @PSBoundParameters }
    Write-KorvaneCall 'New-Object' @{ ComObject = $ComObject }
    $shell = [pscustomobject]@{}
    $shell | Add-Member -MemberType ScriptMethod -Name Windows -Value { @() }
    $shell
}
