#!/usr/bin/env bash
# Renders the program's icon (share/icons/hicolor/scalable/apps/org.quelt.Quelt.svg) and its
# files' icon (scalable/mimetypes) into the PNG sizes of the hicolor theme beside them, and
# the toolbar's pictures (src/mainform/icons/*.svg) at 16 and 32 pixels. Run after changing an
# SVG; the PNGs are
# committed, so a build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh librsvg2-bin
icons=share/icons/hicolor
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$icons/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/org.quelt.Quelt.svg" \
    -o "$icons/${size}x${size}/apps/org.quelt.Quelt.png"
  mkdir -p "$icons/${size}x${size}/mimetypes"
  rsvg-convert -w "$size" -h "$size" "$icons/scalable/mimetypes/application-x-quelt-application.svg" \
    -o "$icons/${size}x${size}/mimetypes/application-x-quelt-application.png"
done
for svg in src/mainform/icons/*.svg; do
  rsvg-convert -w 16 -h 16 "$svg" -o "${svg%.svg}.png"
  rsvg-convert -w 32 -h 32 "$svg" -o "${svg%.svg}@2x.png"
done
