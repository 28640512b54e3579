#!/usr/bin/env bash
# Renders docs/paper-form.png: the paper form of a sample application (the received tree's
# 李四（南京大学）) as quelt-dump --pdf writes it, every page side by side at 80 dpi, so the
# picture shows the signature block that ends the form. Run after changing the print code.
# Usage: scripts/render-paper-form.sh [BUILD_DIR]   (default build-test, with quelt-dump built)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh imagemagick
build=${1:-build-test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name='李四（南京大学）.xml'
cp "tests/data/check/received/01 合格/李四（南京大学）/$name" "$work/$name"
# The footer gives the file's time: a fixed one, so the picture changes only with the form.
touch -d '2024-03-05 10:30' "$work/$name"
"$build/quelt-dump" "$work/$name" --pdf "$work/form.pdf"
pdftoppm -png -r 80 "$work/form.pdf" "$work/page"
montage "$work"/page-*.png -tile x1 -geometry +10+10 -background '#c8c8c8' -strip docs/paper-form.png
