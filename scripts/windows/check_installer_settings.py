#!/usr/bin/env python3
"""Checks that the installer and the group-policy template carry every setting
of the program, and no other: the MSI's registry values and its public
properties (the name in upper case), and the ADMX's text policies, against the
fields of src/config/settings.cpp. Prints what differs; exits 1 when anything does."""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
WIX = "{http://schemas.microsoft.com/wix/2006/wi}"
GP = "{http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions}"


def main():
    source = (ROOT / "src/config/settings.cpp").read_text()
    settings = set(re.findall(r'(?:Text|List|Integer)\("([a-z_]+)", &Settings::', source))
    wxs = ET.parse(ROOT / "installer/halvane.wxs").getroot()
    values = {v.get("Name") for v in wxs.iter(WIX + "RegistryValue") if v.get("Key") == r"SOFTWARE\halvane"}
    kept = {a.get("Property") for a in wxs.iter(WIX + "CustomAction") if a.get("Id", "").startswith("Keep_")}
    admx = ET.parse(ROOT / "installer/halvane.admx").getroot()
    policies = {t.get("valueName") for t in admx.iter(GP + "text")}
    adml = ET.parse(ROOT / "installer/en-US/halvane.adml").getroot()
    texts = {t.get("id") for t in adml.iter(GP + "string")}

    found = {
        "installer registry values": values,
        "installer properties kept on upgrade": {p.lower() for p in kept if p},
        "policies of the ADMX": policies,
        "names in the ADML": {s for s in settings if s in texts and s + "_explain" in texts},
    }
    failures = 0
    for what, names in found.items():
        for name in sorted(settings - names):
            print(f"FAIL: {what} lack the setting {name}")
            failures += 1
        for name in sorted(names - settings):
            print(f"FAIL: {what} hold {name}, which is no setting")
            failures += 1
    if not settings:
        print("FAIL: no setting found in src/config/settings.cpp")
        failures += 1
    if failures:
        return 1
    print(f"ok: the installer and the ADMX carry all {len(settings)} settings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
