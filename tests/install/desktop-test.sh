#!/usr/bin/env bash
# A saved application as a document on the desktop of a user who is not root: the unpacked
# Debian package with its file type registered as the package's install does
# (update-mime-database, update-desktop-database), then everything else done by a throwaway
# user in their own home and XDG folders, with their own session bus: xdg-mime knows the
# type by the root element and names Quelt for it; a double-click (gio open, as the file
# managers of GTK desktops do) opens the file in a window titled after it; a second file
# opened meanwhile gets a window of its own and the first keeps its work; a file the user
# may read but not write opens as well; the folder button of the success message hands the
# folder to the file manager; the chooser opens the row under Enter. Every file the session
# leaves in the home is the user's.
# Usage: desktop-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/xdrive.sh"
begin_test desktop-test
bus_pid=""
stop_bus() { [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true; }
on_end=stop_bus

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

echo "== the user"
home="$work/home"
make_user || skip "no throwaway user for the desktop session"
me=${user:-$(id -un)}
as=(${as_user[@]+"${as_user[@]}"})
# The file manager, the user's own choice for folders: records the folders it is asked to
# show. Their data and configuration are theirs, the databases of them too.
"${as[@]}" mkdir -p "$home/.config" "$home/.local/share/applications" "$home/bin"
# Written by the user (tee), as their own files.
write() { "${as[@]}" tee "$1" >/dev/null; }
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/fm.log"\n' "$home" | write "$home/bin/fm.sh"
"${as[@]}" chmod +x "$home/bin/fm.sh"
printf '[Desktop Entry]\nType=Application\nName=Files\nExec=%s %%U\nMimeType=inode/directory;\n' \
  "$home/bin/fm.sh" | write "$home/.local/share/applications/files.desktop"
printf '[Default Applications]\ninode/directory=files.desktop\n' | write "$home/.config/mimeapps.list"
"${as[@]}" update-desktop-database "$home/.local/share/applications" || fail "the user's update-desktop-database"
runtime="$work/runtime"
mkdir -p "$runtime"
chmod 700 "$runtime"
chown --reference="$home" "$runtime"
# A session bus of the user's own, which ends with the test (GLib would start one that
# outlives it, and one of root's would not take the user's programs).
bus=$("${as[@]}" env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" \
  dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) || fail "no session bus"
bus_pid=$(sed -n 2p <<<"$bus")
session=("${as[@]}" env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" LANG=C.UTF-8
  XDG_CURRENT_DESKTOP=XFCE XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  XDG_DATA_DIRS="$share:/usr/share" XDG_RUNTIME_DIR="$runtime"
  DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")")

echo "== a first application, saved as a user does"
start_x || fail "no X server"
session+=(DISPLAY="$DISPLAY")
"${session[@]}" "$root/usr/bin/quelt" &
pid=$!
main=$(wait_main) || fail "no main window"
save_filling_missing "$main" || fail "the first save"
saved="$home/Documents/课题申报/12(12)/12(12).xml"
list="$home/.local/share/quelt/SavePath.txt" # XDG_DATA_HOME
[ -f "$saved" ] || fail "no application file"
exit_at_once "$main"

echo "== the type"
type_of() { "${session[@]}" xdg-mime query filetype "$1"; }
[ "$(type_of "$saved")" = application/x-quelt-application ] || fail "the saved file's type is $(type_of "$saved")"
printf '<?xml version="1.0"?>\n<Other><Application/></Other>\n' | write "$home/other.xml"
[ "$(type_of "$home/other.xml")" = application/xml ] || fail "another XML file is taken for an application"
[ "$("${session[@]}" xdg-mime query default application/x-quelt-application)" = org.quelt.Quelt.desktop ] ||
  fail "Quelt is not the default for the type"

echo "== opened by a double-click, a second one beside it"
received="$home/收到/乙(研究院)/乙(研究院).xml"
"${as[@]}" mkdir -p "$(dirname "$received")"
"${session[@]}" quelt-dump "$saved" --set kyName=乙课题 --save "$received" || fail "quelt-dump"
"${session[@]}" gio open "$saved" || fail "gio open"
first=$(wait_window '12\(12\)\.xml - Quelt' 30) || fail "the double-clicked file's window"
pid=$(xdotool getwindowpid "$first")
[ "$(stat -c %U "/proc/$pid")" = "$me" ] || fail "the window runs as $(stat -c %U "/proc/$pid")"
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

# A file the user may read but not write (root's, in a shared folder) opens as well, its
# title saying it is read-only.
shared="$work/共享/丙(大学)/丙(大学).xml"
mkdir -p "$(dirname "$shared")"
"$root/usr/bin/quelt-dump" "$saved" --set kyName=丙课题 --save "$shared" || fail "quelt-dump as root"
chmod -R a+rX,go-w "$work/共享"
"${session[@]}" gio open "$shared" || fail "gio open of the shared file"
third=$(wait_window '丙\(大学\)\.xml（只读） - Quelt' 30) || fail "the shared file's window"
wait_active "$third" || fail "the shared file's window is not active"
click_exit "$third"
wait_gone '丙\(大学\)\.xml（只读） - Quelt' || fail "the shared file's window did not close"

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
for i in $(seq 100); do [ -s "$home/fm.log" ] && break; sleep 0.1; done
asked=$(cat "$home/fm.log" 2>/dev/null || true)
asked=${asked#file://}
[ "${asked%/}" = "$(dirname "$saved")" ] || fail "the file manager was asked for '$asked', not the save folder"
[ "$("${session[@]}" quelt-dump "$saved" --get kyName | cut -f1)" = 12X ] || fail "the first window's typing was not saved"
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

echo "== the home: every file the user's"
[ "$(stat -c %U "$saved")" = "$me" ] || fail "the application file is $(stat -c %U "$saved")'s"
[ -f "$home/.local/share/applications/mimeinfo.cache" ] || fail "no per-user desktop database"
others=$(find "$home" ! -user "$me")
[ -z "$others" ] || fail "files in the home that are not the user's: $others"
echo "PASS"
