# The Windows a tweak script meets, for a child PowerShell on Linux. Dot-sourced ahead of the
# script text, it defines functions that take the place of the Windows cmdlets (functions win over
# cmdlets of the same name), maps the registry drives onto folders of the case, and records every
# call in the case's calls.jsonl. The Windows programs (powercfg, netsh, ...) are stub programs on
# PATH that write to the same log (stubs/winstub.py).
#
# The case folder ($Env:KORVANE_CASE) holds:
#   situation.json  the machine: services, tasks, adapters, devices, firewall rules, Appx
#                   packages, languages, processes, ...; the stand-ins change it as Windows would
#   native.json     power schemes and their values, the boot entry (kept by winstub.py)
#   reg/HKLM, reg/HKCU  registry keys as folders; each key's values in its .values.json
#   calls.jsonl     one JSON object per call: {"cmd": name, "args": {...} or [...]}
#   hives/<account> the HKCU of an account that is not signed in now (see Invoke-KorvaneCoreStep)
#
# A value's type is kept beside it, so tests can tell a DWord from a string. What Windows keeps in
# the registry lives only there: a service's start type and delayed start (Services\<name>), an
# adapter's static DNS servers (Tcpip and Tcpip6 Parameters\Interfaces\<guid>, NameServer).
# Registry key names are matched without regard to case, as Windows does.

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
    $full = $ExecutionContext.SessionState.Path.GetUnresolvedProviderPathFromPSPath($Path)
    $base = Join-Path $KorvaneCase 'reg'
    $parts = @([IO.Path]::GetRelativePath($base, $full) -split '/' | Where-Object { $_ })
    $folder = Join-Path $base $parts[0]
    foreach ($part in $parts | Select-Object -Skip 1) {
        $match = $null
        if ([IO.Directory]::Exists($folder)) {
            $match = [IO.Directory]::GetDirectories($folder) | Where-Object { [IO.Path]::GetFileName($_) -ieq $part } | Select-Object -First 1
        }
        $folder = if ($match) { $match } else { Join-Path $folder $part }
    }
    $folder
}

# The machine as the stand-ins left it, read afresh (a stub program may have changed it), and saved.
function Get-KorvaneState { [IO.File]::ReadAllText((Join-Path $KorvaneCase 'situation.json')) | ConvertFrom-Json -AsHashtable }
function Save-KorvaneState($State) { [IO.File]::WriteAllText((Join-Path $KorvaneCase 'situation.json'), ($State | ConvertTo-Json -Depth 8)) }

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
    $item | Add-Member -MemberType ScriptMethod -Name GetValueKind -Value {
        param($name)
        (Read-KorvaneValues (Get-KorvaneKeyFolder $this.PSPath))[$name].type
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
    # Windows PowerShell 5.1 deletes an existing key and creates it again: its values are gone.
    if ([IO.Directory]::Exists($folder)) { Write-KorvaneValues $folder ([ordered]@{}) }
    if (-not $Force -and -not [IO.Directory]::Exists([IO.Path]::GetDirectoryName($folder))) { Write-KorvaneError $PSCmdlet "Cannot find path '$($Path[0])' because it does not exist."; return }
    [IO.Directory]::CreateDirectory($folder) | Out-Null
    ConvertTo-KorvaneKeyItem $folder
}

# Recorded, then done by the real cmdlet: the temporary-folder cases check what it was asked.
function Remove-Item {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string[]] $Path, [string[]] $LiteralPath, [switch] $Recurse, [switch] $Force)
    Write-KorvaneCall 'Remove-Item' (Get-KorvaneParams $PSBoundParameters)
    $target = @($Path) + @($LiteralPath) | Where-Object { $_ } | Select-Object -First 1
    if (Test-KorvaneRegistryPath $target) {
        $folder = Get-KorvaneKeyFolder $target
        if (-not [IO.Directory]::Exists($folder)) { Write-KorvaneError $PSCmdlet "Cannot find path '$target' because it does not exist."; return }
        if (-not $Recurse -and [IO.Directory]::GetDirectories($folder).Count -gt 0) { Write-KorvaneError $PSCmdlet "The key has subkeys and Recurse was not given."; return }
        [IO.Directory]::Delete($folder, $true)
        return
    }
    Microsoft.PowerShell.Management\Remove-Item @PSBoundParameters
}

