#!/usr/bin/env bash
# The shell tests' common part on scratch tests: a test passes only when it
# reaches test_finish with at least one check run and none failed. One cut
# short (an error under set -e, an exit of its own), one whose checks were
# all skipped, or one that replaced the EXIT trap fails; clean-ups run
# however the test ends. No test sets an EXIT trap of its own.
#
#   test_lib_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$(realpath "$1")
lib="$source_dir/tests/lib/test_lib.sh"
# shellcheck source=tests/lib/test_lib.sh
source "$lib"
make_work_dir

# name | body of the scratch test (after set -euo pipefail and the library)
#      | expected exit status | pattern its output must match
# shellcheck disable=SC2016 # the bodies are expanded by the scratch tests
cases=(
  'checks pass|pass one; expect two 2 2; test_finish|0|*2 check(s), 0 failed'
  'a check fails|pass one; expect two 2 3; test_finish|1|*FAIL: two: expected*2 check(s), 1 failed'
  'no check ran|test_finish|1|*FAIL: no check ran'
  'an error under set -e before the checks|false; pass one; test_finish|1|FAIL: the test ended before test_finish (exit status 1, 0 check(s) run)?  after this failed at line 3: false'
  'a failing function is named|quiet() { return 4; }; quiet; test_finish|4|FAIL: the test ended before test_finish (exit status 4, 0 check(s) run)?  after this failed at line 3: return 4'
  'a command failing in a function is named|f() { true; false; echo not reached; }; f; test_finish|1|FAIL: the test ended before test_finish (exit status 1, 0 check(s) run)?  after this failed at line 3: false'
  'an exit 0 before the checks|pass one; exit 0; fail two; test_finish|1|ok: one?FAIL: the test ended before test_finish (exit status 0, 1 check(s) run)'
  'its own exit status is kept|pass one; exit 3|3|*FAIL: the test ended before test_finish (exit status 3, *'
  'a failing command substitution|x=$(false); pass one; test_finish|1|FAIL: the test ended before test_finish (exit status 1, 0 check(s) run)?  after this failed at line 3: x=$(false)'
  'test_finish ends the test|pass one; test_finish; fail after|0|ok: one?1 check(s), 0 failed'
  'clean-ups run last first|at_exit echo first; at_exit echo second; pass one; test_finish|0|*second?first'
  'clean-ups run after an error|at_exit echo cleaned; false; test_finish|1|cleaned?FAIL: the test ended before test_finish*'
  'a failing clean-up fails|at_exit "false; echo not reached"; pass one; test_finish|1|*0 failed?FAIL: the clean-up *false; echo not reached* failed'
  'a replaced EXIT trap|trap "echo own" EXIT; pass one; test_finish|1|*FAIL: the test replaced the EXIT trap of test_lib.sh*'
)

for row in "${cases[@]}"; do
  IFS='|' read -r name body want_code want_output <<<"$row"
  script="$work/case.sh"
  printf 'set -euo pipefail\nsource %q\n%s\n' "$lib" "$body" >"$script"
  exit_code_of bash "$script" >"$work/out" 2>&1
  expect "$name: exit status" "$want_code" "$code"
  expect_match "$name: output" "$want_output" "$(cat "$work/out")"
done

# An EXIT trap of a test's own would replace the one that catches a test cut
# short; clean-ups go through at_exit.
cd "$source_dir"
own_traps=$(git ls-files -z '*.sh' | xargs -0 grep -l 'test_lib\.sh' |
  xargs grep -nE '^[[:space:]]*trap .*EXIT' | grep -v '^tests/lib/test_lib.sh:' || true)
expect "no test sets an EXIT trap of its own" "" "$own_traps"

test_finish
