#!/usr/bin/env bash
# Fails if a C++ file of the project is not as clang-format (.clang-format, Qt's
# style) would write it. Formatting only; scripts/test.sh runs it first.
# The files are found in the tree itself, not through git, so that a release
# tarball or a copy without .git checks alike; build folders are not the project's.
set -euo pipefail
cd "$(dirname "$0")/.."

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "check-format: clang-format is not installed (Debian: clang-format-14)" >&2
    exit 1
fi
find . \( -path './build*' -o -path './obj-*' -o -path './.git' -o -path './debian' \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 \
    | sort -z | xargs -0 "$format" --dry-run --Werror
