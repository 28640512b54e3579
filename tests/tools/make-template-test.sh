#!/bin/sh
# The template generator still writes the shipped template byte for byte, and refuses an
# option it does not know instead of writing a file named after it.
set -u
script=$1
shipped=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$script" "$work/Quelt.xml" || { echo "generator failed"; exit 1; }
cmp "$work/Quelt.xml" "$shipped" || { echo "generated template differs from $shipped"; exit 1; }
cd "$work" || exit 1
if python3 "$script" --out x.xml 2>/dev/null; then
    echo "an unknown option was accepted"
    exit 1
fi
[ ! -e --out ] && [ ! -e x.xml ] || { echo "a file was written for an unknown option"; exit 1; }
echo "ok"
