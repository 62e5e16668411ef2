#!/usr/bin/env bash
# Memory that comes back after chats close: starts Vesk signed in to the scripted account
# (as scripts/run-scripted.sh does) under Xvfb at 1920x1080 with OpenGL, then in the real
# window opens a chat from the list and goes back, and then opens 50 chats one after another
# with the arrow keys (each opens the next chat of the list in the pane and closes the one
# before) and goes back to the list. Prints the resident memory with the chat list, after the
# first chat closed, after the 50th closed, and 30 s later, with the differences, and how many
# different chats were opened (from the stand-in's journal of requests).
#
#   bench/chat_memory_bench.sh [chats]
#
# VESK_BUILD_DIR selects the build (default: build/); VESK_FAKE_WORLD the world (default:
# standard, about 20 chats, which are opened again; generated:2000 has 50 different ones).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VESK_BUILD_DIR:-$root/build}"
chats="${1:-50}"
world="${VESK_FAKE_WORLD:-standard}"
for file in "$build_dir/bin/Vesk" "$build_dir/lib/libvesk_fake_tdjson.so"; do
  [[ -e "$file" ]] || { echo "chat-memory-bench: $file is not built" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
pid=""
cleanup() {
  [[ -n "$pid" ]] && { kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r display_number <&3
export DISPLAY=":$display_number"

profile="$work/profile"
mkdir -p "$profile/home" "$profile/config/Vesk/Vesk" "$profile/data" "$profile/cache" "$profile/runtime"
chmod 700 "$profile/runtime"
cat >"$profile/config/Vesk/Vesk/preferences.ini" <<'INI'
[General]
vesk.terms.accepted.v2=bool:true
vesk.api_credentials.enabled=bool:true
vesk.api_credentials.api_id=string:1
vesk.api_credentials.api_hash=string:scripted
growthFeatures.promptSeen=bool:true
INI
journal="$profile/requests.jsonl"
log="$profile/log"
isolate=()
if unshare -rn true 2>/dev/null; then
  isolate=(unshare -rn)
fi
env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u QT_QUICK_BACKEND \
  QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" \
  XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/runtime" \
  QT_LOGGING_RULES="vesk.startup.info=true" VESK_TDJSON="$build_dir/lib/libvesk_fake_tdjson.so" \
  VESK_FAKE_WORLD="$world" VESK_FAKE_TD_JOURNAL="$journal" \
  "${isolate[@]}" "$build_dir/bin/Vesk" >"$log" 2>&1 &
pid=$!

fail() {
  echo "chat-memory-bench: $1" >&2
  tail -n 20 "$log" >&2
  exit 1
}
# VESK_BENCH_SMAPS_DIR: the process's smaps at each figure are copied there.
rss_mb() {
  [[ -n "${VESK_BENCH_SMAPS_DIR:-}" ]] && cp "/proc/$pid/smaps" "$VESK_BENCH_SMAPS_DIR/smaps-$(date +%s%N)" 2>/dev/null
  awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"
}
for _ in $(seq 600); do
  grep -q "mark first-screen" "$log" && break
  kill -0 "$pid" 2>/dev/null || fail "the app ended before the chat list was drawn"
  sleep 0.1
done
grep -q "mark first-screen" "$log" || fail "no chat list within 60 s"
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
[[ -n "$window" ]] || fail "no window"
xdotool windowmove "$window" 0 0 windowsize --sync "$window" 1920 1080
sleep 5
list_rss=$(rss_mb)

opened() { grep -F '"@type":"openChat"' "$journal" 2>/dev/null | wc -l; }
# The first chat: a click on the list's first row, then back.
xdotool mousemove --window "$window" 200 "${VESK_TOUR_FIRST_ROW_Y:-240}" click 1
for _ in $(seq 50); do (($(opened) > 0)) && break; sleep 0.1; done
(($(opened) > 0)) || fail "the first row did not open its chat"
sleep 2
xdotool key Escape
sleep 3
first_rss=$(rss_mb)

# The next chats by the keyboard: each Down opens the next row's chat in the pane in place
# of the one before; at the end of the list the way turns (Up), so a world of fewer chats
# opens its chats again.
key=Down
for _ in $(seq "$chats"); do
  before=$(opened)
  for attempt in 1 2; do
    xdotool key "$key"
    for _ in $(seq 30); do (($(opened) > before)) && break; sleep 0.05; done
    (($(opened) > before)) && break
    [[ "$key" == Down ]] && key=Up || key=Down
  done
  sleep 1.2
done
xdotool key Escape
sleep 3
last_rss=$(rss_mb)
sleep 30
later_rss=$(rss_mb)
distinct=$(grep -F '"@type":"openChat"' "$journal" | grep -oE '"chat_id":-?[0-9]+' | sort -u | wc -l)

echo "memory over $((chats + 1)) chat openings ($distinct different chats, $world world), Xvfb 1920x1080, OpenGL; load: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v l="$list_rss" -v f="$first_rss" -v a="$last_rss" -v z="$later_rss" -v n="$chats" 'BEGIN {
  printf "  chat list shown                 %7.1f MB\n", l
  printf "  after the first chat closed     %7.1f MB  (%+.1f)\n", f, f - l
  printf "  after %d more chats closed      %7.1f MB  (%+.1f from the first)\n", n, a, a - f
  printf "  30 s later                      %7.1f MB  (%+.1f from the first)\n", z, z - f
}'
