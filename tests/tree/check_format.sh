#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it
# with the repository's .clang-format, naming the file and the lines.
#   check_format.sh <source root> [clang-format program]
# Exit code 77 (skipped) when the root is no git checkout.
set -euo pipefail
root=$1
program=${2:-clang-format}
cd "$root"
command -v "$program" >/dev/null 2>&1 || { echo "format: $program not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "format: not a git checkout"; exit 77; }
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.c')
if [ ${#files[@]} -eq 0 ]; then
  echo "format: no C++ files tracked"
  exit 0
fi
if ! "$program" --dry-run --Werror --style=file "${files[@]}"; then
  echo "format: the files above are not formatted; run: git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i" >&2
  exit 1
fi
echo "format: ${#files[@]} files clean"
