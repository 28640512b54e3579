#!/usr/bin/env bash
# A saved application as a document on the desktop, from the unpacked Debian package with
# its file type registered (update-mime-database, update-desktop-database): xdg-mime knows
# the type by the root element and names Quelt for it; a double-click (gio open, as the
# file managers of GTK desktops do) opens the file in a window titled after it; a second
# file opened meanwhile gets a window of its own and the first keeps its work; the folder
# button of the success message hands the folder to the file manager; the chooser opens
# the row under Enter.
# Usage: desktop-test.sh BUILD_DIR
set -euo pipefail
# A session bus of the test's own, which ends with it (GLib would start one that outlives it).
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$0" "$@"
fi
build=$(cd "$1" && pwd)
. "$(dirname "$0")/xdrive.sh"
begin_test desktop-test

echo "== the package, unpacked, its types registered"
(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null) || fail "cpack did not build the package"
root="$work/root"
dpkg -x "$work"/pkg/quelt_*.deb "$root"
share="$root/usr/share"
for f in mime/packages/org.quelt.Quelt.xml \
  icons/hicolor/scalable/mimetypes/application-x-quelt-application.svg \
  icons/hicolor/48x48/mimetypes/application-x-quelt-application.png; do
  [ -f "$share/$f" ] || fail "$f is not in the package"
done
entry="$share/applications/org.quelt.Quelt.desktop"
grep -qx 'Exec=quelt %f' "$entry" || fail "the desktop entry does not pass the file"
grep -qx 'MimeType=application/x-quelt-application;' "$entry" || fail "the desktop entry names no type"
update-mime-database "$share/mime" 2>/dev/null || fail "update-mime-database"
update-desktop-database "$share/applications" || fail "update-desktop-database"

home="$work/home"
mkdir -p "$home" "$work/config" "$work/data/applications"
# The file manager: records the folders it is asked to show.
cat >"$work/fm.sh" <<FM
#!/bin/sh
printf '%s\n' "\$@" >>"$work/fm.log"
FM
chmod +x "$work/fm.sh"
printf '[Desktop Entry]\nType=Application\nName=Files\nExec=%s %%U\nMimeType=inode/directory;\n' \
  "$work/fm.sh" >"$work/data/applications/files.desktop"
printf '[Default Applications]\ninode/directory=files.desktop\n' >"$work/config/mimeapps.list"
session=(env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" LANG=C.UTF-8
  XDG_CURRENT_DESKTOP=XFCE XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
  XDG_DATA_DIRS="$share:/usr/share" XDG_RUNTIME_DIR="$work/runtime"
  DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"

echo "== a first application, saved as a user does"
start_x || fail "no X server"
session+=(DISPLAY="$DISPLAY")
"${session[@]}" "$root/usr/bin/quelt" &
pid=$!
main=$(wait_main) || fail "no main window"
save_filling_missing "$main" || fail "the first save"
saved="$home/Documents/课题申报/12(12)/12(12).xml"
list="$work/data/quelt/SavePath.txt" # XDG_DATA_HOME
[ -f "$saved" ] || fail "no application file"
exit_at_once "$main"

echo "== the type"
type_of() { "${session[@]}" xdg-mime query filetype "$1"; }
[ "$(type_of "$saved")" = application/x-quelt-application ] || fail "the saved file's type is $(type_of "$saved")"
printf '<?xml version="1.0"?>\n<Other><Application/></Other>\n' >"$work/other.xml"
[ "$(type_of "$work/other.xml")" = application/xml ] || fail "another XML file is taken for an application"
[ "$("${session[@]}" xdg-mime query default application/x-quelt-application)" = org.quelt.Quelt.desktop ] ||
  fail "Quelt is not the default for the type"

echo "== opened by a double-click, a second one beside it"
received="$work/收到/乙(研究院)/乙(研究院).xml"
mkdir -p "$(dirname "$received")"
"$root/usr/bin/quelt-dump" "$saved" --set kyName=乙课题 --save "$received" || fail "quelt-dump"
"${session[@]}" gio open "$saved" || fail "gio open"
first=$(wait_window '12\(12\)\.xml - Quelt' 30) || fail "the double-clicked file's window"
pid=$(xdotool getwindowpid "$first")
wait_active "$first" || fail "the first window is not active"
# 课题名称 gets one more letter: the title marks the change.
click_in "$first" 300 168
keys End
xdotool type --delay 30 "X"
wait_window '12\(12\)\.xml\* - Quelt' >/dev/null || fail "the title does not mark the change"

"${session[@]}" gio open "$received" || fail "gio open of the second file"
second=$(wait_window '乙\(研究院\)\.xml - Quelt' 30) || fail "the second file's window"
wait_active "$second" || fail "the second window is not active"
click_exit "$second"
wait_gone '乙\(研究院\)\.xml - Quelt' || fail "the second window did not close"
grep -qxF "$received"$'\r' "$list" || fail "the second file did not join the list"

echo "== the first window's work saved, its folder opened"
xdotool windowactivate "$first"
wait_active "$first" || fail "the first window is not active again"
click_save "$first"
wait_window 另存为 >/dev/null || fail "no save dialog"
keys Return
wait_gone 另存为 || fail "the save dialog did not close"
wait_window 提示 >/dev/null || fail "no message after the save"
# 确定 has the focus; the other button is the folder's.
keys Tab space
wait_gone 提示 || fail "the message did not close"
for i in $(seq 100); do [ -s "$work/fm.log" ] && break; sleep 0.1; done
asked=$(cat "$work/fm.log" 2>/dev/null || true)
asked=${asked#file://}
[ "${asked%/}" = "$(dirname "$saved")" ] || fail "the file manager was asked for '$asked', not the save folder"
[ "$("$root/usr/bin/quelt-dump" "$saved" --get kyName | cut -f1)" = 12X ] || fail "the first window's typing was not saved"
grep -qxF "$saved"$'\r' "$list" || fail "the first file left the list"
wait_window '12\(12\)\.xml - Quelt' >/dev/null || fail "the title still marks a change after the save"
echo "== the chooser: the rows' details, Enter opens the row"
click_load "$first"
chooser=$(wait_window 文件加载) || fail "no chooser"
wait_active "$chooser" || fail "the chooser is not active"
sleep 0.5
[ -n "${QUELT_SHOT:-}" ] && import -window root "$QUELT_SHOT"
click_in "$chooser" 60 84
keys Return
wait_gone 文件加载 || fail "Enter did not open the row"
wait_window 提示 >/dev/null || fail "no message after the load"
keys Return
wait_gone 提示 || fail "the load's message did not close"
wait_window '12\(12\)\.xml - Quelt' >/dev/null || fail "the loaded file is not in the title"

# Started by gio, not by this shell: its end is watched, not waited for.
click_exit "$first"
for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the saved window did not close at once"
pid=""
echo "PASS"
