# The machines the tweak scripts are run on: one ordinary Windows 11 desktop, and the situations
# that differ from it in one respect each. Get-KorvaneMachine returns a fresh copy to change.

$script:RemoteAssistance = '@FirewallAPI.dll,-33002'
$script:HighPerformance = '8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c'
$script:Balanced = '381b4222-f694-41f0-9685-ff5bb260df2e'
$script:PowerSaver = 'a1841308-3541-4fab-bc81-f71556f20b4a'
$script:OemPlan = 'd0f1c2e3-0000-4000-8000-00000000aaaa'
$script:Usb = '2a737441-1930-4402-8d77-b2bebba308a3/48e6b7a6-50f5-4782-a5d4-53bb8f07e226'
$script:Ethernet = '{11111111-1111-1111-1111-111111111111}'
$script:WiFi = '{22222222-2222-2222-2222-222222222222}'
$script:Tunnel = '{33333333-3333-3333-3333-333333333333}'
$script:Interfaces = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces'
$script:GpuWithDriverMsi = 'PCI\VEN_10DE&DEV_2684\4&1'
$script:GpuWithoutMsi = 'PCI\VEN_8086&DEV_A780\3&2'
$script:MsiKey = '\Device Parameters\Interrupt Management\MessageSignaledInterruptProperties'

$script:ServiceNames = @(
    'DiagTrack', 'AssignedAccessManagerSvc', 'CDPSvc', 'UsoSvc', 'WpnService', 'PcaSvc', 'StorSvc', 'camsvc',
    'InventorySvc', 'WSAIFabricSvc', 'edgeupdate', 'SysMain', 'Spooler', 'TrkWks', 'MapsBroker', 'WSearch', 'BITS',
    'WerSvc', 'NvTelemetryContainer', 'AudioSrv'
)
$script:TaskNames = @(
    '\Microsoft\Windows\Application Experience\Microsoft Compatibility Appraiser',
    '\Microsoft\Windows\Application Experience\ProgramDataUpdater',
    '\Microsoft\Windows\Application Experience\StartupAppTask',
    '\Microsoft\Windows\Customer Experience Improvement Program\Consolidator',
    '\Microsoft\Windows\Customer Experience Improvement Program\UsbCeip',
    '\Microsoft\Windows\DiskDiagnostic\Microsoft-Windows-DiskDiagnosticDataCollector',
    '\Microsoft\Windows\Feedback\Siuf\DmClient',
    '\Microsoft\Windows\Feedback\Siuf\DmClientOnScenarioDownload',
    '\Microsoft\Windows\Application Experience\PcaPatchDbTask',
    '\Microsoft\Windows\DiskDiagnostic\Microsoft-Windows-DiskDiagnosticResolver',
    '\Microsoft\Windows\Maintenance\WinSAT',
    '\Microsoft\Windows\Windows Error Reporting\QueueReporting',
    '\Microsoft\Windows\Power Efficiency Diagnostics\AnalyzeSystem',
    '\Microsoft\Windows\DiskCleanup\SilentCleanup'
)

$script:Ethernet2 = '{44444444-4444-4444-4444-444444444444}'
$script:Interfaces6 = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip6\Parameters\Interfaces'
$script:UserPlan = 'e0e0e0e0-1111-4222-8333-944444444444'

# The start type and delayed start (1: delayed) of the services Korvane lowers, as Windows 11 ships them.
$script:ShippedServices = [ordered]@{
    DiagTrack = @(2, 0); AssignedAccessManagerSvc = @(3, 0); CDPSvc = @(2, 1); UsoSvc = @(2, 1); WpnService = @(2, 0)
    PcaSvc = @(3, 0); StorSvc = @(3, 0); camsvc = @(3, 0); InventorySvc = @(3, 0); WSAIFabricSvc = @(3, 0); edgeupdate = @(2, 1)
    SysMain = @(2, 0); Spooler = @(2, 0); TrkWks = @(2, 0); MapsBroker = @(2, 1); WSearch = @(2, 1); BITS = @(3, 0)
}
# Another account's visual-effects mask.
$script:BobMask = @(144, 18, 3, 128, 16, 0, 0, 0)
# The power settings two script tweaks change in every plan: subgroup/setting and Windows' default
# (mains, battery).
$script:PowerSettings = [ordered]@{
    disable_cpu_core_parking  = @{ setting = '54533251-82be-4824-96c1-47b60b740d00/0cc5b647-c1df-4637-891a-dec35c318583'; default = @(10, 10) }
    disable_wifi_power_saving = @{ setting = '19cbb8fa-5279-450e-9fac-8a3d5fedd0c1/12bbebe6-58d6-4636-95bb-3217ef867c1a'; default = @(0, 2) }
}

