#!/usr/bin/env bash
# Fails when a tracked C++ file is not formatted as .clang-format says, and prints the command that
# formats it. Run before anything is built, so a formatting slip is the first thing CI reports.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is missing; scripts/install-deps.sh installs it" >&2
    exit 1
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
unformatted=()
for f in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
        unformatted+=("$f")
    fi
done

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "check-format: ${#unformatted[@]} file(s) not formatted:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "Format them with:" >&2
    echo "  clang-format -i ${unformatted[*]}" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted."
