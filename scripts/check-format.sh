#!/usr/bin/env bash
# Fails, naming the files, when a C++ source differs from what clang-format makes of it.
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
[ "${1:-}" = "--fix" ] && fix=1
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
unformatted=()
for f in "${sources[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    unformatted+=("$f")
  fi
done
if [ ${#unformatted[@]} -eq 0 ]; then
  echo "format: ${#sources[@]} files as clang-format makes them"
  exit 0
fi
if [ $fix -eq 1 ]; then
  clang-format --style=file -i "${unformatted[@]}"
  echo "format: formatted ${#unformatted[@]} files"
  exit 0
fi
printf 'not formatted: %s\n' "${unformatted[@]}" >&2
echo "format: run bash scripts/check-format.sh --fix" >&2
exit 1