function Get-KorvaneMachine {
    $registry = [ordered]@{
        'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render\{0.0.0.00000000}.{aaaa}' = @{ DeviceState = @(1, 'DWord') }
        'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render\{0.0.0.00000000}.{bbbb}\FxProperties' = @{}
        'HKLM:\SYSTEM\CurrentControlSet\Control' = @{}
        'HKLM:\SYSTEM\CurrentControlSet\Control\Diagnostics\Performance' = @{}
        'HKLM:\SYSTEM\CurrentControlSet\Control\Power' = @{ HibernateEnabled = @(1, 'DWord') }
        'HKLM:\SYSTEM\CurrentControlSet\Control\FileSystem' = @{ NtfsDisableLastAccessUpdate = @(2147483650, 'DWord'); NtfsDisable8dot3NameCreation = @(2, 'DWord') }
        'HKLM:\SYSTEM\CurrentControlSet\Services\Xbl_Save' = @{ Start = @(3, 'DWord') }
        'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters' = @{}
        "$Interfaces\$Ethernet" = @{ NameServer = @('', 'String') }
        "$Interfaces\$WiFi" = @{ NameServer = @('192.168.1.2,192.168.1.3', 'String') }
        "$Interfaces\$Tunnel" = @{ TcpAckFrequency = @(1, 'DWord'); TCPNoDelay = @(1, 'DWord') }
        "$Interfaces6\$Ethernet" = @{ NameServer = @('', 'String') }
        "$Interfaces6\$WiFi" = @{ NameServer = @('fd00::53', 'String') }
        "HKLM:\SYSTEM\CurrentControlSet\Enum\$GpuWithDriverMsi$MsiKey" = @{ MSISupported = @(1, 'DWord') }
        "HKLM:\SYSTEM\CurrentControlSet\Enum\$GpuWithoutMsi\Device Parameters" = @{}
        'HKCU:\Control Panel\Desktop' = @{ UserPreferencesMask = @(@(158, 30, 7, 128, 18, 0, 0, 0), 'Binary') }
        'HKCU:\Control Panel\International' = @{ LocaleName = @('en-US', 'String'); sShortDate = @('M/d/yyyy', 'String'); sLongDate = @('dddd, MMMM d, yyyy', 'String') }
        'HKCU:\Keyboard Layout\Preload' = @{ '1' = @('00000409', 'String'); '2' = @('00000407', 'String') }
        'HKCU:\Environment' = @{ TEMP = @('%USERPROFILE%\AppData\Local\Temp', 'ExpandString') }
        'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run' = @{ OneDrive = @('"C:\OneDrive.exe" /background', 'String') }
        'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList\S-1-5-21-1000-alice' = @{ ProfileImagePath = @('C:\Users\alice', 'ExpandString') }
        'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList\S-1-5-21-1000-admin' = @{ ProfileImagePath = @('C:\Users\admin', 'ExpandString') }
        'HKCU:\Software\Microsoft\Siuf\Rules' = @{ PeriodInNanoSeconds = @(0, 'DWord') }
        'HKCU:\Software\Classes\CLSID' = @{}
        'HKCU:\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\Bags\AllFolders\Shell' = @{ FolderType = @('NotSpecified', 'String') }
    }
    $services = [ordered]@{}
    foreach ($name in $ServiceNames) {
        # Spooler starts on demand on this machine, unlike the type the fixed undo assumes;
        # Search and BITS start delayed, as Windows ships them.
        $start = if ($name -in 'Spooler', 'AssignedAccessManagerSvc', 'MapsBroker', 'BITS') { 3 } else { 2 }
        $services[$name] = @{ status = 'Running' }
        $values = @{ Start = @($start, 'DWord') }
        if ($name -in 'WSearch', 'edgeupdate') { $values.DelayedAutostart = @(1, 'DWord') }
        $registry["HKLM:\SYSTEM\CurrentControlSet\Services\$name"] = $values
    }
    $tasks = [ordered]@{}
    foreach ($task in $TaskNames) { $tasks[$task] = 'Ready' }
    [ordered]@{
        language        = 'en-US'
        languages       = @(@{ tag = 'en-US'; tips = @('0409:00000409') }, @{ tag = 'de-DE'; tips = @('0407:00000407') })
        culture         = 'en-US'
        home_geo        = 244
        process_user    = 'alice'
        signed_in_user  = 'alice'
        services        = $services
        tasks           = $tasks
        adapters        = @(
            @{ name = 'Ethernet'; index = 5; guid = $Ethernet; status = 'Up'; physical = $true; properties = [ordered]@{ '*EEE' = '1'; '*SpeedDuplex' = '0' }; bindings = [ordered]@{ ms_tcpip6 = $true } },
            @{ name = 'Wi-Fi'; index = 7; guid = $WiFi; status = 'Up'; physical = $true; properties = [ordered]@{ '*SpeedDuplex' = '0' }; bindings = [ordered]@{ ms_tcpip6 = $true } },
            @{ name = 'VPN'; index = 9; guid = $Tunnel; status = 'Up'; physical = $false; hidden = $true; properties = [ordered]@{}; bindings = [ordered]@{} }
        )
        firewall        = @(
            @{ name = 'RemoteAssistance-In-TCP'; group = $RemoteAssistance; display_group = 'Remote Assistance'; enabled = 'True' },
            @{ name = 'RemoteAssistance-Out-TCP'; group = $RemoteAssistance; display_group = 'Remote Assistance'; enabled = 'True' },
            @{ name = 'RemoteAssistance-PnrpSvc-In'; group = $RemoteAssistance; display_group = 'Remote Assistance'; enabled = 'False' }
        )
        power           = @{
            schemes  = @(
                @{ guid = $Balanced; name = 'Balanced' },
                @{ guid = $HighPerformance; name = 'High performance' },
                @{ guid = $PowerSaver; name = 'Power saver' },
                @{ guid = $OemPlan; name = 'Acme Quiet' }
            )
            hidden   = @()
            defaults = @(
                @{ guid = $Balanced; name = 'Balanced' },
                @{ guid = $HighPerformance; name = 'High performance' },
                @{ guid = $PowerSaver; name = 'Power saver' }
            )
            active   = $OemPlan
            values   = @{ $Usb = @(1, 1) }
        }
        hibernation     = $true
        hibernation_supported = $true
        hypervisorlaunchtype  = $null
        disabled_logs   = @()
        displays        = @(@{ id = $GpuWithDriverMsi; name = 'NVIDIA GeForce'; status = 'OK' }, @{ id = $GpuWithoutMsi; name = 'Intel Graphics'; status = 'OK' })
        processes       = @('explorer', 'Widgets', 'WidgetService', 'OneDrive')
        appx            = [ordered]@{ 'Microsoft.WidgetsPlatformRuntime' = @('alice'); 'MicrosoftWindows.Client.WebExperience' = @('alice') }
        defender        = $true
        defender_consent = 1
        memory_modules  = @(8589934592, 8589934592)
        restore_points  = 0
        missing_logs    = @()
        registry_denied = @()
        registry        = $registry
        # Packages that removal leaves staged, for the Widgets undo.
        files           = @(
            'C/Program Files/WindowsApps/Microsoft.WidgetsPlatformRuntime_1.6.2.0_x64__8wekyb3d8bbwe/AppxManifest.xml',
            'C/Program Files/WindowsApps/MicrosoftWindows.Client.WebExperience_524.0.0.0_x64__cw5n1h2txyewy/AppxManifest.xml',
            'C/Program Files/WindowsApps/MicrosoftWindows.Client.WebExperience_423.1.0.0_x64__cw5n1h2txyewy/AppxManifest.xml'
        )
    }
}

