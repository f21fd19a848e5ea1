#!/usr/bin/env python3
"""The Windows programs a tweak script runs (powercfg, netsh, bcdedit, wevtutil, fsutil, schtasks,
rundll32, reg), as one stub that answers by the name it was started under (with or without .exe).
Each call is appended to $KORVANE_CASE/calls.jsonl as {"cmd": name, "args": [...]}; what the
machine looks like comes from situation.json, and what the calls change is kept in native.json of
the same folder (power schemes and their values, the boot entry, hibernation), so an undo sees
what its apply did. What Windows keeps in the registry (HibernateEnabled, the NTFS behaviour values)
goes to the case's registry folders, matched without regard to case as Windows does."""
import json
import os
import re
import sys
import uuid

CASE = os.environ["KORVANE_CASE"]
NAME = os.path.basename(sys.argv[0]).lower().removesuffix(".exe")
ARGS = sys.argv[1:]

with open(os.path.join(CASE, "situation.json"), encoding="utf-8") as f:
    SITUATION = json.load(f)
with open(os.path.join(CASE, "calls.jsonl"), "a", encoding="utf-8") as f:
    f.write(json.dumps({"cmd": NAME, "args": ARGS}) + "\n")

STATE_FILE = os.path.join(CASE, "native.json")
if os.path.exists(STATE_FILE):
    with open(STATE_FILE, encoding="utf-8") as f:
        STATE = json.load(f)
else:
    power = SITUATION.get("power", {})
    STATE = {
        "schemes": power.get("schemes", []),        # [{"guid", "name"}], listed
        "hidden": power.get("hidden", []),          # schemes Windows has but does not list
        "active": power.get("active"),
        "values": power.get("scheme_values", {}),   # "scheme/sub/setting" -> [ac, dc]
        "default_values": power.get("values", {}),  # "sub/setting" -> [ac, dc] of every scheme
        "hypervisorlaunchtype": SITUATION.get("hypervisorlaunchtype"),
        "hibernation": SITUATION.get("hibernation", True),
    }


def set_registry(key, name, value, kind="DWord"):
    """Writes one value under reg/<hive>/<key>, creating the key, as the program would."""
    hive, rest = key.split(":\\", 1)
    folder = os.path.join(CASE, "reg", hive)
    for part in rest.split("\\"):
        os.makedirs(folder, exist_ok=True)
        match = next((d for d in os.listdir(folder) if d.lower() == part.lower() and os.path.isdir(os.path.join(folder, d))), part)
        folder = os.path.join(folder, match)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, ".values.json")
    values = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            values = json.load(f)
    values[name] = {"value": value, "type": kind}
    with open(path, "w", encoding="utf-8") as f:
        json.dump(values, f)


def save():
    with open(STATE_FILE, "w", encoding="utf-8") as f:
        json.dump(STATE, f)


def fail(text, code=1):
    print(text)
    sys.exit(code)


ENGLISH = SITUATION.get("language", "en-US") == "en-US"
BALANCED = "381b4222-f694-41f0-9685-ff5bb260df2e"


def scheme_line(scheme):
    label = "Power Scheme GUID" if ENGLISH else "GUID du mode de gestion de l'alimentation"
    star = " *" if scheme["guid"] == STATE["active"] else ""
    return f"{label}: {scheme['guid']}  ({scheme['name']}){star}"


def find(guid, include_hidden=False):
    pool = STATE["schemes"] + (STATE["hidden"] if include_hidden else [])
    return next((s for s in pool if s["guid"].lower() == guid.lower()), None)


def power_situation():
    return SITUATION.get("power", {})


def resolve(guid):
    if guid.upper() == "SCHEME_CURRENT":
        return STATE["active"]
    if guid.upper() == "SCHEME_BALANCED":
        return BALANCED
    return guid


