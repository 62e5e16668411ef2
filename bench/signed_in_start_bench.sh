#!/usr/bin/env bash
# Signed-in start benchmark: starts Vesk signed in to the scripted account (the TDLib stand-in
# and its world, as scripts/run-scripted.sh does) under Xvfb at 1920x1080 with Mesa's OpenGL
# (llvmpipe, over which Vesk chooses the software scene graph itself), interleaved in the same rounds with the bare Qt Quick window, and prints for each the median
# and range from exec to the first drawn frame of the first screen (for Vesk: the chat list with
# its rows, the "first-screen" mark), the resident memory 10 s after that frame, and the ratios.
#
# Cold: a fresh profile and an empty cache folder (Mesa's shader cache, Qt's pipeline and QML
# caches, the app's own cache) for every run. Warm: the same cache folder for every run of a
# program, filled by an untimed run first. The standard world and a world of 2,000 chats.
#
#   bench/signed_in_start_bench.sh [runs]
#
# VESK_BUILD_DIR selects the build (default: build/); VESK_BASELINE_BUILD_DIR names another
# build of Vesk, run in the same rounds as "base". VESK_BENCH_RSS_WAIT sets the seconds after
# the frame at which memory is read (default 10). VESK_BENCH_WORLDS and VESK_BENCH_MODES pick
# a subset ("standard generated:2000", "cold warm"). No network but loopback where a private
# network namespace can be made, and no session bus.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VESK_BUILD_DIR:-$root/build}"
runs="${1:-3}"
rss_wait="${VESK_BENCH_RSS_WAIT:-10}"
read -r -a worlds <<<"${VESK_BENCH_WORLDS:-standard generated:2000}"
read -r -a modes <<<"${VESK_BENCH_MODES:-cold warm}"
bare="$build_dir/bin/bare_quick_window"
programs=("vesk:$build_dir")
[[ -n "${VESK_BASELINE_BUILD_DIR:-}" ]] && programs+=("base:$VESK_BASELINE_BUILD_DIR")
for entry in "${programs[@]}"; do
  dir="${entry#*:}"
  for file in "$dir/bin/Vesk" "$dir/lib/libvesk_fake_tdjson.so"; do
    [[ -e "$file" ]] || { echo "signed-in-start-bench: $file is not built" >&2; exit 1; }
  done