function Test-Path {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string[]] $Path, [string[]] $LiteralPath, [string] $PathType)
    $target = @($Path) + @($LiteralPath) | Where-Object { $_ } | Select-Object -First 1
    if (-not (Test-KorvaneRegistryPath $target)) { return Microsoft.PowerShell.Management\Test-Path @PSBoundParameters }
    [IO.Directory]::Exists((Get-KorvaneKeyFolder $target))
}

# [Environment]::SetEnvironmentVariable as Windows does it (the harness points the scripts' calls
# here): a user variable is a value of HKCU\Environment, a machine one of the Session Manager's
# Environment key; an empty value deletes it.
class KorvaneUserEnvironment {
    static [void] SetEnvironmentVariable([string] $Name, [string] $Value) { [Environment]::SetEnvironmentVariable($Name, $Value) }
    static [void] SetEnvironmentVariable([string] $Name, [string] $Value, [EnvironmentVariableTarget] $Target) {
        if ($Target -eq 'Process') { [Environment]::SetEnvironmentVariable($Name, $Value); return }
        $key = if ($Target -eq 'User') { 'HKCU:\Environment' } else { 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' }
        Write-KorvaneCall 'SetEnvironmentVariable' ([ordered]@{ Name = $Name; Value = $Value; Target = "$Target" })
        $folder = Get-KorvaneKeyFolder $key
        [IO.Directory]::CreateDirectory($folder) | Out-Null
        $values = Read-KorvaneValues $folder
        if ($Value) { $values[$Name] = [ordered]@{ value = $Value; type = 'String' } } else { $values.Remove($Name) }
        Write-KorvaneValues $folder $values
    }
}
[psobject].Assembly.GetType('System.Management.Automation.TypeAccelerators')::Add('KorvaneEnvironment', [KorvaneUserEnvironment])

# ---------------------------------------------------------------- services

# A service's start type is its key's Start value; -StartupType takes only what Windows
# PowerShell 5.1's ServiceStartMode binds to (no AutomaticDelayedStart, which 5.1 lacks).
$KorvaneStartTypes = @{ 0 = 'Boot'; 1 = 'System'; 2 = 'Automatic'; 3 = 'Manual'; 4 = 'Disabled' }
$KorvaneStartValues = @{ Automatic = 2; Manual = 3; Disabled = 4 }

function Find-KorvaneService($Cmdlet, [string] $Name, $State) {
    foreach ($key in $State.services.Keys) { if ($key -ieq $Name) { return $key } }
    Write-KorvaneError $Cmdlet "Cannot find any service with service name '$Name'." 'NoServiceFoundForGivenName,Microsoft.PowerShell.Commands.GetServiceCommand'
    $null
}

function Get-Service {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string[]] $Name)
    Write-KorvaneCall 'Get-Service' (Get-KorvaneParams $PSBoundParameters)
    $state = Get-KorvaneState
    foreach ($n in $Name) {
        $key = Find-KorvaneService $PSCmdlet $n $state
        if (-not $key) { continue }
        $start = (Read-KorvaneValues (Get-KorvaneKeyFolder "HKLM:\SYSTEM\CurrentControlSet\Services\$key"))['Start']
        [pscustomobject]@{ Name = $key; Status = $state.services[$key].status; StartType = $KorvaneStartTypes[[int]$start.value] }
    }
}

function Invoke-KorvaneServiceCall($Cmdlet, [string] $Command, $Bound, [scriptblock] $Change) {
    Write-KorvaneCall $Command (Get-KorvaneParams $Bound)
    $state = Get-KorvaneState
    $key = Find-KorvaneService $Cmdlet $Bound['Name'] $state
    if ($null -eq $key) { return }
    $service = $state.services[$key]
    if ($service.refuses -contains $Command) { Write-KorvaneError $Cmdlet "Service '$key' cannot be configured due to the following error: Access is denied"; return }
    & $Change $key $service
    Save-KorvaneState $state
}

