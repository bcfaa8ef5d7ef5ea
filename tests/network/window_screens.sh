# shellcheck shell=bash
# The main window at 96 DPI as the window tests read it from outside
# (sourced after window_test_init, which brings in the probes): its colours,
# points inside its fills, and which screen it shows.
#
#   grab                       screenshot into $shot
#   at "X Y"                   the colour at a client point of $shot
#   screen_is SCREEN           Ready, Downloading, Installing, Busy,
#                              Finished, Failed or Waiting, by fills and icons
#   wait_screen SCREEN SECONDS [NAME]   waits for SCREEN (pass or fail);
#                              keeps the window as $shots/NAME.png
#   expect_fill WHAT "X Y" COLOUR

# Colours of the layout (RRGGBB).
readonly background=1E1E1E title_bar=3C3C3C header_strip=252526
readonly primary_active=0E639C primary_hovered=1275B2 primary_inactive=244359
readonly close_idle=3C3C3C close_hovered=B22D28
readonly button_enabled=2D2D30 button_disabled=28282A
readonly progress_fill=007ACC progress_track=333333
readonly icon_ok=53D59C icon_pending=40A9FF icon_missing=FF8C70
readonly focus_ring=FFFFFF

# Client points inside the fills, clear of every text.
readonly at_background="12 300" at_title_bar="100 4" at_header="400 40"
readonly at_close="684 4" at_choose="582 167" at_secondary="472 540" at_primary="582 540"
readonly at_progress_start="56 473" at_progress_end="664 473"
readonly close_centre="700 17" choose_centre="623 179" secondary_centre="517 554"
readonly primary_centre="634 554" away="360 300"
# Points on the top bar of the focus ring of each button (3 px inside its
# edges), clear of its label.
readonly ring_choose="590 166" ring_secondary="480 539" ring_primary="590 539" ring_close="686 3"

shot="$work/shot.png"
grab() { probe_grab "$shot"; }
at() { probe_pixel "$shot" $1; }
icon_of_row() { probe_has_colour "$shot" 58 $((258 + 34 * $1 + 9)) 18 18 "$2"; }

# What the window shows, told by fills and icons only.
screen_is() {
  case $1 in
    Ready) [ "$(at "$at_primary")" = "$primary_active" ] && [ "$(at "$at_choose")" = "$button_enabled" ] &&
      ! icon_of_row 5 "$icon_ok" ;;
    Downloading) [ "$(at "$at_choose")" = "$button_disabled" ] &&
      [ "$(at "$at_progress_start")" = "$progress_fill" ] ;;
    Installing) [ "$(at "$at_choose")" = "$button_disabled" ] &&
      [ "$(at "$at_progress_start")" = "$progress_track" ] &&
      probe_has_colour "$shot" 54 473 612 1 "$progress_fill" ;;
    Busy) [ "$(at "$at_choose")" = "$button_disabled" ] ;;
    Finished) [ "$(at "$at_primary")" = "$primary_active" ] && icon_of_row 5 "$icon_ok" ;;
    Failed) [ "$(at "$at_primary")" = "$primary_inactive" ] && [ "$(at "$at_choose")" = "$button_enabled" ] &&
      icon_of_row 0 "$icon_ok" && [ "$(at "$at_progress_end")" = "$progress_track" ] ;;
    Waiting) [ "$(at "$at_primary")" = "$primary_inactive" ] && [ "$(at "$at_choose")" = "$button_enabled" ] &&
      icon_of_row 5 "$icon_pending" && [ "$(at "$at_progress_end")" = "$progress_fill" ] ;;
    *) return 1 ;;
  esac
}

# Waits up to SECONDS for SCREEN; the matching screenshot stays in $shot and
# the window alone is kept as $shots/NAME.png.
wait_screen() {
  local screen=$1 tenths=$(($2 * 10)) name=${3:-}
  while [ "$tenths" -gt 0 ]; do
    grab
    if screen_is "$screen"; then
      [ -z "$name" ] || probe_crop "$shot" "$shots/$name.png"
      pass "the window shows $screen"
      return 0
    fi
    sleep 0.2
    tenths=$((tenths - 4))
  done
  fail "the window did not show $screen within $2 s"
  probe_crop "$shot" "$shots/last-$screen.png" 2>/dev/null || true
  return 1
}

expect_fill() {
  local what=$1 point=$2 colour=$3
  expect "$what at ($point)" "$colour" "$(at "$point")"
}

