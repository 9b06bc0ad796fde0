#!/bin/sh
# Fails when a C++ file of src/, tests/, bench/ or fuzz/ differs from the layout of .clang-format, as
# clang-format 14 (Debian 12's) writes it; shows how each such file differs. Fix with clang-format -i FILE.
set -e
cd "$(dirname "$0")/.."
FORMAT=clang-format-14
command -v "$FORMAT" >/dev/null 2>&1 || FORMAT=clang-format
if ! command -v "$FORMAT" >/dev/null 2>&1; then
  echo "check-format: clang-format is not installed (./scripts/install-deps.sh installs it)" >&2
  exit 1
fi
case "$("$FORMAT" --version)" in
  *" version 14."*) ;;
  *) echo "check-format: needs clang-format 14, found: $("$FORMAT" --version)" >&2; exit 1 ;;
esac
status=0
for file in $(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cc' \) | sort); do
  if ! "$FORMAT" --style=file "$file" | cmp -s - "$file"; then
    echo "check-format: $file differs from .clang-format:"
    "$FORMAT" --style=file "$file" | diff -u "$file" - | sed -n '3,40p' || true
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "check-format: every file of src/ tests/ bench/ fuzz/ follows .clang-format"
exit "$status"
