#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest (offscreen).
# VESK_TEST_TARGETS="a b ...": builds only these targets and runs only the tests among them.
# VESK_BUILD_ALL=1: builds every target even so (every source must compile), and still runs
# only those tests.
# VESK_JOBS=N: build and test jobs at once (default: one a core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# VESK_SANITIZE=1: the AddressSanitizer and UndefinedBehaviorSanitizer build, with clang,
# in build-asan.
cmake_args=()
if [[ "${VESK_SANITIZE:-0}" == 1 ]]; then
  build_dir="${VESK_BUILD_DIR:-$root/build-asan}"
  # clang warns where GCC does not; warnings are errors in the GCC build only.
  cmake_args=(-DVESK_SANITIZE=ON -DVESK_WERROR=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
else
  build_dir="${VESK_BUILD_DIR:-$root/build}"
fi
export VESK_BUILD_DIR="$build_dir"
# Paths under the checkout are hashed relative to it, so clones elsewhere reuse the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Debug builds would hash the build folder too; without this a clone elsewhere reuses nothing.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "${cmake_args[@]}" >/dev/null
targets=()
ctest_filter=()
if [[ -n "${VESK_TEST_TARGETS:-}" ]]; then
  read -r -a targets <<<"$VESK_TEST_TARGETS"
  ctest_filter=(-R "^($(IFS='|'; echo "${targets[*]}"))\$")
  if [[ "${VESK_BUILD_ALL:-0}" == 1 ]]; then
    targets=()
  else
    targets=(--target "${targets[@]}")
  fi
fi
build_start=$(date +%s)
jobs="${VESK_JOBS:-$(nproc)}"
cmake --build "$build_dir" --parallel "$jobs" "${targets[@]}"
build_seconds=$(($(date +%s) - build_start))
echo "test: build took ${build_seconds} s"

export QT_QPA_PLATFORM=offscreen
# The tests that load the real TDLib (label real_tdlib) run in a private network namespace
# with loopback only, through tests/support/private_network.sh; where none can be made,
# they are skipped rather than run with the network.
if [[ $(id -u) -eq 0 ]]; then isolate=(unshare --net); else isolate=(unshare --net --map-root-user); fi
if ! "${isolate[@]}" ip link set lo up >/dev/null 2>&1; then
  echo "test: no private network namespace can be made here; the real-TDLib tests will be skipped" >&2
fi
cd "$build_dir"
test_start=$(date +%s)
status=0
ctest --output-on-failure --parallel "$jobs" "${ctest_filter[@]}" "$@" || status=$?
echo "test: build took ${build_seconds} s, tests took $(($(date +%s) - test_start)) s"
exit $status
