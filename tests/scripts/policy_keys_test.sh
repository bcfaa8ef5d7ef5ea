#!/usr/bin/env bash
# The configure-time check of the policy keys a build trusts: up to two
# ID=BASE64 entries of uncompressed P-256 points; a release build without
# keys is refused unless a test build opts out, and keys win over the
# opt-out. The generated source holds the keys as given.
#
#   policy_keys_test.sh SOURCE_DIR
set -euo pipefail
# shellcheck source=tests/lib/test_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../lib/test_lib.sh"

source_dir="$1"
script="$source_dir/cmake/PolicyKeys.cmake"
make_work_dir

read -r test_keys <"$source_dir/tests/network/policy-keys/keys.txt"
current="${test_keys%%;*}"
next="${test_keys#*;}"
point="${current#*=}"
other_point="${next#*=}"

# check KEYS BUILD_TYPE [ALLOW_UNSIGNED]: prints the script's exit status;
# its messages land in $work/log.
check() {
  local status=0
  cmake -DKEYS="$1" -DBUILD_TYPE="$2" -DALLOW_UNSIGNED="${3:-OFF}" -P "$script" \
    >"$work/log" 2>&1 || status=$?
  echo "$status"
}

said() { tr -s ' \n' '  ' <"$work/log"; echo; }

while IFS='|' read -r name keys type allow want; do
  expect "$name ($type, opt-out $allow)" "$want" "$(check "$keys" "$type" "$allow")"
done <<CASES
one key|$current|Release|OFF|0
current and next|$current;$next|Release|OFF|0
keys win over the opt-out|$current|Release|ON|0
no keys in a release build||Release|OFF|1
no keys, RelWithDebInfo||RelWithDebInfo|OFF|1
no keys, lower-case release||release|OFF|1
no keys with the opt-out||Release|ON|0
no keys in a debug build||Debug|OFF|0
three keys|$current;$next;k3=$point|Release|OFF|1
an id twice|$current;test-current=$other_point|Release|OFF|1
a key twice|$current;other=$point|Release|OFF|1
a long id|abcdefghijklmnopq=$point|Release|OFF|1
an id with an underscore|key_1=$point|Release|OFF|1
an empty id|=$point|Release|OFF|1
no equals sign|$point|Release|OFF|1
a short key|k=${point:0:84}=|Release|OFF|1
a compressed point|k=AhD6mwZ6cHyJfYH6cBX9n7D79OCjTYwRxYUbrUmGJfgf|Release|OFF|1
no padding|k=${point%=}|Release|OFF|1
non-zero bits before the padding|k=${point:0:86}B=|Release|OFF|1
a trailing semicolon|$current;|Release|OFF|1
CASES

check "" Release >/dev/null
expect "the refusal says how to give keys or opt out" 1 \
  "$(said | grep -c "needs VELMO_POLICY_KEYS .*VELMO_ALLOW_UNSIGNED_POLICY=ON")"
check "" Release ON >/dev/null
expect "an unsigned test build is marked as such" 1 "$(said | grep -c "unsigned .*a build for tests")"
check "$current;$next" Release >/dev/null
expect "a keyed build names its keys" 1 "$(said | grep -c "signed by test-current;test-next")"

# The generated source carries exactly the configured text.
cat >"$work/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(keys_probe NONE)
include("$script")
add_custom_target(probe)
velmo_pin_policy_keys(probe "\${KEYS}")
CMAKE
cmake -S "$work" -B "$work/build" -DKEYS="$current;$next" >"$work/log" 2>&1
generated="$work/build/policy_keys/probe_policy_keys.cc"
expect "the generated source returns the keys as configured" 1 \
  "$(grep -cF "return \"$current;$next\";" "$generated")"
test_finish