# The machines the whole-machine property runs on. "fresh" is the ordinary machine; "tuned" has
# been set up by its user before Korvane came; "trouble" has a device going wrong, between apply
# and undo where that is when it happens (BeforeUndo: changes the harness makes then).
$script:PropertyMachines = [ordered]@{
    fresh = @{ change = {}; before_undo = @() }
    tuned = @{
        change = { param($m)
            # Spooler off against PrintNightmare, SysMain off, a second wired adapter that is
            # disabled with static DNS of both families, Wi-Fi out of range with its own DNS.
            $m.registry['HKLM:\SYSTEM\CurrentControlSet\Services\Spooler'].Start = @(4, 'DWord')
            $m.registry['HKLM:\SYSTEM\CurrentControlSet\Services\SysMain'].Start = @(4, 'DWord')
            $m.adapters += @{ name = 'Ethernet 2'; index = 11; guid = $Ethernet2; status = 'Disabled'; physical = $true; properties = [ordered]@{ '*EEE' = '0' }; bindings = [ordered]@{ ms_tcpip6 = $false } }
            $m.registry["$Interfaces\$Ethernet2"] = @{ NameServer = @('9.9.9.9,149.112.112.112', 'String') }
            $m.registry["$Interfaces6\$Ethernet2"] = @{ NameServer = @('2620:fe::fe', 'String') }
            $m.adapters[1].status = 'Disconnected'
            # Energy Efficient Ethernet already off where the driver has it.
            $m.adapters[0].properties['*EEE'] = '0'
            # A plan of the user's own, active.
            $m.power.schemes += @{ guid = $UserPlan; name = 'Mein Spielplan' }
            $m.power.active = $UserPlan
            # German display language first, an IME of the user's, Germany as home location.
            $m.language = 'de-DE'
            $m.languages = @(@{ tag = 'de-DE'; tips = @('0407:00000407') }, @{ tag = 'ja'; tips = @('0411:{03B5835F-F03C-411B-9CE2-AA23E1171E36}{A76C93D9-5523-4E90-AAFA-4DB112F9AC76}') })
            $m.culture = 'de-DE'
            $m.home_geo = 94
            $m.registry['HKCU:\Control Panel\International'] = @{ LocaleName = @('de-DE', 'String'); sShortDate = @('dd.MM.yyyy', 'String'); sLongDate = @('dddd, d. MMMM yyyy', 'String') }
            $m.registry['HKCU:\Keyboard Layout\Preload'] = @{ '1' = @('00000407', 'String'); '2' = @('00000411', 'String') }
            foreach ($rule in $m.firewall) { $rule.display_group = 'Remoteunterstützung' }
            # Things the user had already turned off or set, which an undo must leave so.
            $m.hibernation = $false
            $m.registry['HKLM:\SYSTEM\CurrentControlSet\Control\Power'].HibernateEnabled = @(0, 'DWord')
            $m.registry['HKLM:\SYSTEM\CurrentControlSet\Control\FileSystem'] = @{ NtfsDisableLastAccessUpdate = @(2147483649, 'DWord'); NtfsDisable8dot3NameCreation = @(1, 'DWord') }
            $m.tasks['\Microsoft\Windows\Customer Experience Improvement Program\Consolidator'] = 'Disabled'
            $m.tasks['\Microsoft\Windows\Windows Error Reporting\QueueReporting'] = 'Disabled'
            $m.tasks['\Microsoft\Windows\Power Efficiency Diagnostics\AnalyzeSystem'] = 'Disabled'
            $m.disabled_logs = @('Microsoft-Windows-SleepStudy/Diagnostic')
            $m.registry['HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render\{0.0.0.00000000}.{bbbb}\FxProperties'] = @{ '{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5' = @(1, 'DWord') }
            $m.registry['HKLM:\SYSTEM\CurrentControlSet\Services\TrkWks'].SvcHostSplitDisable = @(1, 'DWord')
            $m.registry['HKLM:\SYSTEM\CurrentControlSet\Control'] = @{ SvcHostSplitThresholdInKB = @(3670016, 'DWord') }
            $m.registry['HKCU:\Environment'].DOTNET_CLI_TELEMETRY_OPTOUT = @('1', 'String')
            $m.registry['HKCU:\Software\Microsoft\Windows\CurrentVersion\Run'] = @{ OneDrive = @('"D:\Apps\OneDrive\OneDrive.exe" /background', 'String') }
            $m.appx['MicrosoftWindows.Client.WebExperience'] = @('alice', 'bob')
            $m.appx['Microsoft.WidgetsPlatformRuntime'] = @('alice', 'bob')
        }
        before_undo = @()
    }
    trouble = @{
        change = { param($m) }
        # MSI mode left the GPU whose driver did not ask for it with an error; the wired adapter
        # is unplugged.
        before_undo = @(@{ display = $GpuWithoutMsi; status = 'Error' }, @{ adapter = $Ethernet; status = 'Absent' })
    }
}

