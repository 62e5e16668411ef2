#!/usr/bin/env bash
# Builds and starts the real Vesk against the scripted TDLib serving a scripted account,
# already signed in, so that the signed-in screens can be looked at. A tool for developers
# and tests: no traffic leaves the machine and the user's own profile is not touched.
#
#   scripts/run-scripted.sh                 the standard world, in a window
#   VESK_FAKE_WORLD=generated:2000 scripts/run-scripted.sh
#   VESK_FAKE_WORLD=/path/world.json scripts/run-scripted.sh
#   scripts/run-scripted.sh --check         starts offscreen, waits for the signed-in state
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VESK_BUILD_DIR:-$root/build}"
export VESK_BUILD_DIR="$build_dir"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build_dir" --parallel "${VESK_BUILD_JOBS:-$(nproc)}" --target Vesk vesk_fake_tdjson

# A profile of its own: preferences, account data and the single-instance key live here.
profile="$build_dir/run-scripted"
rm -rf "$profile"
mkdir -p "$profile/config/Vesk/Vesk" "$profile/data" "$profile/cache"
# The first-launch terms are accepted and API credentials are set, so that start-up goes
# straight to the stand-in's signed-in account.
cat > "$profile/config/Vesk/Vesk/preferences.ini" <<'INI'
[General]
vesk.terms.accepted.v2=bool:true
vesk.api_credentials.enabled=bool:true
vesk.api_credentials.api_id=string:1
vesk.api_credentials.api_hash=string:scripted
INI

export XDG_CONFIG_HOME="$profile/config"
export XDG_DATA_HOME="$profile/data"
export XDG_CACHE_HOME="$profile/cache"
export VESK_TDJSON="$build_dir/lib/libvesk_fake_tdjson.so"
export VESK_FAKE_WORLD="${VESK_FAKE_WORLD:-standard}"
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-vesk.auth.debug=true}"

if [[ $check -eq 0 ]]; then
  exec "$build_dir/bin/Vesk" "$@"
fi

# --check: offscreen, until the sign-in step reports the ready state.
export QT_QPA_PLATFORM=offscreen
log="$profile/vesk.log"
"$build_dir/bin/Vesk" "$@" >"$log" 2>&1 &
pid=$!
ready=0
for _ in $(seq 1 300); do
  if grep -q "authorizationState → authorizationStateReady" "$log"; then
    ready=1
    break
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
if [[ $ready -eq 1 ]]; then
  echo "run-scripted: signed in against the scripted world ($VESK_FAKE_WORLD); log: $log"
  exit 0
fi
echo "run-scripted: the app did not reach the signed-in state; log: $log" >&2
tail -n 40 "$log" >&2
exit 1