function Set-Service { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [string] $StartupType)
    if ($StartupType -and -not $KorvaneStartValues.ContainsKey($StartupType)) {
        $PSCmdlet.ThrowTerminatingError([Management.Automation.ErrorRecord]::new(
            [Management.Automation.ParameterBindingException]::new("Cannot bind parameter 'StartupType'. Cannot convert value `"$StartupType`" to type `"System.ServiceProcess.ServiceStartMode`"."),
            'CannotConvertArgumentNoMessage,Microsoft.PowerShell.Commands.SetServiceCommand', 'InvalidArgument', $StartupType))
    }
    Invoke-KorvaneServiceCall $PSCmdlet 'Set-Service' $PSBoundParameters { param($key)
        if ($StartupType) { Set-KorvaneValue $PSCmdlet 'Set-Service.Start' "HKLM:\SYSTEM\CurrentControlSet\Services\$key" 'Start' $KorvaneStartValues[$StartupType] 'DWord' } } }
function Stop-Service { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [switch] $Force)
    Invoke-KorvaneServiceCall $PSCmdlet 'Stop-Service' $PSBoundParameters { param($key, $service) $service.status = 'Stopped' } }
function Start-Service { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name)
    Invoke-KorvaneServiceCall $PSCmdlet 'Start-Service' $PSBoundParameters { param($key, $service) $service.status = 'Running' } }
function Restart-Service { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [switch] $Force)
    Invoke-KorvaneServiceCall $PSCmdlet 'Restart-Service' $PSBoundParameters { param($key, $service) $service.status = 'Running' } }

# ---------------------------------------------------------------- scheduled tasks

# Tasks: full path to 'Ready' or 'Disabled'.
function Invoke-KorvaneTask($Cmdlet, [string] $Command, [string] $TaskPath, [string] $TaskName, [string] $NewState) {
    Write-KorvaneCall $Command ([ordered]@{ TaskPath = $TaskPath; TaskName = $TaskName })
    $state = Get-KorvaneState
    $path = $TaskPath + $TaskName
    if (-not $state.tasks.Contains($path)) {
        Write-KorvaneError $Cmdlet "No MSFT_ScheduledTask objects found with property 'TaskName' equal to '$TaskName'." 'CmdletizationQuery_NotFound_TaskName,Get-ScheduledTask'
        return
    }
    if ($NewState) { $state.tasks[$path] = $NewState; Save-KorvaneState $state }
    [pscustomobject]@{ TaskPath = $TaskPath; TaskName = $TaskName; State = $state.tasks[$path] }
}
function Get-ScheduledTask { [CmdletBinding()] param([string] $TaskPath, [string] $TaskName)
    Invoke-KorvaneTask $PSCmdlet 'Get-ScheduledTask' $TaskPath $TaskName $null }
function Enable-ScheduledTask { [CmdletBinding()] param([string] $TaskPath, [string] $TaskName)
    Invoke-KorvaneTask $PSCmdlet 'Enable-ScheduledTask' $TaskPath $TaskName 'Ready' }
function Disable-ScheduledTask { [CmdletBinding()] param([string] $TaskPath, [string] $TaskName)
    Invoke-KorvaneTask $PSCmdlet 'Disable-ScheduledTask' $TaskPath $TaskName 'Disabled' }

# ---------------------------------------------------------------- network

# Adapters: status Up, Disconnected (cable out), Disabled, or Absent (unplugged: Windows lists it
# nowhere, though its interface keys stay). Get-NetAdapter leaves out hidden adapters unless
# -IncludeHidden and virtual ones under -Physical; a disabled adapter has no IP interface, so the
# DNS cmdlets do not find it.
function ConvertTo-KorvaneAdapter($Adapter) {
    [pscustomobject]@{ Name = $Adapter.name; ifIndex = $Adapter.index; InterfaceGuid = $Adapter.guid; Status = $Adapter.status
        InterfaceDescription = $Adapter.name; Virtual = -not $Adapter.physical; Hidden = [bool]$Adapter.hidden }
}

function Get-NetAdapter { [CmdletBinding()] param([Parameter(Position = 0)][string[]] $Name, [switch] $Physical, [switch] $IncludeHidden)
    Write-KorvaneCall 'Get-NetAdapter' (Get-KorvaneParams $PSBoundParameters)
    $found = @((Get-KorvaneState).adapters | Where-Object {
        $_.status -ne 'Absent' -and ($IncludeHidden -or -not $_.hidden) -and (-not $Physical -or $_.physical) -and (-not $Name -or $Name -contains $_.name) })
    if ($Name -and $found.Count -eq 0) { Write-KorvaneError $PSCmdlet "No MSFT_NetAdapter objects found with property 'Name' equal to '$Name'."; return }
    foreach ($adapter in $found) { ConvertTo-KorvaneAdapter $adapter }
}

