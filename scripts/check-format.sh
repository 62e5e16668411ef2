#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format 14 makes of it
# (the house style in .clang-format); prints the files. Run with --fix to rewrite them.
set -euo pipefail
# Usage: check-format.sh [ROOT] [--fix]; ROOT defaults to this checkout.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fix=0
for arg in "$@"; do
  if [[ "$arg" == "--fix" ]]; then fix=1; else root="$arg"; fi
done
formatter=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1 && "$candidate" --version | grep -q 'version 14\.'; then
    formatter="$candidate"
    break
  fi
done
if [[ -z "$formatter" ]]; then
  echo "check-format: clang-format 14 is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
cd "$root"
mapfile -t files < <(find client host tests bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if [[ $fix == 1 ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 "$formatter" -i
  exit 0
fi
# Batches of files through parallel formatters; each names the files that differ.
status=0
out=$(printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P "$(nproc)" "$formatter" --dry-run -Werror 2>&1 >/dev/null) || status=$?
mapfile -t bad < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: (error|warning): code should be clang-formatted' <<<"$out" | cut -d: -f1 | sort -u)
if ((${#bad[@]})); then
  echo "check-format: ${#bad[@]} file(s) differ from clang-format (scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
if ((status != 0)); then
  echo "check-format: clang-format failed:" >&2
  echo "$out" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
