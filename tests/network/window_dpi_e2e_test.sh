#!/usr/bin/env bash
# Points are "X Y" words, split on purpose into two arguments:
# shellcheck disable=SC2086
# The real assistant's window under Wine at 150 % scaling (144 DPI, which
# Wine takes from the LogPixels value of the prefix): the window opens at
# 1.5 times its size, its fills, icons and focus ring sit at the scaled
# coordinates, the pointer hovers, clicks and drags where the scaled window
# draws its buttons and title bar, and a press where the 100 % window would
# have its button does nothing; the startup window opens scaled as well.
# The prefix's own DPI is put back at the end.
#
#   window_dpi_e2e_test.sh BUILD_DIR
#
# With VELMO_WINDOW_SHOTS=DIR, the scaled windows are saved there as
# ready-150.png and startup-150.png.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=net_test_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/net_test_lib.sh"
window_test_init "$@"

readonly desktop_key='HKCU\Control Panel\Desktop'
shots=${VELMO_WINDOW_SHOTS:-$work/shots}
mkdir -p "$shots"

# Colours of the layout (RRGGBB).
readonly background=1E1E1E title_bar=3C3C3C
readonly primary_active=0E639C primary_hovered=1275B2 primary_inactive=244359
readonly button_enabled=2D2D30 button_disabled=28282A button_hovered=34393E
readonly icon_ok=53D59C icon_missing=FF8C70 focus_ring=FFFFFF

# Client points of the 100 % layout's probes, times 1.5.
readonly at_background="18 450" at_title_bar="150 6"
readonly at_choose="873 250" at_secondary="708 810" at_primary="873 810"
readonly primary_centre="951 831" secondary_centre="776 831" away="540 450"
readonly ring_choose="885 249"
# The secondary button's centre at 100 %: at 150 % the card's empty corner.
readonly secondary_at_100="517 554"

reg() { "$wine_run" "$env_run" -- reg.exe "$@"; }

# The prefix's LogPixels before the test, to put back: a DWORD, or none.
saved_dpi=$(reg query "$desktop_key" /v LogPixels 2>/dev/null | tr -d '\r' |
  awk '$1 == "LogPixels" { print $3 }') || true
[ -z "$saved_dpi" ] || saved_dpi=$((saved_dpi))

