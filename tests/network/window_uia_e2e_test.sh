#!/usr/bin/env bash
# The real assistant's windows as a screen reader in another process sees
# them through UI Automation under Wine (velmo_uia_probe walks the element
# tree: control type, IsEnabled, name), against a release on the network
# bench:
# - the startup window (preview): its title, status line and bar;
# - a fresh machine on Ready: the window, its texts, the component rows
#   named "component：status", the progress bar and the four buttons, each
#   enabled;
# - a reader's press (the message a UI Automation Invoke posts) on
#   "开始安装" installs; while the window is busy every button is disabled
#   and a press on ×, "选择目录" or "重新检测" changes nothing; on Finished
#   a press on × closes the window with exit code 0.
# Wine 8 cannot invoke a pattern across processes (no UiaGetPatternProvider):
# the Invoke pattern itself is tested in-process (velmo_uia_tests). While the
# main window is walked again and again, one probe holds its root element:
# Wine 8 deadlocks now and then when it restarts the thread that serves
# other processes' clients (see tests/helpers/uia_probe.cc).
#
#   window_uia_e2e_test.sh BUILD_DIR
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=net_test_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/net_test_lib.sh"
window_test_init "$@"


# UI Automation's control type ids.
readonly window_type=50032 text_type=50020 button_type=50000 list_type=50008
readonly list_item_type=50007 progress_type=50012

readonly probe="$net_build/tests/network/velmo_uia_probe.exe"

kill_test_processes() {
  kill_windows_programs_naming "$(win "$work")"
  kill_windows_programs_naming "velmo_uia_probe.exe --wait 60 --hold"
}

cleanup() {
  kill_test_processes
  forget_webview2_runtime "$wine_run" "$env_run"
  rm -f "$shortcut" "$VELMO_NET_WWW/policy.json" "$VELMO_NET_WWW/downloads.slow"
  remove_work_dir
}
at_exit cleanup

# The elements of the window titled $1, one "DEPTH TYPE ENABLED NAME" line
# each (tab-separated), as the probe prints them.
elements_of() {
  timeout 60 "$wine_run" "$probe" --wait 10 "$1" 2>/dev/null | tr -d '\r' || true
}

# Holds the root element of the window titled $1 for up to 5 minutes, in the
# background, so Wine's provider thread for the window lives on.
hold_elements() {
  "$wine_run" "$probe" --wait 60 --hold 300 "$1" </dev/null >/dev/null 2>&1 &
}

# line DEPTH TYPE ENABLED NAME: one element as the probe prints it.
line() { printf '%s\t%s\t%s\t%s' "$@"; }

# Waits up to SECONDS until the window titled TITLE has the element LINE;
# its elements stay in $elements. Each element answers for the moment it is
# asked, so a walk during a change of screen mixes both screens: once LINE
# shows, the window is walked once more for a settled picture.
wait_element() {
  local window=$1 wanted=$2 seconds=$3
  local deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    elements=$(elements_of "$window")
    if grep -qxF -- "$wanted" <<<"$elements"; then
      pass "the window has [$wanted]"
      sleep 0.5
      elements=$(elements_of "$window")
      return 0
    fi
    sleep 0.5
  done
  fail "the window did not get [$wanted] within $seconds s; its elements: $elements"
  return 1
}

has_element() { grep -qxF -- "$1" <<<"$elements"; }

# A reader's press on BUTTON of the main window.
press() { "$wine_run" "$net_build/tests/network/velmo_uia_press.exe" "$title" "$1" >/dev/null; }

publish() { "$source_dir/scripts/publish-release.sh" "$net_build" "$1" "$2" >/dev/null; }

fresh_program_data
program_files_x86=$(mktemp -d "$work/pfx86.XXXXXX")
local_app_data=$(mktemp -d "$work/localappdata.XXXXXX")
forget_webview2_runtime "$wine_run" "$env_run"
rm -f "$shortcut"

# start DIR [ARGS...]: the assistant on install directory DIR in the
# background; app is the pid of its runner.
start() {
  local dir=$1
  shift
  "$wine_run" "$env_run" "ProgramData=$(win "$program_data")" \
    "ProgramFiles(x86)=$(win "$program_files_x86")" "LOCALAPPDATA=$(win "$local_app_data")" \
    "VELMO_WEBVIEW2_STANDIN=delay=5" -- "$assistant" --install-dir "$(win "$dir")" "$@" \
    </dev/null >"$work/app.out" 2>&1 &
  app=$!
}

