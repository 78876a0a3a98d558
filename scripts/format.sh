#!/bin/sh
# Formats the C++ sources with the project's .clang-format, or with --check only lists those
# that differ from it and fails if there are any (the test command runs the check).
#
#   scripts/format.sh [--check]
#   CLANG_FORMAT  the program to use (default clang-format, from Debian's clang-format package,
#                 which scripts/setup.sh installs: other versions may format differently)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clang_format=${CLANG_FORMAT:-clang-format}

case "${1:-}" in
    "") mode=fix ;;
    --check) mode=check ;;
    *)
        echo "usage: $0 [--check]" >&2
        exit 2
        ;;
esac

if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "format: $clang_format is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi

if [ "$mode" = fix ]; then
    git ls-files -z -- '*.cpp' '*.h' | xargs -0 "$clang_format" -i
    exit 0
fi

differ=$(git ls-files -z -- '*.cpp' '*.h' |
    xargs -0 -n 1 sh -c '"$0" --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' "$clang_format")
if [ -n "$differ" ]; then
    echo "$differ" | sed 's/^/not formatted: /'
    echo "format: scripts/format.sh formats them with .clang-format"
    exit 1
fi
echo "format: every C++ file follows .clang-format"