set_dpi() { reg add "$desktop_key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null; }

kill_test_processes() { kill_windows_programs_naming "$(win "$work")"; }

cleanup() {
  kill_test_processes
  forget_webview2_runtime "$wine_run" "$env_run"
  if [ -n "$saved_dpi" ]; then
    set_dpi "$saved_dpi"
  else
    reg delete "$desktop_key" /v LogPixels /f >/dev/null 2>&1 || true
  fi
  # The download the test starts may finish and install before it is
  # stopped.
  rm -f "$shortcut" "$VELMO_NET_WWW/policy.json" "$VELMO_NET_WWW/downloads.slow" "$probe_shot_tmp"
  remove_work_dir
}
at_exit cleanup

fresh_program_data
program_files_x86=$(mktemp -d "$work/pfx86.XXXXXX")
local_app_data=$(mktemp -d "$work/localappdata.XXXXXX")
forget_webview2_runtime "$wine_run" "$env_run"
"$source_dir/scripts/publish-release.sh" "$net_build" 1.0.0 6 >/dev/null
set_dpi 144

shot="$work/shot.png"
grab() { probe_grab "$shot"; }
at() { probe_pixel "$shot" $1; }
expect_fill() { expect "$1 at ($2)" "$3" "$(at "$2")"; }
# Row ROW's icon at 150 %: 27 x 27 pixels from (87, 400.5 + 51 ROW).
icon_of_row() { probe_has_colour "$shot" 87 $((401 + 51 * $1)) 27 27 "$2"; }
hovered_colour() {
  probe_move $1
  sleep 0.8
  grab
  at "$2"
}

echo "== at 150 %: the Ready window"
probe_xdotool mousemove 0 0
ide="$work/IDE"
mkdir -p "$ide"
"$wine_run" "$env_run" "ProgramData=$(win "$program_data")" \
  "ProgramFiles(x86)=$(win "$program_files_x86")" "LOCALAPPDATA=$(win "$local_app_data")" \
  -- "$assistant" --install-dir "$(win "$ide")" </dev/null >"$work/app.out" 2>&1 &
app=$!
probe_window "$title" 60 || {
  fail "no window titled $title"
  test_finish
}
ready=""
for _ in $(seq 150); do
  grab
  if [ "$(at "$at_primary")" = "$primary_active" ]; then
    ready=yes
    break
  fi
  sleep 0.4
done
expect "the scaled window reaches Ready" yes "$ready"
probe_crop "$shot" "$shots/ready-150.png" 1080 930

eval "$(probe_xdotool getwindowgeometry --shell "$probe_wid" | grep -E '^(WIDTH|HEIGHT)=')"
expect "window size at 144 DPI" "1080x930" "${WIDTH}x$HEIGHT"
expect_fill "background" "$at_background" "$background"
expect_fill "title bar" "$at_title_bar" "$title_bar"
expect_fill "choose-directory button" "$at_choose" "$button_enabled"
expect_fill "secondary button" "$at_secondary" "$button_enabled"
expect_true "row 0's icon, drawn from the double-size source" icon_of_row 0 "$icon_ok"
expect_true "row 4's icon" icon_of_row 4 "$icon_missing"
expect_true "the window's bottom right corner is drawn" \
  test "$(at "1075 925")" = "$background"

echo "== the pointer where the scaled window draws"
expect "primary hovered" "$primary_hovered" "$(hovered_colour "$primary_centre" "$at_primary")"
expect "secondary hovered" "$button_hovered" "$(hovered_colour "$secondary_centre" "$at_secondary")"
expect "nothing hovered where 100 % had the secondary button" "$button_enabled" \
  "$(hovered_colour "$secondary_at_100" "$at_secondary")"

echo "== the title bar drags where it is drawn (beyond the 100 % window's width)"
probe_origin
origin_before="$probe_x $probe_y"
probe_drag 1000 15 -120 -40
probe_origin
expect "the window moved by the drag" "$(
  set -- $origin_before
  echo "$(($1 - 120)) $(($2 - 40))"
)" "$probe_x $probe_y"

echo "== the keyboard's focus ring at scaled coordinates"
probe_move $away
probe_key Tab
sleep 0.5
grab
expect_fill "focus ring on 选择目录" "$ring_choose" "$focus_ring"

echo "== a click on the scaled 开始安装 starts the download"
touch "$VELMO_NET_WWW/downloads.slow"
probe_click $primary_centre
probe_move $away
busy=""
for _ in $(seq 75); do
  grab
  if [ "$(at "$at_choose")" = "$button_disabled" ]; then
    busy=yes
    break
  fi
  sleep 0.4
done
expect "the click started the download" yes "$busy"
expect_fill "primary while downloading" "$at_primary" "$primary_inactive"

kill_test_processes

echo "== the startup window at 150 %"
"$wine_run" "$env_run" "ProgramData=$(win "$program_data")" -- "$assistant" --preview-startup \
  </dev/null >"$work/startup.out" 2>&1 &
startup=$!
if probe_window "Velmo Qen 工作台" 60; then
  eval "$(probe_xdotool getwindowgeometry --shell "$probe_wid" | grep -E '^(WIDTH|HEIGHT)=')"
  expect "startup window size at 144 DPI" "930x375" "${WIDTH}x$HEIGHT"
  sleep 1
  grab
  probe_crop "$shot" "$shots/startup-150.png" 930 375
  expect_fill "startup title bar" "300 20" "$title_bar"
  expect_fill "startup background under the emblem" "30 300" "$background"
  expect_fill "startup background right of the footer" "925 370" "$background"
  probe_key Escape
  expect_true "Esc closes the startup window" probe_gone 10
else
  fail "no startup window"
fi
kill "$startup" 2>/dev/null || true

test_finish
