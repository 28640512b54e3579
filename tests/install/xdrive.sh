# Drives the real program on a private X server with a real window manager, as a user
# would: mouse clicks on the toolbar, keys into the fields and the dialogs. Sourced by the
# install tests. Needs Xvfb, openbox and xdotool.

# Starts Xvfb (a screen of $QUELT_SCREEN, 1280x1024 by default) and openbox; sets DISPLAY.
# Stopped by stop_x (or the caller's trap).
start_x()
{
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${QUELT_SCREEN:-1280x1024}x24" -nolisten tcp 3>"$fifo" &
  XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
  local log="${work:-/tmp}/openbox.log"
  openbox --sm-disable >"$log" 2>&1 &
  OPENBOX_PID=$!
  # openbox is up once it owns the window manager selection; a loaded machine may take a
  # while, and one that ended early is started once more.
  local i
  for i in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    if ! kill -0 "$OPENBOX_PID" 2>/dev/null && [ "$i" -lt 150 ]; then
      openbox --sm-disable >>"$log" 2>&1 &
      OPENBOX_PID=$!
    fi
    sleep 0.1
  done
  echo "openbox did not start:" >&2
  cat "$log" >&2
  return 1
}

stop_x()
{
  [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null && wait "$OPENBOX_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  OPENBOX_PID= XVFB_PID=
}

# The id of a visible window titled exactly $1, waiting up to $2 seconds (default 20).
wait_window()
{
  local title=$1 seconds=${2:-20} id i
  for i in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | tail -1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no window titled $title appeared" >&2
  return 1
}

# Waits until window $1 is the active one, then a moment for its focus to settle.
wait_active()
{
  local i
  for i in $(seq 100); do
    if [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; then
      sleep 0.3
      return 0
    fi
    sleep 0.1
  done
  echo "window $1 did not become active" >&2
  return 1
}

# The main window once it is mapped, active and past its first paint.
wait_main()
{
  local id
  id=$(wait_window Quelt 30) || return 1
  wait_active "$id" >&2 || return 1
  echo "$id"
}

# Waits until no visible window is titled $1.
wait_gone()
{
  local i
  for i in $(seq 200); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "the window $1 did not close" >&2
  return 1
}

# The first visible window titled one of the given names, as "NAME ID".
wait_any()
{
  local i name id
  for i in $(seq 200); do
    for name in "$@"; do
      id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | tail -1)
      if [ -n "$id" ]; then
        echo "$name $id"
        return 0
      fi
    done
    sleep 0.1
  done
  echo "none of the windows $* appeared" >&2
  return 1
}

# Clicks at x y inside window $1.
click_in()
{
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Keys to the focused window.
keys()
{
  xdotool key --delay 30 "$@"
}

# The toolbar buttons of the main window $1, by their place (55 wide, the gaps 8 wide;
# no gap between 保 存 and 打 印).
click_clear() { click_in "$1" 28 18; }
click_load() { click_in "$1" 91 18; }
click_save() { click_in "$1" 146 18; }
click_exit() { click_in "$1" 264 18; }

# Save from the main window $1: each field the check says is missing gets "12" (a list
# its first entry), until the save dialog ("另存为") shows; its proposed name is
# taken. Ends after the message that follows the save, which must say it succeeded
# (checked by the caller on disk). save_rounds tells how many clicks on Save it took.
save_filling_missing()
{
  local main=$1 round answer name
  for round in $(seq 40); do
    save_rounds=$round
    click_save "$main"
    answer=$(wait_any 提示 另存为) || return 1
    name=${answer%% *}
    if [ "$name" = 另存为 ]; then
      keys Return
      wait_gone 另存为 || return 1
      wait_window 提示 >/dev/null || return 1
      keys Return
      wait_gone 提示
      return
    fi
    # The missing field has the focus once the message is closed and the main window is
    # active again.
    keys Return
    wait_gone 提示 || return 1
    wait_active "$main" || return 1
    # In a text "12"; Down then leaves it, or picks a list's first entry without
    # opening the list.
    xdotool type --delay 30 "12"
    keys Down
  done
  echo "the form never got past the check" >&2
  return 1
}

# Load from the main window $1, choosing the chooser's first row.
load_first_row()
{
  local main=$1 chooser
  click_load "$main"
  chooser=$(wait_window 文件加载) || return 1
  # The first row lies under the list's header, below the 56-pixel title band.
  click_in "$chooser" 60 84
  keys alt+o
  wait_gone 文件加载 || return 1
  wait_window 提示 >/dev/null || return 1
  keys Return
  wait_gone 提示
}

# Clear the form in the main window $1, answering Yes.
clear_form()
{
  click_clear "$1"
  wait_window 提问 >/dev/null || return 1
  keys alt+y
  wait_gone 提问
}

# A test's frame: a work folder ($work) removed at the end with the X server, the
# program ($pid) and the throwaway user, after the test's own on_end hook if it sets one;
# fail() leaves a screenshot as BUILD/NAME-failure.png; skip() ends the test as skipped
# (exit status 77, the tests' SKIP_RETURN_CODE). Usage: begin_test NAME (with $build set).
begin_test()
{
  test_name=$1
  work=$(mktemp -d "/tmp/quelt-$1.XXXXXX")
  pid=""
  user=""
  as_user=()
  trap end_test EXIT
}

end_test()
{
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  stop_x
  [ -n "${on_end:-}" ] && "$on_end"
  # The user's last processes (a D-Bus launcher the program started) may take a moment
  # to end; userdel refuses a user who still has one.
  local i
  for i in $(seq 100); do
    [ -z "$user" ] && break
    userdel "$user" 2>/dev/null && user=""
    [ -z "$user" ] || sleep 0.1
  done
  [ -z "$user" ] || echo "the throwaway user $user could not be removed" >&2
  rm -rf "$work"
}

fail()
{
  echo "FAIL: $*" >&2
  import -window root "$build/$test_name-failure.png" 2>/dev/null
  exit 1
}

skip()
{
  echo "SKIP: $*"
  exit 77
}

# A throwaway non-root user (quelt-tPID) whose home is $home, made and given to them, for
# what a user does in the test: sets user and as_user (runuser -u USER --); the user is
# removed at the end. Not run as root, the test runs as its own user (user and as_user
# empty), who is no root either. False, with the reason on standard error, when no such user
# can be made or acted as.
make_user()
{
  mkdir -p "$home"
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root: running as $(id -un)"
    return 0
  fi
  # The user reaches their home through the work folder.
  chmod 755 "$work"
  local name="quelt-t$$" i
  # Other tests may be adding users at the same moment: /etc/passwd is then locked.
  for i in $(seq 20); do
    useradd -M -d "$home" -s /bin/sh "$name" 2>/dev/null && break
    sleep 0.5
  done
  id "$name" >/dev/null 2>&1 || { echo "useradd could not add a user" >&2; return 1; }
  user=$name
  chown "$user:" "$home"
  runuser -u "$user" -- true || { echo "runuser does not work here" >&2; return 1; }
  as_user=(runuser -u "$user" --)
}

# Starts the program $1 with a fresh login's environment (HOME=$home, the display, a
# runtime folder of its own; sanitizer options pass through), as the user in the as_user
# command (runuser ...) when there is one. Sets pid.
launch()
{
  mkdir -p "$work/runtime"
  chmod 700 "$work/runtime"
  chown --reference="$home" "$work/runtime"
  ${as_user[@]+"${as_user[@]}"} env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
    XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
    ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    "$1" &
  pid=$!
}

# After a first save in the main window $1: Clear, Load the first listed file and save
# again, which must need nothing filled in: the Load put every value back.
reload_and_save_again()
{
  clear_form "$1" || fail "Clear"
  load_first_row "$1" || fail "Load"
  save_filling_missing "$1" || fail "the second save"
  [ "$save_rounds" -eq 1 ] || fail "the loaded form was not complete"
}

# Exit in the main window $1 of a saved form asks nothing and ends the program.
exit_at_once()
{
  local i
  click_exit "$1"
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the window did not close"
  wait "$pid" || fail "quelt ended with status $?"
  pid=""
}
