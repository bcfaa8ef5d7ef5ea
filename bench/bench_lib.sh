# shellcheck shell=bash
# Shared by the benchmarks (sourced, not run); brings in
# scripts/lib/bench_helpers.sh (win, the pid helpers, drop_proxies, ...).

bench_lib_dir=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck source=scripts/lib/bench_helpers.sh
source "$bench_lib_dir/../scripts/lib/bench_helpers.sh"

# Benchmarks run from the top of the source tree (build/, scripts/); sets
# `root` to it.
enter_source_tree() {
  root=$(realpath "$bench_lib_dir/..")
  cd "$root" || exit
}

# Prints VALUE when it is a positive whole number of MiB, else stops with
# the usage line USAGE.
mib_argument() {
  [[ $1 =~ ^[1-9][0-9]*$ ]] || usage_error "$2"
  echo "$1"
}

# Runs a command three times: prints "seconds peak_kib" of the fastest run,
# peak_kib that of the largest process in the command's tree. With
# --windows NAME first, the command starts the Windows program NAME under
# Wine, and peak_kib is that program's own (windows_time_and_peak).
best_of_three() {
  local best="" line measure=(/usr/bin/time -f '%e %M')
  if [ "$1" = --windows ]; then
    measure=(windows_time_and_peak "$2")
    shift 2
  fi
  for _ in 1 2 3; do
    line=$("${measure[@]}" "$@" 2>&1 >/dev/null | tail -n 1)
    [[ $line =~ ^[0-9.]+\ [0-9]+$ ]] || die "no time and peak measured for $*: $line"
    if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
      best=$line
    fi
  done
  echo "$best"
}

# Builds TARGETS in build/windows (the windows preset), or in the already
# configured build tree VELMO_BUILD_DIR when that is set; sets `build`.
bench_windows_build() {
  if [ -n "${VELMO_BUILD_DIR:-}" ]; then
    build=$(realpath "$VELMO_BUILD_DIR")
    cmake --build "$build" --target "$@" >/dev/null
  else
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target "$@" >/dev/null
    build="$(pwd)/build/windows"
  fi
}

bench_wine="$bench_lib_dir/../scripts/wine-bench.sh"
bench_net="$bench_lib_dir/../tests/network/net-bench.sh"

# Brings up the Wine bench of $build unless it is up already, and exports
# its variables; stop_started_benches stops only what was started here.
# Started before any measurement, so that only a program's own start under
# Wine is timed.
start_wine_bench() {
  bench_started_wine=0
  if ! "$BASH" "$bench_wine" status "$build"; then
    bench_started_wine=1
    "$BASH" "$bench_wine" start "$build" 2>/dev/null
  fi
  eval "$("$BASH" "$bench_wine" env "$build")"
}

# The same for the Wine bench and the network bench. Requests never go
# through a proxy.
start_benches() {
  drop_proxies
  start_wine_bench
  bench_started_net=0
  if ! "$BASH" "$bench_net" status "$build"; then
    bench_started_net=1
    "$BASH" "$bench_net" start "$build"
  fi
  eval "$("$BASH" "$bench_net" env "$build")"
}

stop_started_benches() {
  if [ "${bench_started_net:-0}" = 1 ]; then
    "$BASH" "$bench_net" stop "$build" || true
  fi
  if [ "${bench_started_wine:-0}" = 1 ]; then
    "$BASH" "$bench_wine" stop "$build" 2>/dev/null || true
  fi
}

# Prints the seconds COMMAND took.
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

