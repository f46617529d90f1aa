#!/usr/bin/env bash
# Every C and C++ file of the tree as .clang-format lays it out: the style is the tool's, so a
# change shows only what it changes. A record laid out by hand keeps `// clang-format off`.
set -euo pipefail
: "${ZFX_ROOT:?ZFX_ROOT must name the source folder}"
cd "$ZFX_ROOT"
format="$(command -v clang-format-14 || command -v clang-format || true)"
[ -n "$format" ] || { echo "no clang-format (scripts/bootstrap.sh installs clang-format-14)"; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c')
else
    mapfile -t files < <(find . \( -path ./build -o -path ./out \) -prune -o \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -type f -print)
fi
bad=0
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    if ! "$format" --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "not formatted: $f (clang-format-14 -i $f)"
        bad=$((bad + 1))
    fi
done
echo "${#files[@]} files checked, $bad not formatted"
[ "$bad" -eq 0 ]
