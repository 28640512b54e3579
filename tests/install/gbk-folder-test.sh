#!/usr/bin/env bash
# The program copied into a folder whose name is GBK bytes, not UTF-8 (a folder unpacked
# from a Windows archive), finds its template and keeps its list there: a Save, a Clear and
# a Load through the real window on a real X server. Usage: gbk-folder-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xdrive.sh"

work=$(mktemp -d /tmp/quelt-gbk.XXXXXX)
pid=""
cleanup()
{
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; import -window root "$build/gbk-folder-test-failure.png" 2>/dev/null; exit 1; }

# "申报程序" in GBK.
folder="$work/$(printf '\xc9\xea\xb1\xa8\xb3\xcc\xd0\xf2')"
mkdir "$folder"
cp "$build/quelt" "$build/Quelt.xml" "$folder/"
home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"

start_x || fail "no X server"
env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/runtime" \
  LANG=C.UTF-8 ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
  ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
  "$folder/quelt" &
pid=$!
main=$(wait_main) || fail "no main window"
# Without the template every save is refused, and this never reaches the save dialog.
save_filling_missing "$main" || fail "the save"
# The folder's name cannot be shown or recorded, so the save went to the documents.
saved="$home/Documents/课题申报/12(12)/12(12).xml"
[ -f "$saved" ] || fail "no application file in the documents folder"
# The list stays beside the program, in the folder named in GBK.
grep -qxF "$saved"$'\r' "$folder/SavePath.txt" || fail "the list beside the program does not name it"
clear_form "$main" || fail "Clear"
load_first_row "$main" || fail "Load"
save_filling_missing "$main" || fail "the second save"
[ "$save_rounds" -eq 1 ] || fail "the loaded form was not complete"
click_exit "$main"
for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the window did not close"
wait "$pid" || fail "quelt ended with status $?"
pid=""
[ "$(ls "$folder")" = "$(printf 'Quelt.xml\nSavePath.txt\nquelt')" ] ||
  fail "the program's folder holds $(ls "$folder" | tr '\n' ' ')"
echo "PASS"
