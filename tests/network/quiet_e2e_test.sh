#!/usr/bin/env bash
# The unattended install ("--quiet") of the real assistant under Wine,
# against releases on the network bench, as a deployment tool runs it: the
# whole exit code (read through velmo_env_run.exe, since the shell sees it
# modulo 256), the one line on the caller's stream, the run log, and no
# window on the display. Then two assistants at once: a quiet run while a
# window works, and a second window, which brings the first to the front.
#
#   quiet_e2e_test.sh BUILD_DIR
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=net_test_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/net_test_lib.sh"
window_test_init "$@"

readonly scan_assistant="$net_build/tests/velmo_test_assistant.exe"

kill_test_processes() { kill_windows_programs_naming "$(win "$work")"; }

cleanup() {
  kill_test_processes
  forget_webview2_runtime "$wine_run" "$env_run"
  rm -f "$shortcut" "$VELMO_NET_WWW/policy.json" "$VELMO_NET_WWW/policy.status-500" \
    "$VELMO_NET_WWW/downloads.slow" "$probe_shot_tmp"
  remove_work_dir
}
at_exit cleanup

publish() { "$source_dir/scripts/publish-release.sh" "$net_build" "$@" >/dev/null; }
program_of() { echo "$VELMO_NET_DIR/releases/VelmoQen工作台-v$1.exe"; }

fresh_machine() {
  fresh_program_data
  program_files_x86=$(mktemp -d "$work/pfx86.XXXXXX")
  local_app_data=$(mktemp -d "$work/localappdata.XXXXXX")
  forget_webview2_runtime "$wine_run" "$env_run"
}

machine_env() {
  echo "ProgramData=$(win "$program_data")"
  echo "ProgramFiles(x86)=$(win "$program_files_x86")"
  echo "LOCALAPPDATA=$(win "$local_app_data")"
}

logs_dir() { echo "$program_data/VelmoInstaller/logs"; }

# The newest run log's text, without its byte-order mark and CRs.
newest_log() {
  local newest
  newest=$(find "$(logs_dir)" -maxdepth 1 -name '*.log' 2>/dev/null | sort | tail -n 1)
  [ -n "$newest" ] || return 0
  sed '1s/^\xEF\xBB\xBF//' "$newest" | tr -d '\r'
}

# run PROGRAM STANDIN ARGS...: PROGRAM with ARGS on this machine, in the
# foreground; sets code (the whole exit code), out, err and log.
run() {
  local program=$1 behaviour=$2
  shift 2
  local env
  mapfile -t env < <(machine_env)
  rm -f "$work/code"
  timeout 600 "$wine_run" "$env_run" --exit-code-to "$work/code" "${env[@]}" \
    "VELMO_WEBVIEW2_STANDIN=$behaviour" -- "$program" "$@" \
    </dev/null >"$work/quiet.out" 2>"$work/quiet.err" || true
  code=$(tr -d '\r\n' <"$work/code" 2>/dev/null || echo none)
  out=$(tr -d '\r' <"$work/quiet.out")
  err=$(tr -d '\r' <"$work/quiet.err")
  log=$(newest_log)
}