function Find-KorvaneAdapter($Cmdlet, $State, $Index, [string] $Name, [string] $What, [switch] $AllowDisabled) {
    $adapter = $State.adapters | Where-Object { $_.status -ne 'Absent' -and (($Name -and $_.name -eq $Name) -or ($null -ne $Index -and $_.index -eq $Index)) } | Select-Object -First 1
    if ($adapter -and ($AllowDisabled -or $adapter.status -ne 'Disabled')) { return $adapter }
    Write-KorvaneError $Cmdlet "No matching $What objects found for $Name$Index."
    $null
}

function Set-DnsClientServerAddress { [CmdletBinding()] param([int] $InterfaceIndex, [string] $InterfaceAlias, [string[]] $ServerAddresses, [switch] $ResetServerAddresses)
    Write-KorvaneCall 'Set-DnsClientServerAddress' (Get-KorvaneParams $PSBoundParameters)
    $index = if ($PSBoundParameters.ContainsKey('InterfaceIndex')) { $InterfaceIndex } else { $null }
    $adapter = Find-KorvaneAdapter $PSCmdlet (Get-KorvaneState) $index $InterfaceAlias 'MSFT_DNSClientServerAddress'
    if (-not $adapter) { return }
    # The static servers of each family given; a reset empties both.
    $v4 = @($ServerAddresses | Where-Object { $_ -notmatch ':' })
    $v6 = @($ServerAddresses | Where-Object { $_ -match ':' })
    foreach ($family in @(@('Tcpip', $v4), @('Tcpip6', $v6))) {
        if (-not $ResetServerAddresses -and $family[1].Count -eq 0) { continue }
        $key = "HKLM:\SYSTEM\CurrentControlSet\Services\$($family[0])\Parameters\Interfaces\$($adapter.guid)"
        $folder = Get-KorvaneKeyFolder $key
        [IO.Directory]::CreateDirectory($folder) | Out-Null
        $values = Read-KorvaneValues $folder
        $values['NameServer'] = [ordered]@{ value = ($family[1] -join ','); type = 'String' }
        Write-KorvaneValues $folder $values
    }
}

function Get-NetAdapterAdvancedProperty { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [string[]] $RegistryKeyword)
    $adapter = Find-KorvaneAdapter $PSCmdlet (Get-KorvaneState) $null $Name 'MSFT_NetAdapterAdvancedPropertySettingData' -AllowDisabled
    if (-not $adapter) { return }
    foreach ($keyword in $adapter.properties.Keys) {
        if ($RegistryKeyword -and $RegistryKeyword -notcontains $keyword) { continue }
        [pscustomobject]@{ Name = $adapter.name; RegistryKeyword = $keyword; RegistryValue = @([string]$adapter.properties[$keyword]) }
    }
    if ($RegistryKeyword -and -not $adapter.properties.Contains($RegistryKeyword[0])) { Write-KorvaneError $PSCmdlet "No matching keyword value found." }
}

function Set-NetAdapterAdvancedProperty { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [string] $RegistryKeyword, $RegistryValue)
    Write-KorvaneCall 'Set-NetAdapterAdvancedProperty' (Get-KorvaneParams $PSBoundParameters)
    $state = Get-KorvaneState
    $adapter = Find-KorvaneAdapter $PSCmdlet $state $null $Name 'MSFT_NetAdapterAdvancedPropertySettingData' -AllowDisabled
    if (-not $adapter) { return }
    if (-not $adapter.properties.Contains($RegistryKeyword)) { Write-KorvaneError $PSCmdlet "No matching keyword value found. The following are valid keyword values: $($adapter.properties.Keys -join ', ')"; return }
    $adapter.properties[$RegistryKeyword] = [string]@($RegistryValue)[0]
    Save-KorvaneState $state
}

