#!/usr/bin/env bash
# The user's proxy settings as the route of last resort, under Wine with a
# real forward proxy (tinyproxy on loopback). The system default route is
# a dead port (Wine's default WinHTTP proxy follows http_proxy); the user's
# settings, written into the prefix's HKCU as Windows stores them, name
# tinyproxy directly or through a configuration script that the bench's
# nginx serves. The policy fetch and a download must then succeed, through
# tinyproxy's CONNECT.
#
#   proxy_e2e_test.sh BUILD_DIR
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=net_test_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/net_test_lib.sh"
net_test_init "$@"
require_diag_command policy
require_diag_command download
fresh_program_data

readonly settings_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections'
reg() { "$wine_run" "$env_run" -- reg.exe "$@"; }

free_port() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

# The prefix is shared with the other tests: put back what was there.
saved_settings=$(reg query "$settings_key" /v DefaultConnectionSettings 2>/dev/null |
  tr -d '\r' | sed -nE 's/^ +DefaultConnectionSettings +REG_BINARY +([0-9A-Fa-f]*)$/\1/p' || true)
# shellcheck disable=SC2317 # called at exit
restore_settings() {
  if [ -n "$saved_settings" ]; then
    reg add "$settings_key" /v DefaultConnectionSettings /t REG_BINARY /d "$saved_settings" /f >/dev/null
  else
    reg delete "$settings_key" /v DefaultConnectionSettings /f >/dev/null 2>&1 || true
  fi
}
at_exit restore_settings

# DefaultConnectionSettings as hex: 0x46, a counter, the flags (2 named
# proxy, 4 configuration script), then the proxy, the bypass list and the
# script URL, each as a 32-bit little-endian length and its bytes.
connection_settings() {
  python3 -c 'import struct, sys
flags, proxy, bypass, script = int(sys.argv[1]), *(a.encode() for a in sys.argv[2:5])
data = struct.pack("<III", 0x46, 1, flags)
for text in (proxy, bypass, script):
    data += struct.pack("<I", len(text)) + text
data += bytes(32)
print(data.hex().upper())' "$@"
}

set_user_settings() {
  reg add "$settings_key" /v DefaultConnectionSettings /t REG_BINARY \
    /d "$(connection_settings "$@")" /f >/dev/null
}

# tinyproxy on a port of its own, logging each request line.
proxy_port=$(free_port)
proxy_log="$work/tinyproxy.log"
cat >"$work/tinyproxy.conf" <<CONF
Port $proxy_port
Listen 127.0.0.1
Timeout 60
LogFile "$proxy_log"
LogLevel Info
MaxClients 20
Allow 127.0.0.1
ConnectPort 443
CONF
tinyproxy -d -c "$work/tinyproxy.conf" >"$work/tinyproxy.out" 2>&1 &
proxy_pid=$!
# shellcheck disable=SC2317 # called at exit
stop_proxy() {
  kill "$proxy_pid" 2>/dev/null || true
  wait "$proxy_pid" 2>/dev/null || true
}
at_exit stop_proxy
wait_while 100 bash -c "! (exec 3<>/dev/tcp/127.0.0.1/$proxy_port) 2>/dev/null" || {
  echo "FAIL: tinyproxy did not start:" >&2
  cat "$work/tinyproxy.out" >&2
  exit 1
}

# The system default route: a proxy port nobody listens on.
dead_port=$(free_port)
export http_proxy="http://127.0.0.1:$dead_port"

# A release for the policy to name, and a file to download.
installer_version=1.4.0
encoded_name='VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v'
installer_dir="$VELMO_NET_WWW/v1/downloads"
installer="$installer_dir/VelmoQen工作台-Setup-v$installer_version.exe"
mkdir -p "$installer_dir"
installer_size=$((50000 + RANDOM))
head -c "$installer_size" /dev/urandom >"$installer"
installer_sha=$(upper_sha256 "$installer")
installer_url="https://localhost/v1/downloads/$encoded_name$installer_version.exe"
printf '{"currentVersion":"0.0.0","minSupportedVersion":"1.0.0","latestVersion":"%s","downloadUrl":"%s","updateSha256":"%s","installerBytes":%s,"target":"windows","arch":"x86_64"}' \
  "$installer_version" "$installer_url" "$installer_sha" "$installer_size" >"$VELMO_NET_WWW/policy.json"
printf 'function FindProxyForURL(url, host) { return "PROXY 127.0.0.1:%s"; }\n' "$proxy_port" \
  >"$VELMO_NET_WWW/proxy.pac"
# shellcheck disable=SC2317 # called at exit
remove_bench_files() {
  rm -f "$VELMO_NET_WWW/policy.json" "$VELMO_NET_WWW/proxy.pac" "$installer"
}
at_exit remove_bench_files
readonly pac_url="http://127.0.0.1:$VELMO_NET_HTTP_PORT/proxy.pac"

proxy_mark() { log_mark "$proxy_log"; }
connects_since() { log_since "$proxy_log" "$1" | grep -c 'CONNECT localhost:443' || true; }

check_policy() {
  local name=$1 mark
  mark=$(proxy_mark)
  run_diag policy --endpoint https://localhost
  expect "$name: policy exit code" 0 "$code"
  expect_match "$name: policy names the release" "*\"latestVersion\":\"$installer_version\"*" "$out"
  expect "$name: policy went through tinyproxy" yes \
    "$([ "$(connects_since "$mark")" -ge 1 ] && echo yes || echo no)"
}

