#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says; with
# --fix, formats them in place instead.
#
#   scripts/format_check.sh          # names each file and line that drifts; fails on any
#   scripts/format_check.sh --fix    # rewrites the files that drift
#
# The layout depends on the clang-format version: use Debian's clang-format
# package, which scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-} in
--fix) mode=(-i) ;;
"") mode=(--dry-run -Werror) ;;
*)
    echo "usage: $0 [--fix]" >&2
    exit 2
    ;;
esac
command -v clang-format >/dev/null || {
    echo "no clang-format: scripts/setup.sh installs it (zk_install_missing)" >&2
    exit 1
}
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
[[ ${#files[@]} -gt 0 ]] || { echo "no tracked C++ files (not a git checkout?)" >&2; exit 1; }

if ! clang-format "${mode[@]}" -- "${files[@]}"; then
    echo "format check: files above drift from .clang-format; scripts/format_check.sh --fix formats them" >&2
    exit 1
fi