done
[[ -x "$bare" ]] || { echo "signed-in-start-bench: $bare is not built" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r display_number <&3
display=":$display_number"

isolate=()
if unshare -rn true 2>/dev/null; then
  isolate=(unshare -rn)
fi

# A profile that is signed in to the stand-in's account, as scripts/run-scripted.sh makes it.
make_profile() {
  local profile="$1"
  rm -rf "$profile"
  mkdir -p "$profile/home" "$profile/config/Vesk/Vesk" "$profile/data" "$profile/runtime"
  chmod 700 "$profile/runtime"
  cat >"$profile/config/Vesk/Vesk/preferences.ini" <<'INI'
[General]
vesk.terms.accepted.v2=bool:true
vesk.api_credentials.enabled=bool:true
vesk.api_credentials.api_id=string:1
vesk.api_credentials.api_hash=string:scripted
growthFeatures.promptSeen=bool:true
INI
}

# run_once <name> <build or -> <world> <mode> <index>: prints "name world mode screen_ms rss_kb".
run_once() {
  local name="$1" dir="$2" world="$3" mode="$4" index="$5"
  local profile="$work/profile-$name"
  local cache="$work/cache-$name-${world//[^a-z0-9]/_}"
  make_profile "$profile"
  [[ "$mode" == cold ]] && rm -rf "$cache"
  mkdir -p "$cache"
  local log="$profile/log"
  : >"$log"
  local env=(env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u QT_QUICK_BACKEND -u MESA_SHADER_CACHE_DIR
             DISPLAY="$display" QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl
             HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data"
             XDG_CACHE_HOME="$cache" XDG_RUNTIME_DIR="$profile/runtime"
             QT_LOGGING_RULES="vesk.startup.info=true")
  local program="$bare"
  if [[ "$dir" != - ]]; then
    program="$dir/bin/Vesk"
    env+=(VESK_TDJSON="$dir/lib/libvesk_fake_tdjson.so" VESK_FAKE_WORLD="$world")
  fi
  local t0
  t0=$(date +%s%N)
  "${env[@]}" VESK_STARTUP_T0="$t0" "${isolate[@]}" "$program" >"$log" 2>&1 &
  local pid=$!
  # A slow start still gets its mark: up to 60 s after the launch.
  local deadline=$((t0 + 60000000000))
  while ! grep -q "mark first-screen" "$log" && (($(date +%s%N) < deadline)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  local screen
  screen=$(sed -nE 's/.*mark first-screen ([0-9.]+) ms.*/\1/p' "$log" | head -1)
  local rss=0
  if [[ -n "$screen" ]]; then
    local at=$((t0 + ${screen%.*} * 1000000 + rss_wait * 1000000000))
    while (($(date +%s%N) < at)); do sleep 0.05; done
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  fi
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$name $world $mode ${screen:-nan} ${rss:-0}"
}

results="$work/results"
: >"$results"
for world in "${worlds[@]}"; do
  for mode in "${modes[@]}"; do
    # The warm runs start from caches that one untimed run filled.
    if [[ "$mode" == warm ]]; then
      for entry in "${programs[@]}"; do run_once "${entry%%:*}" "${entry#*:}" "$world" cold 0 >/dev/null; done
      run_once bare - "$world" cold 0 >/dev/null
    fi
    for index in $(seq "$runs"); do
      for entry in "${programs[@]}"; do run_once "${entry%%:*}" "${entry#*:}" "$world" "$mode" "$index" >>"$results"; done
      run_once bare - "$world" "$mode" "$index" >>"$results"
    done
  done
done

echo "signed-in start to the first frame with chat rows, $runs interleaved runs each, Xvfb 1920x1080, OpenGL; load: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v rss_wait="$rss_wait" '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    key = $1 SUBSEP $2 SUBSEP $3
    if (!(($2 SUBSEP $3) in seen)) { seen[$2 SUBSEP $3] = 1; order[++groups] = $2 SUBSEP $3 }
    names[$1] = 1
    if ($4 != "nan") { ns[key]++; screen[key, ns[key]] = $4 }
    if ($5 > 0) { nr[key]++; rss[key, nr[key]] = $5 / 1024 }
  }
  function stats(arr, count, key, out,   i, a, n, lo, hi) {
    n = count[key]
    if (n == 0) return 0
    lo = 1e18; hi = -1
    for (i = 1; i <= n; i++) { a[i] = arr[key, i]; if (a[i] < lo) lo = a[i]; if (a[i] > hi) hi = a[i] }
    out["median"] = median(a, n); out["lo"] = lo; out["hi"] = hi
    return 1
  }
  function line(name, group, label, arr, count, unit,   key, s, b, bkey) {
    key = name SUBSEP group
    if (!stats(arr, count, key, s)) { printf "  %-4s %-9s no mark\n", name, label; return }
    printf "  %-4s %-9s median %7.1f %s  range %.1f-%.1f", name, label, s["median"], unit, s["lo"], s["hi"]
    bkey = "bare" SUBSEP group
    if (name != "bare" && stats(arr, count, bkey, b) && b["median"] > 0) printf "  ratio %.2fx", s["median"] / b["median"]
    printf "\n"
  }
  END {
    for (g = 1; g <= groups; g++) {
      split(order[g], parts, SUBSEP)
      printf "%s world, %s:\n", parts[1], parts[2]
      for (name in names) if (name != "bare") line(name, order[g], "to rows", screen, ns, "ms")
      line("bare", order[g], "to frame", screen, ns, "ms")
      for (name in names) if (name != "bare") line(name, order[g], "RSS +" rss_wait "s", rss, nr, "MB")
      line("bare", order[g], "RSS +" rss_wait "s", rss, nr, "MB")
    }
  }' "$results"
