#!/usr/bin/env bash
# The program copied into a folder whose name is GBK bytes, not UTF-8 (a folder unpacked
# from a Windows archive), finds its template and keeps its list there: a Save, a Clear and
# a Load through the real window on a real X server. Usage: gbk-folder-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/xdrive.sh"
begin_test gbk-folder-test

# "申报程序" in GBK.
folder="$work/$(printf '\xc9\xea\xb1\xa8\xb3\xcc\xd0\xf2')"
mkdir "$folder"
cp "$build/quelt" "$build/Quelt.xml" "$folder/"
home="$work/home"
mkdir -p "$home"

start_x || fail "no X server"
launch "$folder/quelt"
main=$(wait_main) || fail "no main window"
# Without the template every save is refused, and this never reaches the save dialog.
save_filling_missing "$main" || fail "the save"
# The folder's name cannot be shown or recorded, so the save went to the documents.
saved="$home/Documents/课题申报/12(12)/12(12).xml"
[ -f "$saved" ] || fail "no application file in the documents folder"
# The list stays beside the program, in the folder named in GBK.
grep -qxF "$saved"$'\r' "$folder/SavePath.txt" || fail "the list beside the program does not name it"
reload_and_save_again "$main"
exit_at_once "$main"
[ "$(ls "$folder")" = "$(printf 'Quelt.xml\nSavePath.txt\nquelt')" ] ||
  fail "the program's folder holds $(ls "$folder" | tr '\n' ' ')"
echo "PASS"
