#!/usr/bin/env bash
# How long the assistant's window stops drawing while its first check ends:
# the longest gap between two paints from the window's first paint until
# Ready, with the policy arriving from the network bench and the check after
# it running its real reg.exe under Wine. A window thread that waits for a
# program shows here as a gap of that program's time; one that does not
# paints on every tick (45 ms, as coarse as Wine's timers make it).
#
# The paints are read from outside: Wine traces every message it dispatches
# (WINEDEBUG=+timestamp,+message), so the program measured is the one the
# build made, unchanged. To compare with another commit, build that commit's
# tree and point VELMO_BUILD_DIR at it.
#
#   bench/ui_thread_bench.sh [RUNS]     (default 3)
#
# Uses build/windows (the windows preset), or VELMO_BUILD_DIR. Brings up the
# Wine bench and the network bench unless they are up already, and stops
# only what it started. Replaces the bench's www/policy.json.
set -euo pipefail

# shellcheck source=bench/bench_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/bench_lib.sh"
# shellcheck source=scripts/lib/window_probe.sh
source "$bench_lib_dir/../scripts/lib/window_probe.sh"
enter_source_tree
runs=${1:-3}
[[ $runs =~ ^[1-9][0-9]*$ ]] || usage_error "bench/ui_thread_bench.sh [RUNS]"
bench_windows_build velmo-assistant velmo-pack velmo-workbench-standin velmo_env_run \
  velmo_add_root_cert
assistant="$build/src/velmo-assistant.exe"
env_run="$build/tests/network/velmo_env_run.exe"
wine_run="$root/scripts/wine-run.sh"
readonly title="Velmo Qen 工作台智能安装引导器"

work=""
runner=""
# shellcheck disable=SC2317 # called by trap
cleanup() {
  [ -z "$runner" ] || kill_windows_programs_naming "$(win "$work")"
  [ -z "$work" ] || rm -rf "$work"
  rm -f "${probe_shot_tmp:-}"
  stop_started_benches
}
trap cleanup EXIT
start_benches
work=$(mktemp -d)
probe_init "$build"
"$root/scripts/publish-release.sh" "$build" 1.0.0 >/dev/null

# What a trace of Wine's message and loader channels says about one run,
# as "longest median paints checks": the longest and the median gap (ms)
# between two paints of the window, the number of paints, and how many
# reg.exe runs started while the window was up (the check after the policy;
# the first check runs before the window exists). Each line leads with its
# timestamp ("12.345:pid:tid:trace:..."); a paint counts when
# DispatchMessage hands WM_PAINT on.
read_trace() {
  awk -F: '$1 !~ /^[0-9]+\.[0-9]+$/ { next }
    /WM_PAINT/ && /dispatched/ {
      if (paints) gaps[paints] = ($1 - last) * 1000
      last = $1
      paints++
      next
    }
    /trace:loaddll/ && /Loaded/ && /reg\.exe/ && paints { checks++ }
    END {
      n = paints - 1
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (gaps[j] < gaps[i]) {
        t = gaps[i]; gaps[i] = gaps[j]; gaps[j] = t
      }
      printf "%.0f %.0f %d %d\n", (n > 0 ? gaps[n] : 0), (n > 0 ? gaps[int((n + 1) / 2)] : 0),
        paints, checks
    }' "$1"
}

# One run on a fresh install directory, from the window's first paint until
# the intro after Ready has ended; prints what read_trace found.
measure_run() {
  local run=$1 trace="$work/trace-$1.log" dir="$work/IDE-$1"
  mkdir -p "$work/data-$run" "$dir"
  probe_xdotool mousemove 0 0
  WINEDEBUG=+timestamp,+pid,+message,+loaddll "$wine_run" "$env_run" \
    "ProgramData=$(win "$work/data-$run")" -- "$assistant" --install-dir "$(win "$dir")" \
    </dev/null >/dev/null 2>"$trace" &
  runner=$!
  probe_window "$title" 60 || die "the assistant shows no window"
  # The primary button's fill once the check has ended on Ready.
  probe_wait 60 582 540 0E639C || die "the assistant did not reach Ready"
  # The intro after Ready paints on every tick for about 1.6 s, then the
  # window rests; the trace ends here.
  sleep 2
  kill_windows_programs_naming "$(win "$dir")"
  wait "$runner" 2>/dev/null || true
  runner=""
  read_trace "$trace"
}

longest=()
for run in $(seq "$runs"); do
  read -r gap median paints checks < <(measure_run "$run")
  [ "$paints" -gt 10 ] || die "run $run: the trace shows $paints paints of the window"
  [ "$checks" -gt 0 ] || die "run $run: no reg.exe ran while the window was up"
  echo "run $run: longest gap ${gap} ms, median ${median} ms, ${paints} paints," \
    "${checks} reg.exe runs meanwhile"
  longest+=("$gap")
done
echo "longest gap between two paints while the check ends (median of $runs runs):" \
  "$(printf '%s\n' "${longest[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }') ms"
