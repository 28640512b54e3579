#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says; lists the
# files that are not. Installs clang-format when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang-format
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/data/')
clang-format --dry-run --Werror "${files[@]}"
echo "formatted: ${#files[@]} files"
