#!/usr/bin/env bash
# Builds the test presets and runs every test: the portable code natively
# under AddressSanitizer/UndefinedBehaviorSanitizer with the repository's
# script checks, the Windows program and its tests under Wine (where the
# same unit tests run again, optimised), then each fuzz target of the engine
# for a bounded time (scripts/fuzz.sh). The plain `host` preset is for
# development; its suite is a subset of these.
#
#   scripts/test.sh
#
# Made for a machine of two cores: each preset builds only what its tests
# run (velmo_test_programs), and the fuzz targets are built from the start
# at the lowest priority, on the time the other steps leave (configuring,
# linking, the Windows tests waiting on Wine), so they take none from them.
# Every step prints how long it took.
set -euo pipefail

root=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/..
cd "$root"

bash scripts/install-deps.sh

# step NAME COMMAND...: COMMAND, then how long it took.
step() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

# build PRESET [TARGET]: configures and builds the preset (all of it
# without a target).
build() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" ${1:+--target "$1"}
}

mkdir -p build/test-logs
fuzz_log=build/test-logs/fuzz-build.log
SECONDS=0
# A process group of its own, so that a failing step ends all of it.
setsid nice -n 19 bash -c "$(declare -f build); build fuzz velmo_fuzz_targets" >"$fuzz_log" 2>&1 &
fuzz_build=$!
# shellcheck disable=SC2317 # called by trap
stop_fuzz_build() { kill -- "-$fuzz_build" 2>/dev/null || true; }
trap stop_fuzz_build EXIT

step "build host-asan" build host-asan velmo_test_programs
step "build windows" build windows velmo_test_programs
step "ctest host-asan" ctest --preset host-asan
step "ctest windows" ctest --preset windows

echo "== build fuzz (in the background since the start)"
fuzz_status=0
wait "$fuzz_build" || fuzz_status=$?
tail -n 5 "$fuzz_log"
if [ "$fuzz_status" -ne 0 ]; then
  cat "$fuzz_log"
  exit "$fuzz_status"
fi
echo "== build fuzz: done after $SECONDS s"
# Fuzzing comes last, at full priority: each target gets its seconds of a
# whole core. It builds nothing more.
step "fuzz" bash scripts/fuzz.sh