# Bindings: component id (ms_tcpip6, ms_server, ...) to enabled.
function Get-NetAdapterBinding { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [string] $ComponentID)
    $adapter = Find-KorvaneAdapter $PSCmdlet (Get-KorvaneState) $null $Name 'MSFT_NetAdapterBindingSettingData' -AllowDisabled
    foreach ($id in @($adapter.bindings.Keys)) { if (-not $ComponentID -or $id -eq $ComponentID) { [pscustomobject]@{ Name = $Name; ComponentID = $id; Enabled = $adapter.bindings[$id] } } }
}
function Set-KorvaneBinding($Cmdlet, [string] $Command, [string] $Name, [string] $ComponentID, [bool] $Enabled) {
    Write-KorvaneCall $Command ([ordered]@{ Name = $Name; ComponentID = $ComponentID })
    $state = Get-KorvaneState
    $adapter = Find-KorvaneAdapter $Cmdlet $state $null $Name 'MSFT_NetAdapterBindingSettingData' -AllowDisabled
    if (-not $adapter -or -not $adapter.bindings.Contains($ComponentID)) { return }
    $adapter.bindings[$ComponentID] = $Enabled
    Save-KorvaneState $state
}
function Enable-NetAdapterBinding { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [string] $ComponentID)
    Set-KorvaneBinding $PSCmdlet 'Enable-NetAdapterBinding' $Name $ComponentID $true }
function Disable-NetAdapterBinding { [CmdletBinding()] param([Parameter(Position = 0)][string] $Name, [string] $ComponentID)
    Set-KorvaneBinding $PSCmdlet 'Disable-NetAdapterBinding' $Name $ComponentID $false }

function Get-NetFirewallRule { [CmdletBinding()] param([string[]] $Group, [string[]] $Name)
    Write-KorvaneCall 'Get-NetFirewallRule' (Get-KorvaneParams $PSBoundParameters)
    $found = @((Get-KorvaneState).firewall | Where-Object { ($Group -and $Group -contains $_.group) -or ($Name -and $Name -contains $_.name) })
    if ($found.Count -eq 0) { Write-KorvaneError $PSCmdlet "No MSFT_NetFirewallRule objects found." ; return }
    foreach ($rule in $found) {
        [pscustomobject]@{ Name = $rule.name; DisplayGroup = $rule.display_group; Group = $rule.group; Enabled = $rule.enabled }
    }
}

function Set-KorvaneRule([string] $Command, [string[]] $Names, [string] $Enabled) {
    Write-KorvaneCall $Command @{ Name = @($Names) }
    $state = Get-KorvaneState
    foreach ($rule in $state.firewall) { if ($Names -contains $rule.name) { $rule.enabled = $Enabled } }
    Save-KorvaneState $state
}
function Enable-NetFirewallRule { [CmdletBinding()] param([Parameter(ValueFromPipeline)] $InputObject, [string[]] $Name)
    process { Set-KorvaneRule 'Enable-NetFirewallRule' @(if ($InputObject) { $InputObject.Name } else { $Name }) 'True' } }
function Disable-NetFirewallRule { [CmdletBinding()] param([Parameter(ValueFromPipeline)] $InputObject, [string[]] $Name)
    process { Set-KorvaneRule 'Disable-NetFirewallRule' @(if ($InputObject) { $InputObject.Name } else { $Name }) 'False' } }

# ---------------------------------------------------------------- devices, Defender, memory

# Devices with their status (OK, Error, Unknown for one not present); -Status filters on it.
function Get-PnpDevice { [CmdletBinding()] param([string] $Class, [string[]] $Status, [string] $InstanceId, [switch] $PresentOnly)
    Write-KorvaneCall 'Get-PnpDevice' (Get-KorvaneParams $PSBoundParameters)
    foreach ($device in (Get-KorvaneState).displays) {
        # Not $status: PowerShell's names ignore case, and that would overwrite the -Status filter.
        $deviceStatus = if ($device.status) { $device.status } else { 'OK' }
        if ($Status -and $Status -notcontains $deviceStatus) { continue }
        if ($PresentOnly -and $deviceStatus -eq 'Unknown') { continue }
        if ($InstanceId -and $device.id -ne $InstanceId) { continue }
        [pscustomobject]@{ InstanceId = $device.id; FriendlyName = $device.name; Status = $deviceStatus; Class = 'Display' }
    }
}

function Get-MpPreference { [CmdletBinding()] param()
    if (-not $KorvaneSituation.defender) { throw [Exception]::new('Operation failed with the following error: 0x800106ba') }
    [pscustomobject]@{ SubmitSamplesConsent = (Get-KorvaneState).defender_consent } }
