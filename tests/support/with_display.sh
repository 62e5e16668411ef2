#!/bin/sh
# Runs a command in a real X server of its own (Xvfb, 1920x1080) on a private D-Bus session
# bus, both ending with it. Without Xvfb the command still runs, offscreen, with
# VESK_NO_DISPLAY set, so that it can skip with a message.
set -u
dir=$(mktemp -d)
mkdir -m 700 "$dir/run"
export XDG_RUNTIME_DIR="$dir/run"
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
if command -v Xvfb >/dev/null 2>&1; then
  # The server names its display on the pipe once it takes connections.
  mkfifo "$dir/displayfd"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/displayfd" >/dev/null 2>&1 &
  xvfb_pid=$!
  display=$(head -n 1 "$dir/displayfd")
fi
if [ -n "${display:-}" ]; then
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
else
  export VESK_NO_DISPLAY=1 QT_QPA_PLATFORM=offscreen
fi
# The web engine runs without its sandbox where the tests run as root.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
dbus-run-session -- "$@"
