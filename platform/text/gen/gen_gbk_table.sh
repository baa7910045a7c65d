#!/bin/sh
# Regenerates ../gbk_table.inc from glibc's CP936 converter.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
c++ -O2 -o "$tmp/gen" "$here/gen_gbk_table.cpp"
"$tmp/gen" "$here/../gbk_table.inc"
