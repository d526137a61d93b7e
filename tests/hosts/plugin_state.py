#!/usr/bin/env python3
"""Prints Quelvane's own saved state from an Ardour session snapshot, as "key value" lines.

Usage: plugin_state.py <snapshot.ardour> <vst3|lv2>
The plug-in's state is the "VC2!" envelope around its XML: for VST3 Ardour keeps it base64
in the snapshot's <chunk>, for LV2 the plug-in stores it in the session's plugins/<id>/<state-dir>/state.ttl
as a JUCE base64 "StateString".
"""
import base64
import os
import re
import sys
import xml.etree.ElementTree as ET

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    size, _, data = text.partition(".")
    bits = 0
    for i, ch in enumerate(data):
        bits |= JUCE_BASE64.index(ch) << (6 * i)
    return bits.to_bytes(max(int(size), (len(data) * 6 + 7) // 8), "little")[: int(size)]


def quelvane_processor(snapshot):
    root = ET.parse(snapshot).getroot()
    found = [p for p in root.iter("Processor") if p.get("name") == "Quelvane"]
    if len(found) != 1:
        sys.exit(f"{snapshot}: expected one Quelvane processor, found {len(found)}")
    return found[0]


def state_blob(snapshot, kind):
    proc = quelvane_processor(snapshot)
    if kind == "vst3":
        return base64.b64decode(proc.find("vst3/chunk").text)
    lv2 = proc.find("lv2")
    ttl = os.path.join(os.path.dirname(snapshot), "plugins", proc.get("id"), lv2.get("state-dir"), "state.ttl")
    with open(ttl) as f:
        m = re.search(r'quelvane:StateString>\s*"([^"]*)"', f.read())
    if not m:
        sys.exit(f"{ttl}: no StateString")
    return juce_base64_decode(m.group(1))


def main():
    snapshot, kind = sys.argv[1], sys.argv[2]
    blob = state_blob(snapshot, kind)
    at = blob.find(b"VC2!")
    if at < 0:
        sys.exit("no VC2! envelope in the plug-in state")
    size = int.from_bytes(blob[at + 4 : at + 8], "little")
    text = blob[at + 8 : at + 8 + size].split(b"\0")[0].decode("utf-8")
    state = ET.fromstring(text)
    print("program", state.get("quelvaneProgram"))
    print("programSelected", state.get("quelvaneProgramSelected"))
    for param in state.iter("PARAM"):
        print(param.get("id"), param.get("value"))


if __name__ == "__main__":
    main()
