#!/usr/bin/env bash
# The print preview on a laptop screen (1366 x 768) under openbox: it opens maximised
# (the page at 100 % would not fit), its whole toolbar shown, titled after the application
# file; printing to a file writes <application>.pdf beside the application file, the job
# named after it. Usage: print-preview-test.sh BUILD_DIR SAMPLE_APPLICATION
set -euo pipefail
build=$(cd "$1" && pwd)
sample=$2
. "$(dirname "$0")/../install/xdrive.sh"
begin_test print-preview-test

home="$work/home"
mkdir -p "$home"
name='李四(中国环境科学研究院)'
file="$work/申报/$name/$name.xml"
mkdir -p "$(dirname "$file")"
cp "$sample" "$file"

QUELT_SCREEN=1366x768 start_x || fail "no X server"
env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work" LANG=C.UTF-8 \
  "$build/quelt" "$file" &
pid=$!
main=$(wait_window '李四\(中国环境科学研究院\)\.xml - Quelt' 30) || fail "no window for the file"
wait_active "$main" || fail "the window is not active"
click_in "$main" 201 18 # 打 印
preview=$(wait_window "打印预览: 李四\\(中国环境科学研究院\\)" 30) || fail "no preview titled after the file"
wait_active "$preview" || fail "the preview is not active"
# Maximised: the whole screen but openbox's title bar (a loaded machine may take a while).
for i in $(seq 100); do
  eval "$(xdotool getwindowgeometry --shell "$preview")"
  [ "$WIDTH" -eq 1366 ] && [ "$HEIGHT" -ge 720 ] && break
  sleep 0.1
done
[ "$WIDTH" -eq 1366 ] && [ "$HEIGHT" -ge 720 ] || fail "the preview is ${WIDTH}x${HEIGHT}"
sleep 0.5 # its toolbar laid out at that size

# The toolbar's last button prints; it stands where the whole toolbar shows it.
xdotool mousemove 671 37 click 1
dialog=$(wait_window 打印 20) || fail "the print button did not open the print dialog"
wait_active "$dialog" || fail "the print dialog is not active"
# Without printers the only choice is a PDF file: its name is the one proposed.
keys Return
pdf="$(dirname "$file")/$name.pdf"
# Whole, not just begun: the file shows before its last page and trailer are written.
for i in $(seq 100); do pdfinfo "$pdf" >/dev/null 2>&1 && break; sleep 0.1; done
pdfinfo "$pdf" >/dev/null 2>&1 || fail "no whole $name.pdf beside the application file: $(find "$work" -name '*.pdf')"
[ -z "$(find "$home" -name '*.pdf')" ] || fail "a PDF went to the home folder"
pdfinfo "$pdf" | grep -qx "Title: *$name" || fail "the job is not named after the file: $(pdfinfo "$pdf" | grep Title)"
pdftotext "$pdf" - | grep -q 长江口湿地修复示范 || fail "the PDF does not hold the form"
echo PASS
