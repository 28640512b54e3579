#!/usr/bin/env bash
# The memo editor in the real window under openbox: 展开 beside 项目研究内容 opens a large
# window titled after the field; what is typed there comes back to the sheet on 确定 (the
# title then marks the change), and nothing on 取消.
# Usage: memo-editor-test.sh BUILD_DIR SAMPLE_APPLICATION
set -euo pipefail
build=$(cd "$1" && pwd)
sample=$2
. "$(dirname "$0")/../install/xdrive.sh"
begin_test memo-editor-test

home="$work/home"
mkdir -p "$home" "$work/a"
cp "$sample" "$work/a/甲.xml"
QUELT_SCREEN=1366x768 start_x || fail "no X server"
env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work" LANG=C.UTF-8 \
  "$build/quelt" "$work/a/甲.xml" &
pid=$!
main=$(wait_window '甲\.xml - Quelt' 30) || fail "no window for the file"
wait_active "$main" || fail "the window is not active"

# 展开 stands right of the memo, past its count (sheet 944 to 976), level with its foot.
open_editor()
{
  click_in "$main" 969 524
  editor=$(wait_window 项目研究内容 20) || fail "展开 opened no editor"
  wait_active "$editor" || fail "the editor is not active"
}

open_editor
eval "$(xdotool getwindowgeometry --shell "$editor")"
[ "$WIDTH" -ge 600 ] && [ "$HEIGHT" -ge 400 ] || fail "the editor is ${WIDTH}x${HEIGHT}"
xdotool windowsize "$editor" 900 600 # resizable
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$editor")"
[ "$WIDTH" -eq 900 ] || fail "the editor did not take a new size: ${WIDTH}x${HEIGHT}"
keys ctrl+End
xdotool type --delay 30 "abc"
keys Escape # 取消
wait_gone 项目研究内容 || fail "Escape did not close the editor"
wait_window '甲\.xml - Quelt' 5 >/dev/null || fail "取消 changed the form"

open_editor
keys ctrl+End
xdotool type --delay 30 "abc"
keys Tab space # 确定 follows the text
wait_gone 项目研究内容 || fail "确定 did not close the editor"
wait_window '甲\.xml\* - Quelt' 10 >/dev/null || fail "确定 did not put the text back"
echo PASS