echo "== the startup window: its title, live status and bar"
start "$work" --preview-startup
wait_element "$startup_title" "$(line 0 $window_type 1 "$startup_title")" 60 || true
expect_true "the headline" has_element "$(line 1 $text_type 1 "正在启动Velmo Qen 工作台")"
expect_match "the status line" "*$(line 1 $text_type 1 "正在")*" "$elements"
expect_true "the bar" has_element "$(line 1 $progress_type 1 "启动进度")"
expect "the startup window's element count" 4 "$(grep -c . <<<"$elements")"
kill_test_processes
wait "$app" 2>/dev/null || true

echo "== a fresh machine on Ready: the window, its texts, rows and buttons"
publish 1.0.0 6
ide="$work/IDE"
mkdir -p "$ide"
start "$ide"
hold_elements "$title"
wait_element "$title" "$(line 1 $button_type 1 "开始安装")" 90 || test_finish
expect_true "the window named by its title" has_element "$(line 0 $window_type 1 "$title")"
expect_true "the screen's title, live" has_element "$(line 1 $text_type 1 "环境检测完成")"
expect_true "the install location" has_element "$(line 1 $text_type 1 "$(win "$ide")")"
expect_true "the component list" has_element "$(line 1 $list_type 1 "组件检测")"
expect "six rows" 6 "$(grep -c "^2	$list_item_type	" <<<"$elements")"
expect_match "the system's row" "*$(line 2 $list_item_type 1 "操作系统与架构：Windows")*" "$elements"
expect_match "the runtime's row" "*$(line 2 $list_item_type 1 "WebView2 运行环境：未安装")*" "$elements"
expect_match "the workbench's row" "*$(line 2 $list_item_type 1 "VelmoQen工作台：未安装")*" \
  "$elements"
expect_true "the progress bar" has_element "$(line 1 $progress_type 1 "安装进度")"
for name in 关闭 选择目录 重新检测; do
  expect_true "the button $name, enabled" has_element "$(line 1 $button_type 1 "$name")"
done
expect "no element for the icons, badge or other pictures" 20 "$(grep -c . <<<"$elements")"

echo "== a reader's press on 开始安装 installs; while busy its presses change nothing"
touch "$VELMO_NET_WWW/downloads.slow"
press primary
wait_element "$title" "$(line 1 $text_type 1 "正在下载缺失组件")" 30 || true
for name in 关闭 选择目录 重新检测; do
  expect_true "the button $name, disabled while busy" has_element "$(line 1 $button_type 0 "$name")"
done
# The download may be over by now: "正在下载" or "正在安装".
expect_match "the primary button, disabled while busy" "*$(line 1 $button_type 0 "正在")[下安][载装]*" \
  "$elements"
windows_before=$(probe_xdotool search --onlyvisible --name . | sort | tr '\n' ' ')
press close
press choose
press secondary
sleep 1
expect_true "assistant still running after the presses" pid_alive "$app"
expect "no new window (no folder dialog)" "$windows_before" \
  "$(probe_xdotool search --onlyvisible --name . | sort | tr '\n' ' ')"
elements=$(elements_of "$title")
expect_true "still busy (no re-check)" has_element "$(line 1 $button_type 0 "关闭")"
rm -f "$VELMO_NET_WWW/downloads.slow"

echo "== Finished: the rows say so, a press on × closes with 0"
# Walked only once the installation is over: the end of an installation
# writes the shortcut through COM, and Wine 8's COM has deadlocked here
# under a walk from another process.
still_installing() {
  ! grep -qs " worker InstallCompleted" "$program_data"/VelmoInstaller/logs/*-window.log
}
wait_while 1200 still_installing || true
sleep 2
wait_element "$title" "$(line 1 $text_type 1 "安装完成")" 60 || true
expect_true "the runtime's row when done" \
  has_element "$(line 2 $list_item_type 1 "WebView2 运行环境：已安装")"
expect_true "the primary button, enabled" has_element "$(line 1 $button_type 1 "打开程序")"
press close
await_exit 20
expect "exit code after a reader's × on Finished" 0 "$app_exit"

test_finish
