#!/usr/bin/env bash
# A build with policy keys under Wine, against releases on the network
# bench. velmo_keyed_assistant and velmo_keyed_diag are the assistant and
# velmo-diag built with the test keys of policy-keys/ (test-current, then
# test-next); the Windows velmo-pack signs the policies, as the vendor does.
# - an unsigned policy: the keyed build refuses it, the unkeyed one takes
#   it as before;
# - a signed policy: velmo-diag names its key, serial and expiry, and the
#   unattended install installs it;
# - the same policy naming another installer (its digest and size) with the
#   old signature: the window ends on Failed and nothing is downloaded or
#   installed; the unattended install ends with 1603;
# - launch mode leaves a pending package alone while the policy offering it
#   is refused, and applies it once a signed policy offers it;
# - a replayed older policy, a key nobody pinned, another key under a pinned
#   id and, once the next key was accepted, the current key: each refused
#   with its own message.
#
#   policy_signature_e2e_test.sh BUILD_DIR
# Points are "X Y" words, split on purpose into two arguments:
# shellcheck disable=SC2086
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=net_test_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/net_test_lib.sh"
window_test_init "$@"
# shellcheck source-path=SCRIPTDIR source=window_screens.sh
source "$net_lib_dir/window_screens.sh"

readonly keyed_assistant="$helpers/velmo_keyed_assistant.exe"
readonly keyed_diag="$helpers/velmo_keyed_diag.exe"
readonly pack="$net_build/tools/velmo-pack.exe"
readonly keys="$source_dir/tests/network/policy-keys"
shots=${VELMO_WINDOW_SHOTS:-$work/shots}
mkdir -p "$shots"

readonly unsigned_message="正式更新策略没有签名，已停止当前操作。"
readonly unknown_key_message="正式更新策略由未知的密钥签名，已停止当前操作。"
readonly retired_key_message="正式更新策略由已停用的旧密钥签名，已停止当前操作。"
readonly bad_signature_message="正式更新策略的签名无效，已停止当前操作。"
readonly replayed_message="正式更新策略早于这台电脑已接受过的策略，已停止当前操作。"

kill_test_processes() { kill_windows_programs_naming "$(win "$work")"; }

cleanup() {
  kill_test_processes
  forget_webview2_runtime "$wine_run" "$env_run"
  rm -f "$shortcut" "$VELMO_NET_WWW/policy.json" "$probe_shot_tmp"
  remove_work_dir
}
at_exit cleanup

publish() { "$source_dir/scripts/publish-release.sh" "$net_build" "$1" >/dev/null; }
setup_of() { echo "$VELMO_NET_WWW/v1/downloads/VelmoQen工作台-Setup-v$1.exe"; }
program_of() { echo "$VELMO_NET_DIR/releases/VelmoQen工作台-v$1.exe"; }

# sign VERSION KEY_NAME KEY_ID [ARGS...]: the bench serves the policy of the
# published VERSION signed by policy-keys/test-KEY_NAME.pem under KEY_ID.
sign() {
  local version=$1 key=$2 id=$3
  shift 3
  "$wine_run" "$pack" policy --installer "$(win "$(setup_of "$version")")" --version "$version" \
    --base-url https://localhost --sign "$(win "$keys/test-$key.pem")" --key-id "$id" \
    --valid-days 30 "$@" -o "$(win "$work/policy.json")" --force >/dev/null
  cp "$work/policy.json" "$VELMO_NET_WWW/policy.json"
}

# A key of the served policy, as text.
served() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' \
  "$VELMO_NET_WWW/policy.json" "$1"; }

keyed_policy() {
  local diag=$keyed_diag
  run_diag policy --endpoint https://localhost
}

machine_env() {
  echo "ProgramData=$(win "$program_data")"
  echo "ProgramFiles(x86)=$(win "$program_files_x86")"
  echo "LOCALAPPDATA=$(win "$local_app_data")"
}

