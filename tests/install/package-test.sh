#!/usr/bin/env bash
# The Debian package as a user meets it: built with CPack from the build tree, checked by
# lintian, unpacked into a temporary root (dpkg -x) and run from there by a throwaway
# non-root user on a real X server with a window manager, through a Save, a Clear, a Load
# and a second Save of what was loaded. Usage: package-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/xdrive.sh"
begin_test package-test

echo "== the package"
(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null) || fail "cpack did not build the package"
deb=$(ls "$work"/pkg/quelt_*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'qt6-translations-l10n' || fail "no dependency on the translations"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-arphic-uming' || fail "no dependency on the paper form's face"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-liberation' || fail "no dependency on the paper form's Latin face"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no computed library dependencies"
[ "$(dpkg-deb -f "$deb" Recommends)" = "fcitx5-frontend-qt6 | ibus" ] || fail "Recommends"
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

echo "== unpacked"
root="$work/root"
dpkg -x "$deb" "$root"
for f in usr/bin/quelt usr/bin/quelt-dump usr/bin/quelt-office usr/share/quelt/Quelt.xml \
  usr/share/applications/org.quelt.Quelt.desktop usr/share/metainfo/org.quelt.Quelt.metainfo.xml \
  usr/share/applications/org.quelt.QueltOffice.desktop usr/share/man/man1/quelt-office.1.gz \
  usr/share/icons/hicolor/scalable/apps/org.quelt.Quelt.svg \
  usr/share/icons/hicolor/48x48/apps/org.quelt.Quelt.png \
  usr/share/man/man1/quelt.1.gz usr/share/man/man1/quelt-dump.1.gz usr/share/doc/quelt/copyright; do
  [ -f "$root/$f" ] || fail "$f is not in the package"
done
desktop-file-validate "$root/usr/share/applications/org.quelt.Quelt.desktop" || fail "desktop file"
desktop-file-validate "$root/usr/share/applications/org.quelt.QueltOffice.desktop" || fail "office desktop file"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quelt.Quelt.metainfo.xml" >/dev/null ||
  fail "AppStream data"
chmod 755 "$work"
(cd "$root" && find . | sort) >"$work/install-before"

home="$work/home"
make_user || skip "no throwaway user to run the package as"

echo "== a Save and a Load as ${user:-$(id -un)}"
start_x || fail "no X server"
launch "$root/usr/bin/quelt"
main=$(wait_main) || fail "no main window"
save_filling_missing "$main" || fail "the first save"
saved="$home/Documents/课题申报/12(12)/12(12).xml"
list="$home/.local/share/quelt/SavePath.txt"
[ -f "$saved" ] || fail "no application file in the documents folder"
grep -qxF "$saved"$'\r' "$list" || fail "the list does not name the saved file"
cp "$saved" "$work/first.xml"
reload_and_save_again "$main"
cmp -s "$saved" "$work/first.xml" || fail "the second save differs from the first"
[ "$(grep -c . "$list")" -eq 1 ] || fail "the list holds more than one line"
exit_at_once "$main"
[ "$(stat -c %U "$saved")" = "${user:-$(id -un)}" ] || fail "the application file is not the user's"

echo "== the files"
xmllint --noout "$saved" || fail "the application file is not well-formed"
[ "$("$root/usr/bin/quelt-dump" "$saved" --get kyPrincipal | cut -f1)" = "12" ] ||
  fail "quelt-dump reads another project leader"
(cd "$root" && find . | sort) | cmp -s - "$work/install-before" || fail "something was written into the install"
echo "PASS"
