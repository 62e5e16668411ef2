#!/usr/bin/env bash
# Start-up benchmark: starts Vesk with a fresh profile under Xvfb, interleaved with the bare
# Qt Quick window of the same Qt and renderer, and prints for each the median and range of
# the window mapped, the first frame of the first real screen, and the RSS 5 s after start,
# with the ratios. The profile is fresh; font and shader caches are shared and warmed first. The marks are the programs' own "vesk.startup" log lines.
#
#   bench/startup_bench.sh [runs] [default|software]
#
# VESK_BUILD_DIR selects the build (default: build/). VESK_BASELINE_BUILD_DIR names an earlier
# build of Vesk to run interleaved with both as "base", so that a change is measured old and
# new in the same run; its figures and the ratio to it are printed as well. The programs run with no network but
# loopback where a private network namespace can be made, and with no session bus.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VESK_BUILD_DIR:-$root/build}"
runs="${1:-5}"
renderer="${2:-default}"
vesk="$build_dir/bin/Vesk"
bare="$build_dir/bin/bare_quick_window"
base=""
[[ -n "${VESK_BASELINE_BUILD_DIR:-}" ]] && base="$VESK_BASELINE_BUILD_DIR/bin/Vesk"
for program in "$vesk" "$bare" $base; do
  [[ -x "$program" ]] || { echo "startup-bench: $program is not built" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break
  sleep 0.1
done

isolate=()
if unshare -rn true 2>/dev/null; then
  isolate=(unshare -rn)
fi

# run_once <program> <name> <index>: prints "name mapped_ms screen_ms rss_kb".
run_once() {
  local program="$1" name="$2" index="$3"
  local profile="$work/$name-$index"
  mkdir -p "$profile/home" "$profile/config" "$profile/data" "$profile/runtime"
  # The system's caches (fonts, shaders) are shared and warm, as on a used desktop; the
  # app's own cache starts empty.
  rm -rf "$work/cache/Vesk"
  chmod 700 "$profile/runtime"
  local log="$profile/log"
  local env=(env -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$display" QT_QPA_PLATFORM=xcb
             HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data"
             XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$profile/runtime"
             QT_LOGGING_RULES="vesk.startup.info=true")
  if [[ "$renderer" == software ]]; then
    env+=(QT_QUICK_BACKEND=software)
  fi
  local t0
  t0=$(date +%s%N)
  "${env[@]}" VESK_STARTUP_T0="$t0" "${isolate[@]}" "$program" >"$log" 2>&1 &
  local pid=$!
  # RSS 5 s after the launch.
  local deadline=$(( t0 + 5000000000 ))
  while (( $(date +%s%N) < deadline )); do sleep 0.05; done
  local rss
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  # A slow start still gets its marks: wait for the first screen up to 30 s after the launch.
  deadline=$(( t0 + 30000000000 ))
  while ! grep -q "mark first-screen" "$log" && (( $(date +%s%N) < deadline )); do sleep 0.1; done
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local mapped screen
  mapped=$(sed -nE 's/.*mark window-mapped ([0-9.]+) ms.*/\1/p' "$log" | head -1)
  screen=$(sed -nE 's/.*mark first-screen ([0-9.]+) ms.*/\1/p' "$log" | head -1)
  echo "$name ${mapped:-nan} ${screen:-nan} ${rss:-0}"
}

mkdir -p "$work/cache"
# One untimed run of each warms the shared caches.
run_once "$vesk" vesk 0 >/dev/null
run_once "$bare" bare 0 >/dev/null
if [[ -n "$base" ]]; then run_once "$base" base 0 >/dev/null; fi

results="$work/results"
: >"$results"
for index in $(seq "$runs"); do
  run_once "$vesk" vesk "$index" >>"$results"
  run_once "$bare" bare "$index" >>"$results"
  if [[ -n "$base" ]]; then run_once "$base" base "$index" >>"$results"; fi
done

echo "start-up, $runs interleaved runs each, renderer: $renderer"
awk '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    name = $1
    if ($2 != "nan") { nm[name]++; mapped[name, nm[name]] = $2 }
    if ($3 != "nan") { ns[name]++; screen[name, ns[name]] = $3 }
    nr[name]++; rss[name, nr[name]] = $4 / 1024
  }
  function stats(label, arr, count, name, unit,   i, a, n, lo, hi) {
    n = count[name]
    if (n == 0) { printf "  %-22s %-5s no mark\n", label, name; return -1 }
    lo = 1e18; hi = -1
    for (i = 1; i <= n; i++) { a[i] = arr[name, i]; if (a[i] < lo) lo = a[i]; if (a[i] > hi) hi = a[i] }
    m = median(a, n)
    printf "  %-22s %-5s median %8.1f %s  range %.1f-%.1f\n", label, name, m, unit, lo, hi
    return m
  }
  END {
    vm = stats("window mapped", mapped, nm, "vesk", "ms"); bm = stats("window mapped", mapped, nm, "bare", "ms")
    if (vm > 0 && bm > 0) printf "  %-22s ratio %.2fx\n", "", vm / bm
    vs = stats("first screen drawn", screen, ns, "vesk", "ms"); bs = stats("first screen drawn", screen, ns, "bare", "ms")
    if (vs > 0 && bs > 0) printf "  %-22s ratio %.2fx\n", "", vs / bs
    vr = stats("RSS after 5 s", rss, nr, "vesk", "MB"); br = stats("RSS after 5 s", rss, nr, "bare", "MB")
    if (vr > 0 && br > 0) printf "  %-22s ratio %.2fx\n", "", vr / br
    if (nr["base"] > 0) {
      print "  earlier build, interleaved:"
      om = stats("window mapped", mapped, nm, "base", "ms"); if (om > 0 && bm > 0) printf "  %-22s ratio %.2fx\n", "", om / bm
      os = stats("first screen drawn", screen, ns, "base", "ms"); if (os > 0 && bs > 0) printf "  %-22s ratio %.2fx\n", "", os / bs
      orss = stats("RSS after 5 s", rss, nr, "base", "MB"); if (orss > 0 && br > 0) printf "  %-22s ratio %.2fx\n", "", orss / br
    }
  }' "$results"