# Runs COMMAND $runs (default 3) times and prints the median seconds.
median_seconds() {
  local times=() _
  for _ in $(seq "${runs:-3}"); do
    times+=("$(seconds_of "$@")")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# windows_time_and_peak NAME COMMAND...: runs COMMAND, which runs the
# Windows program NAME (as Wine names its process, e.g. velmo-diag.exe) under
# Wine, and prints "seconds peak_kib" on stderr as /usr/bin/time -f '%e %M'
# does: the seconds COMMAND took, and the peak resident memory of NAME's own
# process. /usr/bin/time cannot give that where the program is started by
# another Windows program (velmo_env_run, say): Wine starts it detached (it
# forks twice), so the largest process time sees is Wine's launcher. Here
# the program is found by name among this waiter's descendants: one that
# COMMAND's own processes wait for is sampled (VmHWM, every 10 ms), and one
# started detached is inherited by this waiter as their subreaper and reaped
# here, with the kernel's exact account of it (ru_maxrss). A NAME never seen
# is an error: a number that is not the program's would be worse than none.
windows_time_and_peak() {
  python3 - "$@" <<'PY'
import ctypes, os, sys, time

PR_SET_CHILD_SUBREAPER = 36
name, command = sys.argv[1], sys.argv[2:]
short_name = name[:15]  # the kernel keeps the first 15 bytes of a name
me = os.getpid()
ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def parent_of(pid):
    for line in read(f"/proc/{pid}/status").splitlines():
        if line.startswith("PPid:"):
            return int(line.split()[1])
    return 0


def descends_from_me(pid):
    while pid > 1:
        pid = parent_of(pid)
        if pid == me:
            return True
    return False


def sample():
    global peak
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or read(f"/proc/{entry}/comm").strip() != short_name:
            continue
        pid = int(entry)
        if not descends_from_me(pid):
            continue
        for line in read(f"/proc/{pid}/status").splitlines():
            if line.startswith("VmHWM:"):
                peak = max(peak or 0, int(line.split()[1]))


devnull = os.open(os.devnull, os.O_WRONLY)
start = time.monotonic()
child = os.posix_spawnp(command[0], command, os.environ,
                        file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
seconds = None
status = 0
peak = None
deadline = None
while True:
    try:
        # Peek first: a zombie still has its name, a reaped process has not.
        info = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
    except ChildProcessError:
        break
    if info is None:
        if seconds is not None and (peak is not None or time.monotonic() > deadline):
            break
        sample()
        time.sleep(0.01)
        continue
    reaped_name = read(f"/proc/{info.si_pid}/comm").strip()
    pid, wait_status, usage = os.wait4(info.si_pid, 0)
    if pid == child:
        seconds = time.monotonic() - start
        status = os.waitstatus_to_exitcode(wait_status)
        deadline = time.monotonic() + 30
    if reaped_name == short_name:
        peak = max(peak or 0, usage.ru_maxrss)
if seconds is None or peak is None or status != 0:
    print(f"windows_time_and_peak: {name} not seen, or the command failed (status {status})",
          file=sys.stderr)
    sys.exit(1)
print(f"{seconds:.2f} {peak}", file=sys.stderr)
PY
}

# Peak resident memory in KiB of the Windows program NAME (as Wine shows it,
# e.g. velmo-diag.exe) of this Wine prefix while COMMAND runs: VmHWM, the
# kernel's high-water mark, read every 50 ms. Wine starts the program as a
# child of nobody we wait for, so /usr/bin/time would not see it.
peak_kib_of_wine_program() {
  local name=$1 runner peak=0 pid hwm
  shift
  "$@" >/dev/null &
  runner=$!
  while pid_alive "$runner"; do
    for pid in $(pgrep -x "$name" || true); do
      pid_has_wineprefix "$pid" "$WINEPREFIX" || continue
      hwm=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
      if [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ]; then
        peak=$hwm
      fi
    done
    sleep 0.05
  done
  wait "$runner"
  echo "$peak"
}

# Bytes read (rchar of /proc/PID/io) by COMMAND and every process it
# started, Wine's included: the kernel adds a process's counters to its
# parent's when the parent reaps it. Wine starts a Windows program detached
# (it forks twice), so this waiter makes itself the subreaper that inherits
# such orphans, and reaps them too.
rchar_of() {
  python3 - "$@" <<'PY'
import ctypes, os, subprocess, sys, time

PR_SET_CHILD_SUBREAPER = 36

def rchar():
    with open("/proc/self/io") as io:
        for line in io:
            if line.startswith("rchar:"):
                return int(line.split()[1])

ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
before = rchar()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    try:
        pid, _ = os.waitpid(-1, os.WNOHANG)
    except ChildProcessError:
        break
    if pid == 0:
        time.sleep(0.01)
print(rchar() - before)
PY
}