check_download() {
  local name=$1 mark
  fresh_program_data
  mark=$(proxy_mark)
  run_diag download --url "$installer_url" --sha256 "$installer_sha" --bytes "$installer_size" \
    --name "proxied.exe"
  expect "$name: download exit code" 0 "$code"
  expect_same_file "$name: downloaded file" "$installer" "$downloads/proxied.exe"
  expect "$name: download went through tinyproxy" yes \
    "$([ "$(connects_since "$mark")" -ge 1 ] && echo yes || echo no)"
}

# Without user settings the dead default fails as it always has.
reg delete "$settings_key" /v DefaultConnectionSettings /f >/dev/null 2>&1 || true
set_user_settings 1 "" "" ""
run_diag policy --endpoint https://localhost
expect "direct settings only: policy fails" 1 "$code"
expect "direct settings only: the default route's message" \
  "连接正式更新服务失败：发送更新策略请求失败，错误码 12029。" "$err"

# The named proxy of the user's settings.
set_user_settings 3 "127.0.0.1:$proxy_port" "" ""
check_policy "named proxy"
check_download "named proxy"

# A bypass list naming the host sends it directly: no proxy, and the
# direct connection to the bench works too.
set_user_settings 3 "127.0.0.1:$proxy_port" "localhost" ""
mark=$(proxy_mark)
run_diag policy --endpoint https://localhost
expect "bypassed host: policy exit code" 0 "$code"
expect "bypassed host: nothing through tinyproxy" 0 "$(connects_since "$mark")"

# The configuration script, served over HTTP by the bench's nginx.
set_user_settings 5 "" "" "$pac_url"
mark=$(log_mark "$VELMO_NET_ACCESS_LOG")
check_policy "configuration script"
expect "configuration script: fetched from nginx" yes \
  "$(log_since "$VELMO_NET_ACCESS_LOG" "$mark" | grep -q 'GET /proxy.pac' && echo yes || echo no)"
check_download "configuration script"

# A script server that never answers costs seconds, not minutes; the named
# proxy after it still works.
silent_port=$(free_port)
python3 -c 'import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(8)
conns = []
while True:
    conns.append(s.accept()[0])' "$silent_port" &
silent_pid=$!
# shellcheck disable=SC2317 # called at exit
stop_silent() { kill "$silent_pid" 2>/dev/null || true; }
at_exit stop_silent
set_user_settings 7 "127.0.0.1:$proxy_port" "" "http://127.0.0.1:$silent_port/never.pac"
started=$SECONDS
check_policy "silent script server, then the named proxy"
expect "silent script server: done within 60 s" yes \
  "$([ $((SECONDS - started)) -le 60 ] && echo yes || echo "no, $((SECONDS - started)) s")"

# A proxy that wants a user name and password (Basic only) is named to the
# user; the assistant sends it no password. Over plain HTTP: Wine's WinHTTP
# turns a 407 to a CONNECT into a secure channel error (12157) instead of
# the status, which Windows reports.
auth_port=$(free_port)
auth_log="$work/tinyproxy-auth.log"
sed -e "s/^Port .*/Port $auth_port/" -e "s|^LogFile .*|LogFile \"$auth_log\"|" \
  "$work/tinyproxy.conf" >"$work/tinyproxy-auth.conf"
echo 'BasicAuth velmo-test not-a-real-password' >>"$work/tinyproxy-auth.conf"
tinyproxy -d -c "$work/tinyproxy-auth.conf" >"$work/tinyproxy-auth.out" 2>&1 &
auth_pid=$!
# shellcheck disable=SC2317 # called at exit
stop_auth_proxy() {
  kill "$auth_pid" 2>/dev/null || true
  wait "$auth_pid" 2>/dev/null || true
}
at_exit stop_auth_proxy
wait_while 100 bash -c "! (exec 3<>/dev/tcp/127.0.0.1/$auth_port) 2>/dev/null" || {
  echo "FAIL: the second tinyproxy did not start" >&2
  exit 1
}
# The user's settings name a relay in front of it that keeps every byte
# the assistant sent, which tinyproxy does not log.
relay_port=$(free_port)
relay_record="$work/sent-to-password-proxy.bin"
: >"$relay_record"
python3 "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/recording_relay.py" \
  "$relay_port" "$auth_port" "$relay_record" &
relay_pid=$!
# shellcheck disable=SC2317 # called at exit
stop_relay() { kill "$relay_pid" 2>/dev/null || true; }
at_exit stop_relay
wait_while 100 bash -c "! (exec 3<>/dev/tcp/127.0.0.1/$relay_port) 2>/dev/null" || {
  echo "FAIL: the recording relay did not start" >&2
  exit 1
}
set_user_settings 3 "127.0.0.1:$relay_port" "" ""
run_diag policy --endpoint "$VELMO_NET_HTTP_ORIGIN"
expect "password proxy: policy fails" 1 "$code"
expect "password proxy: our message names the proxy" \
  "连接正式更新服务失败：代理服务器 127.0.0.1 需要用户名和密码，安装助手不会发送密码。请联系网络管理员。" "$err"
expect "password proxy: it was asked" yes \
  "$(grep -q 'Request .*GET [^ ]*/v1/bootstrap' "$auth_log" && echo yes || echo no)"
expect "password proxy: the relay saw the request" yes \
  "$(grep -aq 'GET [^ ]*/v1/bootstrap' "$relay_record" && echo yes || echo no)"
expect "password proxy: asked once" 1 "$(grep -ac '^GET ' "$relay_record" || true)"
expect "password proxy: no credentials were sent" 0 \
  "$(grep -aci 'authorization:' "$relay_record" || true)"

test_finish