function Set-MpPreference { [CmdletBinding()] param([int] $SubmitSamplesConsent)
    Write-KorvaneCall 'Set-MpPreference' (Get-KorvaneParams $PSBoundParameters)
    if (-not $KorvaneSituation.defender) { throw [Exception]::new('Operation failed with the following error: 0x800106ba') }
    $state = Get-KorvaneState; $state.defender_consent = $SubmitSamplesConsent; Save-KorvaneState $state }

function Get-CimInstance { [CmdletBinding()] param([string] $ClassName, [string] $Filter)
    if ($ClassName -eq 'Win32_Process') {
        # The signed-in user's Explorer, whose owner names the profile.
        Write-KorvaneCall 'Get-CimInstance' (Get-KorvaneParams $PSBoundParameters)
        if ($KorvaneSituation.processes -contains 'explorer') { [pscustomobject]@{ Name = 'explorer.exe'; ProcessId = 1000; Owner = $KorvaneSituation.signed_in_user } }
        return
    }
    foreach ($capacity in $KorvaneSituation.memory_modules) { [pscustomobject]@{ Capacity = [uint64]$capacity } } }

function Invoke-CimMethod { [CmdletBinding()] param([Parameter(ValueFromPipeline)] $InputObject, [string] $MethodName)
    process { if ($MethodName -eq 'GetOwnerSid') { [pscustomobject]@{ Sid = "S-1-5-21-1000-$($InputObject.Owner)"; ReturnValue = 0 } } } }

# ---------------------------------------------------------------- Appx, language, restore points

# Appx packages: name to the accounts it is registered for. The script's account is process_user.
function Get-AppxPackage { [CmdletBinding()] param([switch] $AllUsers, [string] $Name)
    Write-KorvaneCall 'Get-AppxPackage' (Get-KorvaneParams $PSBoundParameters)
    $users = @((Get-KorvaneState).appx[$Name])
    if (($AllUsers -and $users.Count -gt 0) -or $users -contains $KorvaneSituation.process_user) {
        [pscustomobject]@{ Name = $Name; PackageFullName = "${Name}_1.0.0.0_x64__8wekyb3d8bbwe"; PackageUserInformation = @($users | ForEach-Object { [pscustomobject]@{ UserSecurityId = [pscustomobject]@{ Username = $_ } } }) }
    }
}
function Remove-AppxPackage { [CmdletBinding()] param([Parameter(ValueFromPipeline)] $Package, [switch] $AllUsers)
    process {
        Write-KorvaneCall 'Remove-AppxPackage' @{ Package = $Package.PackageFullName; AllUsers = [bool]$AllUsers }
        $state = Get-KorvaneState
        $name = $Package.Name
        $state.appx[$name] = @(if ($AllUsers) { } else { @($state.appx[$name]) | Where-Object { $_ -ne $KorvaneSituation.process_user } })
        Save-KorvaneState $state
    } }
function Add-AppxPackage { [CmdletBinding()] param([string] $Register, [switch] $DisableDevelopmentMode)
    Write-KorvaneCall 'Add-AppxPackage' (Get-KorvaneParams $PSBoundParameters)
    $state = Get-KorvaneState
    $name = (Split-Path -Leaf (Split-Path -Parent $Register)) -split '_' | Select-Object -First 1
    $state.appx[$name] = @(@($state.appx[$name]) + $KorvaneSituation.process_user | Where-Object { $_ } | Select-Object -Unique)
    Save-KorvaneState $state }

# The user's languages: tag and input method tips each, in order; the home location; the culture.
function ConvertTo-KorvaneLanguageList($Languages) {
    $list = [Collections.Generic.List[object]]::new()
    foreach ($language in $Languages) {
        $tips = [Collections.Generic.List[string]]::new()
        foreach ($tip in $language.tips) { $tips.Add($tip) }
        $list.Add([pscustomobject]@{ LanguageTag = $language.tag; InputMethodTips = $tips })
    }
    , $list
}
function New-WinUserLanguageList { [CmdletBinding()] param([Parameter(Position = 0)][string] $Language)
    Write-KorvaneCall 'New-WinUserLanguageList' (Get-KorvaneParams $PSBoundParameters)
    $tip = @{ 'en-US' = '0409:00000409'; 'en-GB' = '0809:00000809'; 'en-AU' = '0c09:00000409'; 'de-DE' = '0407:00000407' }[$Language]
    ConvertTo-KorvaneLanguageList @(@{ tag = $Language; tips = @($tip) }) }
