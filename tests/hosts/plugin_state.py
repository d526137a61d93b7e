#!/usr/bin/env python3
"""Quelvane's own saved state in an Ardour session snapshot.

Usage: plugin_state.py <snapshot.ardour> <vst3|lv2> [--save-state FILE]
         prints it as "key value" lines: program, selection, editor zoom and skin, the parameters;
         with --save-state also writes it to FILE as the plug-in gave it
       plugin_state.py <snapshot.ardour> <vst3|lv2> --replace-state FILE
         puts the state in FILE (as the plug-in gives one) in its place, for Ardour to give the
         plug-in when it opens the session

The plug-in's state is the "VC2!" envelope around its XML: for VST3 Ardour keeps it base64 in the
snapshot's <chunk>, a .vstpreset whose "Comp" chunk holds it; for LV2 the plug-in stores it in the
session's plugins/<id>/<state-dir>/state.ttl as a JUCE base64 "StateString".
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


def juce_base64_encode(data):
    # Six bits a character, the lowest first, as the decoder above reads them.
    chars = (len(data) * 8 + 5) // 6
    bits = format(int.from_bytes(data, "little"), "b").zfill(chars * 6)
    return f"{len(data)}." + "".join(JUCE_BASE64[int(bits[-6 * (i + 1) : len(bits) - 6 * i], 2)] for i in range(chars))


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


def plugin_state(blob):
    at = blob.find(b"VC2!")
    if at < 0:
        sys.exit("no VC2! envelope in the plug-in state")
    size = int.from_bytes(blob[at + 4 : at + 8], "little")
    return blob[at : at + 8 + size]


def print_state(state):
    text = state[8:].split(b"\0")[0].decode("utf-8")
    root = ET.fromstring(text)
    print("program", root.get("quelvaneProgram"))
    print("programSelected", root.get("quelvaneProgramSelected"))
    print("editorZoom", root.get("editorZoom"))
    print("theme", root.get("theme"))
    # The live parameters only: the setting waiting for A/B compare has its own, one level down.
    for param in root.findall("PARAM"):
        print(param.get("id"), param.get("value"))


def replace_state(snapshot, kind, state):
    proc = quelvane_processor(snapshot)
    if kind == "vst3":
        text = proc.find("vst3/chunk").text
        chunk = base64.b64decode(text)
        replaced = base64.b64encode(replace_in_vstpreset(chunk, state)).decode("ascii")
        write_replacing(snapshot, text, replaced)
    else:
        lv2 = proc.find("lv2")
        ttl = os.path.join(os.path.dirname(snapshot), "plugins", proc.get("id"), lv2.get("state-dir"), "state.ttl")
        with open(ttl) as f:
            m = re.search(r'quelvane:StateString>\s*"([^"]*)"', f.read())
        if not m:
            sys.exit(f"{ttl}: no StateString")
        write_replacing(ttl, m.group(1), juce_base64_encode(state))


def replace_in_vstpreset(preset, state):
    """The VST3 SDK's preset file: "VST3", version, class ID, the chunk list's offset, the chunks, then
    the list ("List", count, then id, offset and size of each). The "Comp" chunk starts with the
    plug-in's state; JUCE's own data follows it and stays."""
    if preset[:4] != b"VST3":
        sys.exit("the VST3 chunk is not a preset file")
    list_at = int.from_bytes(preset[40:48], "little")
    count = int.from_bytes(preset[list_at + 4 : list_at + 8], "little")
    chunks = []
    for i in range(count):
        entry = preset[list_at + 8 + 20 * i : list_at + 28 + 20 * i]
        offset, size = int.from_bytes(entry[4:12], "little"), int.from_bytes(entry[12:20], "little")
        data = preset[offset : offset + size]
        if entry[:4] == b"Comp":
            old = plugin_state(data) + b"\0"
            if not data.startswith(old):
                sys.exit("the VST3 component state does not start with the plug-in's state")
            data = state + data[len(old) :]
        chunks.append((entry[:4], data))
    body, entries, offset = b"", b"", 48
    for chunk_id, data in chunks:
        entries += chunk_id + offset.to_bytes(8, "little") + len(data).to_bytes(8, "little")
        body += data
        offset += len(data)
    return preset[:40] + offset.to_bytes(8, "little") + body + b"List" + count.to_bytes(4, "little") + entries


def write_replacing(path, old, new):
    with open(path) as f:
        text = f.read()
    if text.count(old) != 1:
        sys.exit(f"{path}: the plug-in's state is not there exactly once")
    with open(path, "w") as f:
        f.write(text.replace(old, new))


def main():
    args = sys.argv[1:]
    if len(args) == 2 or (len(args) == 4 and args[2] == "--save-state"):
        state = plugin_state(state_blob(args[0], args[1]))
        print_state(state)
        if len(args) == 4:
            with open(args[3], "wb") as f:
                f.write(state + b"\0")
    elif len(args) == 4 and args[2] == "--replace-state":
        with open(args[3], "rb") as f:
            replace_state(args[0], args[1], f.read())
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