# quiet DIR: the keyed unattended install into DIR; sets code and err.
quiet() {
  local env
  mapfile -t env < <(machine_env)
  rm -f "$work/code"
  timeout 600 "$wine_run" "$env_run" --exit-code-to "$work/code" "${env[@]}" \
    VELMO_WEBVIEW2_STANDIN=delay=1 -- "$keyed_assistant" --quiet --install-dir "$(win "$1")" \
    </dev/null >"$work/quiet.out" 2>"$work/quiet.err" || true
  code=$(tr -d '\r\n' <"$work/code" 2>/dev/null || echo none)
  err=$(tr -d '\r' <"$work/quiet.err")
}

fresh_program_data
program_files_x86=$(mktemp -d "$work/pfx86.XXXXXX")
local_app_data=$(mktemp -d "$work/localappdata.XXXXXX")
forget_webview2_runtime "$wine_run" "$env_run"
rm -f "$shortcut"
ide="$work/IDE"
record="$program_data/VelmoInstaller/policy-trust.json"

echo "== an unsigned policy"
publish 1.0.0
keyed_policy
expect "the keyed build refuses it" 1 "$code"
expect "with its message" "$unsigned_message" "$err"
run_diag policy --endpoint https://localhost
expect "the unkeyed build takes it as before" 0 "$code"
expect_true "and keeps no record of it" test ! -e "$record"

echo "== a signed policy"
sign 1.0.0 current test-current
serial=$(served serial)
expires=$(served expires)
keyed_policy
expect "the keyed build accepts it" 0 "$code"
expect_match "velmo-diag names the key, serial and expiry" \
  "*\"keyId\":\"test-current\",\"serial\":$serial,\"expires\":$expires}" "$out"
expect "the computer's record holds its serial" \
  "{\"highestSerial\":$serial,\"retiredKeyIds\":[]}" "$(cat "$record" 2>/dev/null)"
quiet "$ide"
expect "the unattended install of the signed release" 0 "$code"
expect_same_file "installed program is release 1.0.0" "$(program_of 1.0.0)" "$ide/VelmoQen工作台.exe"
expect_same_file "the installation's launcher is the keyed assistant" "$keyed_assistant" \
  "$ide/运行组件/VelmoQen工作台启动器.exe"

echo "== the signed policy of 1.1.0, then naming another installer"
publish 1.1.0
sign 1.1.0 current test-current
cp "$(setup_of 1.1.0)" "$work/genuine-setup.exe"
# Someone who controls the server serves an installer of their own under the
# same name and changes the digest and size to match; the signature stays.
evil="$(setup_of 1.1.0)"
cp "$(setup_of 1.0.0)" "$evil"
python3 - "$VELMO_NET_WWW/policy.json" "$evil" <<'PY'
import hashlib, json, os, sys
path, installer = sys.argv[1], sys.argv[2]
policy = json.load(open(path))
policy["updateSha256"] = hashlib.sha256(open(installer, "rb").read()).hexdigest().upper()
policy["installerBytes"] = os.path.getsize(installer)
json.dump(policy, open(path, "w"), separators=(",", ":"))
PY
other="$work/Other IDE"
downloads_before=$(find "$program_data/VelmoInstaller/downloads" -type f 2>/dev/null | sort)
"$wine_run" "$env_run" "ProgramData=$(win "$program_data")" \
  "ProgramFiles(x86)=$(win "$program_files_x86")" "LOCALAPPDATA=$(win "$local_app_data")" \
  -- "$keyed_assistant" --install-dir "$(win "$other")" </dev/null >"$work/app.out" 2>&1 &
app=$!
if probe_window "$title" 60; then
  wait_screen Failed 60 signature-failed || true
  probe_click $close_centre
else
  fail "no window titled $title"
fi
await_exit 20
expect "exit code after × on Failed" 0 "$app_exit"
window_log=$(find "$program_data/VelmoInstaller/logs" -name '*-window.log' | sort | tail -n 1)
expect_true "the window's run log ends with the refusal" \
  grep -q "$bad_signature_message" "$window_log"
