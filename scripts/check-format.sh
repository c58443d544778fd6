#!/usr/bin/env bash
# Fails if a C++ file of the project is not as clang-format (.clang-format, Qt's
# style) would write it. Formatting only; scripts/test.sh runs it first.
set -euo pipefail
cd "$(dirname "$0")/.."

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "check-format: clang-format is not installed (Debian: clang-format-14)" >&2
    exit 1
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --dry-run --Werror