# Each situation: which scripts it can tell apart from the ordinary machine (a pattern of their
# text; the others would run exactly as there) and what it changes.
$script:Situations = [ordered]@{
    ordinary = @{ relevant = '.'; change = {} }
    missing_service = @{
        relevant = 'Service\b'
        change = { param($m) foreach ($name in 'WerSvc', 'NvTelemetryContainer', 'DiagTrack', 'WSearch', 'edgeupdate') {
            $m.services.Remove($name); $m.registry.Remove("HKLM:\SYSTEM\CurrentControlSet\Services\$name") } }
    }
    missing_task = @{
        relevant = 'ScheduledTask|schtasks'
        change = { param($m) foreach ($task in @($m.tasks.Keys | Where-Object { $_ -match 'Consolidator|WinSAT|DmClient$|AnalyzeSystem|SilentCleanup' })) { $m.tasks.Remove($task) } }
    }
    adapter_down = @{
        relevant = 'NetAdapter'
        change = { param($m) $m.adapters[0].status = 'Disconnected' }
    }
    non_english = @{
        relevant = 'netsh|FirewallRule|powercfg'
        change = { param($m)
            $m.language = 'fr-FR'
            foreach ($rule in $m.firewall) { $rule.display_group = 'Assistance à distance' }
            $m.power.schemes[0].name = 'Utilisation normale'; $m.power.schemes[1].name = 'Performances élevées'
            $m.power.schemes[2].name = 'Économies d''énergie' }
    }
    no_high_performance = @{
        relevant = 'duplicatescheme'
        change = { param($m) $m.power.schemes = @($m.power.schemes | Where-Object { $_.guid -ne $HighPerformance }); $m.power.defaults = @($m.power.schemes[0]) }
    }
    high_performance_hidden = @{
        relevant = 'duplicatescheme'
        change = { param($m) $m.power.hidden = @($m.power.schemes | Where-Object { $_.guid -eq $HighPerformance })
            $m.power.schemes = @($m.power.schemes | Where-Object { $_.guid -ne $HighPerformance }) }
    }
    hibernation_unsupported = @{
        relevant = 'hibernate'
        change = { param($m) $m.hibernation_supported = $false }
    }
    explorer_restart_fails = @{
        relevant = 'explorer'
        change = { param($m) $m.processes = @($m.processes | Where-Object { $_ -ne 'explorer' }); $m.explorer_start_fails = $true }
    }
}

# Exit codes other than 0, by "<script file>|<situation>", each as the entry's description has it.
$script:ExpectedFailures = @{
    # Nothing says a missing WerSvc is passed over: setting it cannot be done.
    'disable_error_reporting.apply.ps1|missing_service' = 1
    'disable_error_reporting.undo.ps1|missing_service'  = 1
    # Storage Sense's cleanup task is the whole of the apply.
    'storage_sense_setup.apply.ps1|missing_task'        = 1
    # Hibernation that cannot be switched is a failure to report, both ways.
    'disable_hibernation.apply.ps1|hibernation_unsupported' = 1
    'disable_hibernation.undo.ps1|hibernation_unsupported'  = 1
}