def powercfg():
    verb = ARGS[0].lower() if ARGS else ""
    if verb in ("/list", "-list", "/l"):
        print("Existing Power Schemes (* Active)" if ENGLISH else "Modes de gestion de l'alimentation existants (* Actif)")
        print("-----------------------------------")
        for scheme in STATE["schemes"]:
            print(scheme_line(scheme))
        return
    if verb == "/getactivescheme":
        print(scheme_line(find(STATE["active"], True)))
        return
    if verb == "/duplicatescheme":
        base = find(resolve(ARGS[1]), True)
        if base is None or power_situation().get("duplicate_fails"):
            fail("Invalid Parameters -- try \"/?\" for help")
        new = {"guid": str(uuid.uuid4()), "name": base["name"]}
        STATE["schemes"].append(new)
        save()
        print(scheme_line(new))
        return
    if verb == "/changename":
        scheme = find(ARGS[1])
        if scheme is None:
            fail("Unable to perform operation. An unexpected error (0x65b) has occurred")
        scheme["name"] = ARGS[2]
        save()
        return
    if verb == "/setactive":
        guid = resolve(ARGS[1])
        if find(guid, True) is None:
            fail("Unable to perform operation. An unexpected error (0x65b) has occurred")
        STATE["active"] = guid
        save()
        return
    if verb == "/delete":
        scheme = find(ARGS[1])
        if scheme is None or scheme["guid"] == STATE["active"]:
            fail("Unable to perform operation. An unexpected error (0x65b) has occurred")
        STATE["schemes"].remove(scheme)
        save()
        return
    if verb in ("/setacvalueindex", "/setdcvalueindex"):
        scheme, sub, setting, value = resolve(ARGS[1]), ARGS[2], ARGS[3], int(ARGS[4])
        if find(scheme, True) is None:
            fail("Unable to perform operation. An unexpected error (0x65b) has occurred")
        # A scheme a policy manages refuses changes.
        if scheme.lower() in [s.lower() for s in power_situation().get("refuses", [])]:
            fail("Unable to perform operation. An unexpected error (0x5) has occurred")
        key = f"{scheme}/{sub}/{setting}"
        pair = STATE["values"].get(key) or list(STATE["default_values"].get(f"{sub}/{setting}", [0, 0]))
        pair[0 if verb == "/setacvalueindex" else 1] = value
        STATE["values"][key] = pair
        save()
        return
    if verb in ("/qh", "/query", "/q"):
        scheme, sub, setting = resolve(ARGS[1]), ARGS[2], ARGS[3]
        pair = STATE["values"].get(f"{scheme}/{sub}/{setting}") or STATE["default_values"].get(f"{sub}/{setting}", [0, 0])
        ac, dc = ("Current AC Power Setting Index", "Current DC Power Setting Index") if ENGLISH else \
            ("Index du paramètre d'alimentation secteur actuel", "Index du paramètre d'alimentation batterie actuel")
        print(f"Power Scheme GUID: {scheme}\n  Subgroup GUID: {sub}\n    Power Setting GUID: {setting}")
        print("      Possible Setting Index: 000\n      Possible Setting Index: 001")
        print(f"    {ac}: 0x{pair[0]:08x}\n    {dc}: 0x{pair[1]:08x}")
        return
    if verb == "/hibernate":
        if not SITUATION.get("hibernation_supported", True):
            fail("Hibernation failed with the following error: The request is not supported.")
        on = ARGS[1].lower() in ("on", "/on")
        STATE["hibernation"] = on
        save()
        set_registry("HKLM:\\SYSTEM\\CurrentControlSet\\Control\\Power", "HibernateEnabled", 1 if on else 0)
        return
    if verb == "/restoredefaultschemes":
        # What Windows does: every scheme that is not a default one is gone.
        STATE["schemes"] = [s for s in SITUATION.get("power", {}).get("defaults", [])]
        STATE["active"] = BALANCED
        save()
        return
    fail("Invalid Parameters -- try \"/?\" for help")


def netsh():
    text = " ".join(ARGS)
    match = re.search(r'group="([^"]*)"', text)
    if match:
        groups = {rule["display_group"] for rule in SITUATION.get("firewall", [])}
        if match.group(1) not in groups:
            fail("No rules match the specified criteria.")
    print("Ok.")


def bcdedit():
    if ARGS[:1] == ["/enum"]:
        print("Windows Boot Loader\n-------------------\nidentifier              {current}")
        print("path                    \\WINDOWS\\system32\\winload.efi")
        if STATE.get("hypervisorlaunchtype"):
            print(f"hypervisorlaunchtype    {STATE['hypervisorlaunchtype']}")
        return
    if ARGS[:2] == ["/set", "hypervisorlaunchtype"]:
        STATE["hypervisorlaunchtype"] = ARGS[2].capitalize()
        save()
        print("The operation completed successfully.")
        return
    if ARGS[:2] == ["/deletevalue", "hypervisorlaunchtype"]:
        STATE["hypervisorlaunchtype"] = None
        save()
        print("The operation completed successfully.")
        return
    fail("The parameter is incorrect.")


def wevtutil():
    if ARGS[:1] not in (["set-log"], ["get-log"]):
        fail("The parameter is incorrect.", 87)
    # Windows exits 15007 here; a Linux exit code keeps only its low byte, so any failure will do.
    if ARGS[1] in SITUATION.get("missing_logs", []):
        fail(f"Failed to read configuration for log {ARGS[1]}. The specified channel could not be found.", 1)
    disabled = STATE.setdefault("disabled_logs", list(SITUATION.get("disabled_logs", [])))
    if ARGS[0] == "get-log":
        print(f"name: {ARGS[1]}\nenabled: {'false' if ARGS[1] in disabled else 'true'}\ntype: Analytic")
        return
    if ARGS[1] in SITUATION.get("failing_logs", []):
        fail("Failed to save configuration or activate log. Access is denied.", 5)
    lowered = [a.lower() for a in ARGS]
    if "/e:true" in lowered and "/q:true" not in lowered:
        # Enabling a diagnostic log asks for a confirmation; the runner gives no input.
        print("**** Warning: Enabling this type of log clears it. Do you want to enable and clear this log? [y/n]:")
        sys.exit(5)
    if "/e:true" in lowered and ARGS[1] in disabled:
        disabled.remove(ARGS[1])
    if "/e:false" in lowered and ARGS[1] not in disabled:
        disabled.append(ARGS[1])
    save()


def schtasks():
    names = [a for a in ARGS if a.startswith('"\\') or a.startswith("\\")]
    tasks = SITUATION.get("tasks", {})
    if names and names[0].strip('"') not in tasks:
        fail("ERROR: The system cannot find the file specified.")


FILE_SYSTEM = "HKLM:\\SYSTEM\\CurrentControlSet\\Control\\FileSystem"


def fsutil():
    lowered = [a.lower() for a in ARGS]
    if lowered[:3] == ["behavior", "set", "disablelastaccess"]:
        set_registry(FILE_SYSTEM, "NtfsDisableLastAccessUpdate", int(ARGS[3]))
    elif lowered[:2] == ["8dot3name", "set"]:
        set_registry(FILE_SYSTEM, "NtfsDisable8dot3NameCreation", int(ARGS[-1]))
    else:
        fail("Invalid parameter.")


def quiet():
    pass


{"powercfg": powercfg, "netsh": netsh, "bcdedit": bcdedit, "wevtutil": wevtutil, "schtasks": schtasks,
 "fsutil": fsutil, "rundll32": quiet, "reg": quiet}.get(NAME, lambda: fail(f"{NAME}: not a stub", 9009))()
