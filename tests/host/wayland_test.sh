#!/usr/bin/env bash
# The program on Wayland: a compositor of its own, and the program started on it to its
# first screen. The compositor runs in the X server that tests/support/with_display.sh gives
# (weston's X11 backend, which has a seat: Qt 6.4's Wayland client crashes on a compositor
# without one, as weston's headless backend is). Skips (77) only where the compositor
# cannot start.
#
#   with_display.sh wayland_test.sh <program> <scripted TDLib library>
set -euo pipefail
program="$1"
tdjson="$2"
scratch="$(mktemp -d)"
chmod 700 "$scratch"
weston_pid=""
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [[ -n "$weston_pid" ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

command -v weston >/dev/null || { echo "wayland test: no weston; skipped"; exit 77; }
[[ -n "${DISPLAY:-}" ]] || { echo "wayland test: no X server for the compositor; skipped"; exit 77; }
export XDG_RUNTIME_DIR="$scratch"
weston --backend=x11-backend.so --socket=vesk-test --idle-time=0 --width=1024 --height=768 \
  >"$scratch/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 1 100); do
  [[ -S "$scratch/vesk-test" ]] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -S "$scratch/vesk-test" ]]; then
  echo "wayland test: the headless compositor did not start; skipped" >&2
  cat "$scratch/weston.log" >&2
  exit 77
fi

home="$scratch/home"
mkdir -p "$home"
log="$scratch/vesk.log"
env -u DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  TMPDIR="$home" WAYLAND_DISPLAY=vesk-test QT_QPA_PLATFORM=wayland VESK_TDJSON="$tdjson" \
  QT_LOGGING_RULES="vesk.host.scene.info=true" "$program" >"$log" 2>&1 &
pid=$!
# The first screen is shown and its content drawn into the compositor's buffers.
shown() { grep -q "showing the terms sheet" "$log" && grep -q "mark content-drawn" "$log"; }
for _ in $(seq 1 600); do
  shown && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! shown; then
  cat "$log" >&2
  echo "wayland test: the program showed no first screen on Wayland" >&2
  exit 1
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
if [[ $status -ne 0 ]]; then
  cat "$log" >&2
  echo "wayland test: the program ended with status $status" >&2
  exit 1
fi
echo "wayland test: the program starts to its first screen on Wayland"