function Get-WinUserLanguageList { [CmdletBinding()] param()
    ConvertTo-KorvaneLanguageList (Get-KorvaneState).languages }
function Set-WinUserLanguageList { [CmdletBinding()] param([Parameter(Position = 0)] $LanguageList, [switch] $Force)
    $languages = @($LanguageList | ForEach-Object { [ordered]@{ tag = $_.LanguageTag; tips = @($_.InputMethodTips) } })
    Write-KorvaneCall 'Set-WinUserLanguageList' @{ Languages = @($languages | ForEach-Object { $_.tag }); Tips = @($languages[0].tips) }
    $state = Get-KorvaneState; $state.languages = $languages; Save-KorvaneState $state }
function Get-Culture { [CmdletBinding()] param() [pscustomobject]@{ Name = (Get-KorvaneState).culture } }
function Set-Culture { [CmdletBinding()] param([Parameter(Position = 0)][string] $CultureInfo)
    Write-KorvaneCall 'Set-Culture' (Get-KorvaneParams $PSBoundParameters)
    $state = Get-KorvaneState; $state.culture = $CultureInfo; Save-KorvaneState $state }
function Get-WinHomeLocation { [CmdletBinding()] param() [pscustomobject]@{ GeoId = (Get-KorvaneState).home_geo } }
function Set-WinHomeLocation { [CmdletBinding()] param([Parameter(Position = 0)][int] $GeoId)
    Write-KorvaneCall 'Set-WinHomeLocation' (Get-KorvaneParams $PSBoundParameters)
    $state = Get-KorvaneState; $state.home_geo = $GeoId; Save-KorvaneState $state }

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

# ---------------------------------------------------------------- what the core and the world do

# Run by the harness ahead of a script, never by one: the core writing the definition's registry
# values before apply, or putting back the journal's before undo (a value absent then is deleted,
# and a key that did not exist then is deleted once it is empty again); and the machine changing
# between apply and undo (a device failing, an adapter unplugged). Not recorded as calls.
function Invoke-KorvaneCoreStep([string] $Json) {
    $step = $Json | ConvertFrom-Json -AsHashtable
    foreach ($write in @($step.registry)) {
        if (-not $write) { continue }
        $folder = Get-KorvaneKeyFolder $write.path
        if ($write.absent) {
            if ([IO.Directory]::Exists($folder)) { $values = Read-KorvaneValues $folder; $values.Remove($write.name); Write-KorvaneValues $folder $values }
        } else {
            [IO.Directory]::CreateDirectory($folder) | Out-Null
            $values = Read-KorvaneValues $folder
            $values[$write.name] = [ordered]@{ value = $write.value; type = $write.type }
            Write-KorvaneValues $folder $values
        }
    }
    foreach ($key in @($step.remove_empty_keys)) {
        if (-not $key) { continue }
        $folder = Get-KorvaneKeyFolder $key
        if ([IO.Directory]::Exists($folder) -and (Read-KorvaneValues $folder).Count -eq 0 -and [IO.Directory]::GetDirectories($folder).Count -eq 0) {
            [IO.Directory]::Delete($folder, $true)
        }
    }
    if ($step.account) {
        # Another account signs in and runs Korvane: its hive (hives/<account> of the case, empty
        # if none) becomes HKCU, and the one that was HKCU is put aside there.
        $state = Get-KorvaneState
        $hives = Join-Path $KorvaneCase 'hives'
        [IO.Directory]::CreateDirectory($hives) | Out-Null
        $current = if ($state.hive_user) { $state.hive_user } else { $state.signed_in_user }
        $hkcu = Join-Path $KorvaneCase 'reg/HKCU'
        [IO.Directory]::Move($hkcu, (Join-Path $hives $current))
        $next = Join-Path $hives $step.account
        if ([IO.Directory]::Exists($next)) { [IO.Directory]::Move($next, $hkcu) } else { [IO.Directory]::CreateDirectory($hkcu) | Out-Null }
        $state.hive_user = $step.account
        Save-KorvaneState $state
    }
    if ($step.events) {
        $state = Get-KorvaneState
        foreach ($event in $step.events) {
            if ($event.display) { ($state.displays | Where-Object { $_.id -eq $event.display }).status = $event.status }
            if ($event.adapter) { ($state.adapters | Where-Object { $_.guid -eq $event.adapter }).status = $event.status }
        }
        Save-KorvaneState $state
    }
}