expect_true "nothing installed in the new folder" test ! -e "$other/VelmoQen工作台.exe"
expect "nothing downloaded" "$downloads_before" \
  "$(find "$program_data/VelmoInstaller/downloads" -type f 2>/dev/null | sort)"
quiet "$ide"
expect "the unattended install refuses it" 1603 "$code"
expect_match "and says why" "*$bad_signature_message*" "$err"
expect_same_file "the installed program is still release 1.0.0" "$(program_of 1.0.0)" \
  "$ide/VelmoQen工作台.exe"
cp "$work/genuine-setup.exe" "$evil"

echo "== launch mode and a pending package"
launcher="$ide/运行组件/VelmoQen工作台启动器.exe"
downloads_dir="$program_data/VelmoInstaller/downloads"
mkdir -p "$downloads_dir"
package="$downloads_dir/VelmoQenWorkbench-Update-v1.1.0.package"
cp "$(setup_of 1.1.0)" "$package"

workbench_shows() {
  local found
  found=$(probe_xdotool search --onlyvisible --name "^VelmoQen工作台 $1\$" 2>/dev/null | head -n 1) || true
  [ -n "$found" ]
}
workbench_hidden() { ! workbench_shows "$1"; }

# launch_and_see VERSION: the launcher as the desktop shortcut starts it, and
# the workbench of VERSION on screen within 90 s.
launch_and_see() {
  probe_xdotool mousemove 0 0
  "$wine_run" "$env_run" "ProgramData=$(win "$program_data")" \
    VELMO_WORKBENCH_STANDIN=seconds=60 -- "$launcher" --launch-main </dev/null \
    >"$work/launch.out" 2>&1 &
  app=$!
  wait_while 900 workbench_hidden "$1" || true
  workbench_shows "$1"
}

sign 1.1.0 stranger test-stranger
expect_true "a refused policy: the installed 1.0.0 starts" launch_and_see 1.0.0
await_exit 30
expect "launcher exit code" 0 "$app_exit"
expect_true "the package is left alone" test -f "$package"
expect_same_file "installed program is still release 1.0.0" "$(program_of 1.0.0)" \
  "$ide/VelmoQen工作台.exe"
kill_windows_programs_naming "VelmoQen工作台.exe --main"

sign 1.1.0 current test-current
expect_true "a signed policy: the package is applied and 1.1.0 starts" launch_and_see 1.1.0
await_exit 30
expect_same_file "installed program is release 1.1.0" "$(program_of 1.1.0)" "$ide/VelmoQen工作台.exe"
expect_true "the package is gone" test ! -e "$package"
kill_windows_programs_naming "VelmoQen工作台.exe --main"
accepted=$(served serial)

echo "== refusals"
sign 1.0.0 current test-current --serial $((accepted - 10))
keyed_policy
expect "a replayed older policy" "1 $replayed_message" "$code $err"
sign 1.1.0 stranger test-stranger
keyed_policy
expect "a key nobody pinned" "1 $unknown_key_message" "$code $err"
sign 1.1.0 stranger test-current
keyed_policy
expect "another key under a pinned id" "1 $bad_signature_message" "$code $err"

echo "== rotation: once the next key was accepted, the current one is retired"
sign 1.1.0 next test-next
keyed_policy
expect "the next key's policy is accepted" 0 "$code"
expect_match "named by velmo-diag" '*"keyId":"test-next"*' "$out"
expect "the record retires the current key" \
  "{\"highestSerial\":$(served serial),\"retiredKeyIds\":[\"test-current\"]}" "$(cat "$record")"
sign 1.1.0 current test-current
keyed_policy
expect "a fresh policy of the retired key" "1 $retired_key_message" "$code $err"
run_diag policy --endpoint https://localhost
expect "the unkeyed build still takes it" 0 "$code"

test_finish
