#!/usr/bin/env bash
# Prints sizeof (QuelvaneProcessor) without linking the framework: compiles a probe with the
# processor's own flags (from a configured full build's compile_commands.json) and reads the size
# from the compiler's message about an incomplete template.
# Usage: bench/processor_sizeof.sh [build-dir]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
probe="$(mktemp --suffix=.cpp)"
trap 'rm -f "$probe"' EXIT
cat > "$probe" <<'CPP'
#include "quelvane_processor.h"
template <unsigned long N> struct SizeIs;
SizeIs<sizeof (quelvane::QuelvaneProcessor)> probe;
CPP
python3 - "$build/compile_commands.json" "$probe" "$root" <<'PY'
import json, re, shlex, subprocess, sys
commands, probe, root = sys.argv[1:]
entry = next(e for e in json.load(open(commands)) if e["file"].endswith("processor/quelvane_processor.cpp"))
args = entry.get("arguments") or shlex.split(entry["command"])
keep, skip = [], False
for a in args:
    if skip:
        skip = False
        continue
    if a in ("-o", "-c"):
        skip = True
        continue
    if a.endswith("ccache"):
        continue
    keep.append(a)
result = subprocess.run(keep + ["-fsyntax-only", "-I" + root + "/processor", probe],
                        cwd=entry["directory"], capture_output=True, text=True)
found = re.search(r"SizeIs<(\d+)", result.stderr)
if not found:
    sys.exit(result.stderr[-2000:])
print("sizeof(QuelvaneProcessor) =", found.group(1), "bytes")
PY