# quiet DIR [STANDIN [ARGS...]]: the unattended install into DIR.
quiet() {
  local dir=$1 behaviour=${2:-}
  shift $(($# < 2 ? $# : 2))
  run "$assistant" "$behaviour" --quiet --install-dir "$(win "$dir")" "$@"
}

# Whether the lines of `log` hold each pattern (Python regular
# expressions), in this order; says which one is missing.
log_in_order() {
  python3 -c 'import re, sys
lines = sys.stdin.read().splitlines()
at = 0
for pattern in sys.argv[1:]:
    while at < len(lines) and not re.search(pattern, lines[at]):
        at += 1
    if at == len(lines):
        sys.exit("missing, or out of order: " + pattern)
    at += 1' "$@" <<<"$log"
}

visible_windows() { probe_xdotool search --onlyvisible --name '.' 2>/dev/null | sort || true; }

echo "== an invalid command line: 1639 and the usage, nothing installed"
fresh_machine
ide="$work/IDE"
quiet "$ide" "" --bogus
expect "unknown argument" 1639 "$code"
expect_match "invalid command line said on stderr" "命令行无效。*用法：*" "$(tr '\n' ' ' <<<"$err")"
expect_true "nothing installed" test ! -e "$ide"
expect_match "the run log says so" "*quiet ERROR 命令行无效。*run 退出码 1639*" "$(tr '\n' ' ' <<<"$log")"
run "$assistant" "" --quiet --install-dir
expect "--install-dir without its value" 1639 "$code"
run "$assistant" "" --quiet --log
expect "--log without its value" 1639 "$code"

echo "== --help prints the usage on the caller's stdout"
run "$assistant" "" --help
expect "--help exit code" 0 "$code"
expect_match "--help usage" "*velmo-assistant.exe --quiet*1618*%ProgramData%*VelmoInstaller*logs*" \
  "$(tr '\n' ' ' <<<"$out")"

echo "== a fresh machine: installed with no window, and a log of every step"
publish 1.0.0
before=$(visible_windows)
mapfile -t env < <(machine_env)
rm -f "$work/code"
"$wine_run" "$env_run" --exit-code-to "$work/code" "${env[@]}" VELMO_WEBVIEW2_STANDIN=delay=2 -- \
  "$assistant" --quiet --install-dir "$(win "$ide")" --log "$(win "$work/deploy.log")" \
  </dev/null >"$work/quiet.out" 2>"$work/quiet.err" &
app=$!
new_windows=""
while pid_alive "$app"; do
  now=$(comm -13 <(echo "$before") <(visible_windows))
  [ -z "$now" ] || new_windows+=" $now"
  sleep 0.2
done
wait "$app" || true
expect "no window appeared" "" "$new_windows"
code=$(tr -d '\r\n' <"$work/code")
out=$(tr -d '\r' <"$work/quiet.out")
log=$(newest_log)
expect "fresh install exit code" 0 "$code"
expect "fresh install says so on stdout" "安装完成。" "$out"
expect_same_file "installed program is release 1.0.0" "$(program_of 1.0.0)" "$ide/VelmoQen工作台.exe"
expect_true "the log's steps, in order" log_in_order \
  " run 安装与更新助手 1\.0\.0$" " run Windows 版本：" " run 管理员权限：" \
  " run 命令行：.*--quiet --install-dir .* --log " " run 策略服务：https://localhost" \
  " run 安装目录：" \
  " policy 请求 https://localhost/v1/bootstrap\?version=0\.0\.0&target=windows&arch=x86_64$" \
  " policy 接受策略：版本 1\.0\.0，" " worker EnvironmentChecked：" \
  " download 请求 https://localhost/v1/downloads/.*，从字节 0 起，HTTP 200$" \
  " download .*SHA-256 与策略相符：" " worker ComponentDownloaded 组件 5$" \
  " installer 运行 " " installer .*退出码 0$" " worker ComponentInstalled 组件 4$" \
  " install 已放入新主程序 " " worker InstallCompleted$" " quiet 安装完成。$" " run 退出码 0$"
expect_match "each line: time, thread, area" \
  "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z T[0-9]* run *" \
  "$(head -n 1 <<<"$log")"
expect_match "the log file is named by UTC time, pid and mode" \
  "[0-9]*-[0-9]*-[0-9][0-9][0-9]Z-[0-9]*-quiet.log" "$(ls "$(logs_dir)")"
expect "the log starts with a byte-order mark" "efbbbf" "$(head -c 3 "$(find "$(logs_dir)" -name '*.log' | sort | tail -n 1)" | xxd -p)"
expect "the --log copy starts with a byte-order mark" "efbbbf" "$(head -c 3 "$work/deploy.log" | xxd -p)"
expect "the --log copy ends like the run log" "$(tail -n 1 <<<"$log" | cut -d' ' -f3-)" \
  "$(tr -d '\r' <"$work/deploy.log" | tail -n 1 | cut -d' ' -f3-)"
expect_true "the --log copy has the header" grep -q "安装与更新助手 1.0.0" "$work/deploy.log"

echo "== --log to a file that exists: 1639, the file untouched"
echo "keep me" >"$work/existing.log"
quiet "$ide" "" --log "$(win "$work/existing.log")"
expect "existing --log file" 1639 "$code"
expect "existing file untouched" "keep me" "$(cat "$work/existing.log")"
expect_match "the refusal names the reason" "命令行无效。无法新建 --log 指定的日志文件*" "$err"
quiet "$ide" "" --log "deploy.log"
expect "relative --log path" 1639 "$code"

echo "== already current: 0, nothing downloaded"
mark=$(log_mark "$VELMO_NET_ACCESS_LOG")
quiet "$ide"
expect "already current exit code" 0 "$code"
expect "already current says so" "当前所需组件均已安装。" "$out"
expect "no download" 0 "$(log_since "$VELMO_NET_ACCESS_LOG" "$mark" | grep -c 'GET /v1/downloads/' || true)"

echo "== the policy server down: 1603 and the message"
touch "$VELMO_NET_WWW/policy.status-500"
quiet "$ide"
rm -f "$VELMO_NET_WWW/policy.status-500"
expect "policy server down" 1603 "$code"
expect_match "its message on stderr" "*HTTP 500*" "$err"
expect_match "the message in the log" "*policy ERROR *HTTP 500*" "$(tr '\n' ' ' <<<"$log")"

echo "== a download failing its digest: 1603, the digests in the log"
publish 1.1.0
python3 -c 'import json, sys
policy = json.load(open(sys.argv[1]))
policy["updateSha256"] = "0" * 64
json.dump(policy, open(sys.argv[1], "w"))' "$VELMO_NET_WWW/policy.json"
quiet "$ide"
expect "digest mismatch" 1603 "$code"
expect_match "digest message" "*校验失败*" "$err"
expect_match "both digests in the log" "*SHA-256 不符：应为 0000000000000000*，实为 [0-9A-F]*" \
  "$(tr '\n' ' ' <<<"$log")"
expect_same_file "the installed program is untouched" "$(program_of 1.0.0)" "$ide/VelmoQen工作台.exe"

echo "== an update while the workbench runs: 1602, never waited for or closed"
publish 1.1.0
"$wine_run" "$env_run" VELMO_WORKBENCH_STANDIN=seconds=120 -- "$ide/VelmoQen工作台.exe" --main \
  </dev/null >/dev/null 2>&1 &
workbench=$!
probe_window "VelmoQen工作台 1.0.0" 60 || fail "the running workbench shows no window"
started=$SECONDS
run "$scan_assistant" "" --quiet --install-dir "$(win "$ide")"
expect "workbench running" 1602 "$code"
expect "its message" "VelmoQen工作台正在运行，无人值守安装不会等待或关闭它；请在工作台退出后重新运行。" "$err"
expect_true "it did not wait" test $((SECONDS - started)) -lt 60
expect_true "the workbench still runs" probe_window "VelmoQen工作台 1.0.0" 1
expect_same_file "the running program is untouched" "$(program_of 1.0.0)" "$ide/VelmoQen工作台.exe"
kill_windows_programs_naming "VelmoQen工作台.exe --main"
wait "$workbench" 2>/dev/null || true

echo "== the runtime's installer asking for a restart: 3010"
fresh_machine
quiet "$work/IDE-restart" "exit=3010"
expect "restart required" 3010 "$code"
expect_match "the log says so" "*InstallCompleted，需要重启计算机*run 退出码 3010*" "$(tr '\n' ' ' <<<"$log")"

echo "== a window at work: a quiet run returns 1618 and changes nothing"
other="$work/Other"
mkdir -p "$other"
mapfile -t env < <(machine_env)
"$wine_run" "$env_run" "${env[@]}" -- "$assistant" --install-dir "$(win "$other")" \
  </dev/null >/dev/null 2>&1 &
app=$!
probe_window "$title" 60 || fail "the first assistant shows no window"
first=$probe_wid
quiet "$work/IDE-second"
expect "another assistant running" 1618 "$code"
expect "its message" "另一个安装与更新助手正在运行，本次未做任何更改。" "$err"
expect_true "nothing installed by the second" test ! -e "$work/IDE-second"

echo "== a second window: it ends, and the first comes back to the front"
# Another program's window is put over the first assistant's; the point is
# the first window's background, where the other window now lies.
readonly covered="12 200" background=1E1E1E
"$wine_run" "$env_run" VELMO_WORKBENCH_STANDIN=seconds=120 -- "$ide/VelmoQen工作台.exe" --main \
  </dev/null >/dev/null 2>&1 &
workbench=$!
probe_window "VelmoQen工作台 1.0.0" 60 || fail "the covering window does not appear"
probe_window "$title" 5 || true
sleep 1
expect_true "the first window is covered" test "$(probe_live_pixel $covered)" != "$background"
run "$assistant" "" --install-dir "$(win "$other")"
expect "the second window's exit code" 0 "$code"
expect_match "the second run's log says why" "*带到前面*" "$(tr '\n' ' ' <<<"$log")"
expect "only one assistant window" 1 \
  "$(probe_xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | wc -l)"
expect "the first window is on top again" "$background" "$(probe_live_pixel $covered)"
kill_windows_programs_naming "VelmoQen工作台.exe --main"
wait "$workbench" 2>/dev/null || true
probe_window "$title" 5 || true
probe_key Escape
await_exit 20
expect "the first window closes with 0" 0 "$app_exit"

echo "== while a quiet run works: a window just ends, a second quiet run returns 1618"
touch "$VELMO_NET_WWW/downloads.slow"
publish 1.2.0 20
mapfile -t env < <(machine_env)
"$wine_run" "$env_run" "${env[@]}" -- "$assistant" --quiet --install-dir "$(win "$ide")" \
  </dev/null >/dev/null 2>&1 &
app=$!
wait_while 300 test ! -e "$program_data/VelmoInstaller/assistant.lock" || true
sleep 2
run "$assistant" "" --install-dir "$(win "$ide")"
expect "a window during a quiet run" 0 "$code"
expect_match "its log says a quiet run works" "*正在无人值守运行*" "$(tr '\n' ' ' <<<"$log")"
quiet "$work/IDE-third"
expect "a second quiet run" 1618 "$code"
expect_true "nothing installed by the second quiet run" test ! -e "$work/IDE-third"
rm -f "$VELMO_NET_WWW/downloads.slow"
await_exit 120
expect "the quiet run finishes its update" 0 "$app_exit"
expect_same_file "updated to release 1.2.0" "$(program_of 1.2.0)" "$ide/VelmoQen工作台.exe"

test_finish
