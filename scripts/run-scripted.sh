#!/usr/bin/env bash
# Builds and starts the real Vesk against the scripted TDLib serving a scripted account,
# already signed in, so that the signed-in screens can be looked at. A tool for developers
# and tests: no traffic leaves the machine and the user's own profile is not touched.
#
#   scripts/run-scripted.sh                 the standard world, in a window
#   VESK_FAKE_WORLD=generated:2000 scripts/run-scripted.sh
#   VESK_FAKE_WORLD=/path/world.json scripts/run-scripted.sh
#   scripts/run-scripted.sh --check         starts offscreen, waits for the signed-in state
#   scripts/run-scripted.sh --look 800x600 dark
#                                           under Xvfb at that screen size and theme (light or
#                                           dark): screenshots of the chat list, the first chat and
#                                           that chat scrolled back, the Contacts tab, the first
#                                           chat's clip played full screen, in the split pane and
#                                           floating, its photo in the viewer, the forum as
#                                           its post feed, the Moments hub, stories and the
#                                           read-later inbox, the channel feed (opened
#                                           through its opener) scrolled, and a bot's mini
#                                           app over a loopback page, in build/run-scripted/look/
#   VESK_LOOK_LOCK=1 scripts/run-scripted.sh --look 800x600 dark
#                                           the same, started with the app lock on (PIN 1234, in
#                                           the older stored form): first the lock gate, the PIN pad
#                                           with two digits, then the look goes on after the PIN
#   scripts/run-scripted.sh --tour          under Xvfb: opens the first chat from the chat list,
#                                           scrolls back through it, types a text and sends it,
#                                           sends a text with a bold word and an emoji, pastes a
#                                           picture and sends it from the media send sheet, and
#                                           checks that all three were sent into the world; the
#                                           scene graph is the one the app picks (software over Mesa's
#                                           llvmpipe under Xvfb); finds in
#                                           the chat with Ctrl+F and clears the global search with Escape;
#                                           clicks a link it sent (a stand-in URL opener records it),
#                                           adds a reaction from a chip, opens a message found by the
#                                           global search and taps a photo
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VESK_BUILD_DIR:-$root/build}"
export VESK_BUILD_DIR="$build_dir"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Debug builds would hash the build folder too; without this a clone elsewhere reuses nothing.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

check=0
tour=0
look=""
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
elif [[ "${1:-}" == "--tour" ]]; then
  tour=1
  shift
elif [[ "${1:-}" == "--look" ]]; then
  look="${2:-1280x800}"
  look_theme="${3:-light}"
  [[ "$look" =~ ^[0-9]+x[0-9]+$ ]] || { echo "run-scripted: --look takes a size like 800x600" >&2; exit 2; }
  [[ "$look_theme" == light || "$look_theme" == dark ]] || { echo "run-scripted: --look takes light or dark" >&2; exit 2; }
  shift $(($# < 3 ? $# : 3))
fi

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build_dir" --parallel "${VESK_BUILD_JOBS:-$(nproc)}" --target Vesk vesk_fake_tdjson

# A profile of its own: preferences, account data and the single-instance key live here.
profile="$build_dir/run-scripted"
rm -rf "$profile"
mkdir -p "$profile/config/Vesk/Vesk" "$profile/data" "$profile/cache"
# The first-launch terms are accepted, the feature sheet counts as seen and API credentials
# are set, so that start-up goes straight to the stand-in's signed-in account.
cat > "$profile/config/Vesk/Vesk/preferences.ini" <<'INI'
[General]
vesk.terms.accepted.v2=bool:true
vesk.api_credentials.enabled=bool:true
vesk.api_credentials.api_id=string:1
vesk.api_credentials.api_hash=string:scripted
growthFeatures.promptSeen=bool:true
INI
[[ -z "$look" ]] || printf 'appearanceMode=string:%s\n' "$look_theme" >> "$profile/config/Vesk/Vesk/preferences.ini"
# Two messages kept to read later, for the look's inbox.
[[ -z "$look" ]] || cat >> "$profile/config/Vesk/Vesk/preferences.ini" <<'INI'
vesk.readLater.items="string:[{\"chatId\":100002,\"messageId\":1048576,\"chatTitle\":\"Dana Cole\",\"preview\":\"Let's meet at the lake on Saturday\",\"date\":1700000000,\"addedAt\":2,\"read\":false},{\"chatId\":100003,\"messageId\":1048576,\"chatTitle\":\"Eli Brooks\",\"preview\":\"[messagePhoto]\",\"date\":1700003600,\"addedAt\":1,\"read\":true}]"
INI
# VESK_LOOK_FONT_SCALE=1.4: the look with the text size of the appearance page at that value.
[[ -z "$look" || -z "${VESK_LOOK_FONT_SCALE:-}" ]] || printf 'fontScale=double:%s\n' "$VESK_LOOK_FONT_SCALE" >> "$profile/config/Vesk/Vesk/preferences.ini"
if [[ -n "$look" && "${VESK_LOOK_LOCK:-0}" == 1 ]]; then
  printf 'vesk.appLock.enabled=bool:true\nvesk.appLock.pinHash=string:%s\n' \
    "$(printf '%s' 1234 | sha256sum | cut -d' ' -f1)" >> "$profile/config/Vesk/Vesk/preferences.ini"
fi

export XDG_CONFIG_HOME="$profile/config"
export XDG_DATA_HOME="$profile/data"
export XDG_CACHE_HOME="$profile/cache"
export VESK_TDJSON="$build_dir/lib/libvesk_fake_tdjson.so"
export VESK_FAKE_WORLD="${VESK_FAKE_WORLD:-standard}"
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-vesk.auth.debug=true}"

# Music played in the look goes to ALSA's null device, never to a sound server.
if [[ -n "$look" ]]; then
  printf 'pcm.!default { type null }\n' > "$profile/asound.conf"
  export ALSA_CONFIG_PATH="$profile/asound.conf"
  export PULSE_SERVER="unix:$profile/no-sound-server"
fi
# With a call-media library (VESK_CALL_MEDIA_LIBRARY, e.g. the scripted one of the tests,
# build/lib/libvesk_fake_call_media.so) the look's call runs its audio on a private sound
# server of its own with null sinks only, so that nothing is heard.
if [[ -n "$look" && -n "${VESK_CALL_MEDIA_LIBRARY:-}" ]] && command -v pulseaudio >/dev/null; then
  cat > "$profile/call-sound.pa" <<PA
load-module module-null-sink sink_name=look_out rate=48000
load-module module-null-sink sink_name=look_in rate=48000
set-default-sink look_out
set-default-source look_in.monitor
load-module module-native-protocol-unix auth-anonymous=1 socket=$profile/call-sound
PA
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=false --file="$profile/call-sound.pa" \
    >"$profile/call-sound.log" 2>&1 &
  sound_pid=$!
  for _ in $(seq 1 100); do
    [[ -S "$profile/call-sound" ]] && break
    sleep 0.1
  done
  export PULSE_SERVER="unix:$profile/call-sound"
fi

if [[ -n "$look" ]]; then
  shots="$profile/look"
  mkdir -p "$shots"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY QT_QUICK_BACKEND
  export QSG_RHI_BACKEND=opengl
  exec 3< <(Xvfb -displayfd 1 -screen 0 "${look}x24" -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  read -r display_number <&3
  export DISPLAY=":$display_number"
  # The bots' mini app of the look: a page served on loopback, which the world hands out as
  # every bot's web app. The web engine runs without its sandbox where the look runs as root.
  exec 4< <(python3 -u "$root/tests/support/miniapp/serve.py" "$root/tests/support/miniapp")
  miniapp_server_pid=$!
  read -r miniapp_port <&4
  export VESK_FAKE_MINIAPP_URL="http://127.0.0.1:$miniapp_port/index.html"
  if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"
  fi
  log="$profile/vesk.log"
  "$build_dir/bin/Vesk" "$@" >"$log" 2>&1 &
  pid=$!
  trap 'kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; kill -TERM "$xvfb_pid" "$miniapp_server_pid" 2>/dev/null || true; [[ -z "${sound_pid:-}" ]] || kill -TERM "$sound_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 300); do
    grep -q "authorizationState → authorizationStateReady" "$log" && break
    kill -0 "$pid" 2>/dev/null || { echo "run-scripted: look: the app ended before it signed in; log: $log" >&2; exit 1; }
    sleep 0.1
  done
  window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
  width=${look%x*}
  height=${look#*x}
  xdotool windowmove "$window" 0 0 windowsize --sync "$window" "$width" "$height"
  shot() { ffmpeg -loglevel error -y -f x11grab -video_size "$look" -i "$DISPLAY" -frames:v 1 "$shots/$1-$look-$look_theme.png" || true; }
  sleep 1.5
  if [[ "${VESK_LOOK_LOCK:-0}" == 1 ]]; then
    shot 00-lock-gate
    xdotool key --window "$window" 1 2
    sleep 0.5
    shot 00-pin-pad
    xdotool key --window "$window" 3 4
    sleep 1
  fi
  # A voice call to the first chat's person from its composer's function panel (the "+" at
  # the end of the icon strip, then its first entry): with a
  # call-media library it rings, becomes active and is hung up; without one the app says
  # that calls are not available.
  # The Channels tab (switched on in the display settings) with the feed across forums and a
  # topic opened from it; then the forum topic browser, opened from the chat list's search in
  # a portrait window (the phone layout), a topic from it, and the browser again in the split
  # layout once the window is wide again.
  look_forums() {
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    printf 'showChannelsTab=bool:true\n' >> "$profile/config/Vesk/Vesk/preferences.ini"
    local signed_in
    signed_in=$(grep -c "authorizationState → authorizationStateReady" "$log" || true)
    "$build_dir/bin/Vesk" "$@" >>"$log" 2>&1 &
    pid=$!
    for _ in $(seq 1 300); do
      [[ $(grep -c "authorizationState → authorizationStateReady" "$log" || true) -gt $signed_in ]] && break
      sleep 0.1
    done
    window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
    xdotool windowmove "$window" 0 0 windowsize --sync "$window" "$width" "$height"
    sleep 1.5
    # The window takes the keys once clicked (on the pane, or the list's empty end).
    xdotool mousemove --window "$window" $((width - 60)) $((height - 60)) click 1
    sleep 0.5
    xdotool key --window "$window" ctrl+2
    sleep 3
    shot 40-channels-topic-feed
    xdotool mousemove --window "$window" 150 $((height / 2))
    for _ in $(seq 1 12); do
      xdotool click 5
      sleep 0.05
    done
    sleep 1.5
    shot 40a-channels-topic-feed-scrolled
    xdotool mousemove --window "$window" 150 $((height / 2)) click 1
    sleep 3
    shot 41-channels-topic
    for _ in 1 2 3; do
      xdotool key --window "$window" Escape
      sleep 0.7
    done
    xdotool key --window "$window" ctrl+1
    sleep 1
    local narrow=$((height * 3 / 4))
    xdotool windowsize --sync "$window" "$narrow" "$height"
    sleep 2
    xdotool key --window "$window" ctrl+f
    sleep 1
    xdotool type --delay 30 "Open Source Hub"
    sleep 2
    # The first hit, under the search field and its tabs.
    xdotool mousemove --window "$window" 150 129 click 1
    sleep 3
    shot 42-forum-browser-narrow
    xdotool mousemove --window "$window" $((72 + 150)) $((44 + 64 + 32)) click 1
    sleep 3
    shot 42a-forum-browser-topic-narrow
    xdotool key --window "$window" Escape
    sleep 1.5
    xdotool windowsize --sync "$window" "$width" "$height"
    sleep 2.5
    shot 43-forum-browser-split
  }
  look_call() {
    # Back from the pages the step before left open, to the chat list.
    for _ in 1 2 3; do
      xdotool key --window "$window" Escape
      sleep 0.7
    done
    xdotool key --window "$window" ctrl+1
    sleep 1
    # The list back at its top: the first chat (a private one) under the sponsored row.
    xdotool mousemove --window "$window" 150 300
    for _ in $(seq 1 30); do
      xdotool click 4
      sleep 0.03
    done
    sleep 1
    xdotool mousemove --window "$window" 150 "${VESK_TOUR_FIRST_ROW_Y:-240}" click 1
    sleep 2
    xdotool mousemove --window "$window" "${VESK_LOOK_FUNCTIONS_X:-$((width > 1200 ? width - 146 : width - 62))}" "${VESK_LOOK_FUNCTIONS_Y:-$((height - 37))}" click 1
    sleep 1
    shot 34-call-function-panel
    xdotool mousemove --window "$window" "${VESK_LOOK_CALL_X:-$((width > 1200 ? 615 : 413))}" "${VESK_LOOK_CALL_Y:-$((height - 160))}" click 1
    if [[ -z "${VESK_CALL_MEDIA_LIBRARY:-}" ]]; then
      sleep 0.6
      shot 34-call-unavailable
      return 0
    fi
    sleep 1.2
    shot 34-call-ringing
    sleep 3.5
    shot 35-call-active
    xdotool mousemove --window "$window" $((width / 2)) $((height - 102)) click 1
    sleep 1.5
    shot 36-call-ended
  }
  shot 01-chat-list
  xdotool mousemove --window "$window" 150 "${VESK_TOUR_FIRST_ROW_Y:-240}" click 1
  sleep 2
  shot 02-conversation
  xdotool mousemove --window "$window" $((width - 200)) $((height / 2))
  for _ in $(seq 1 40); do
    xdotool click 4
    sleep 0.05
  done
  sleep 1
  shot 03-scrolled-back
  # The summary from the header's summary button: the entry menu for an administrator,
  # else the sheet.
  xdotool mousemove --window "$window" $((width - 70)) 66 click 1
  sleep 2
  shot 03-summary
  xdotool key --window "$window" Escape
  sleep 1
  # The open chat's information, from the header's info button.
  xdotool mousemove --window "$window" $((width - 34)) 66 click 1
  sleep 2
  shot 04-chat-info
  # Its shared files and videos, from the information page's rows.
  xdotool mousemove --window "$window" $((width / 2 + 150)) 435 click 1
  sleep 2
  shot 04a-shared-files
  xdotool key --window "$window" Escape
  sleep 1
  xdotool mousemove --window "$window" $((width / 2 + 150)) 488 click 1
  sleep 2
  shot 04b-shared-videos
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" Escape
  sleep 1
  # The side drawer, from the own avatar in the chat list's header.
  xdotool mousemove --window "$window" 40 63 click 1
  sleep 2
  shot 05-drawer
  # Every chat's files from the drawer, then the tab strip's photos and music.
  xdotool mousemove --window "$window" 200 346 click 1
  sleep 2
  shot 05a-shared-all-files
  xdotool mousemove --window "$window" $((width > 1200 ? 500 : 395)) 188 click 1
  sleep 2
  shot 05b-shared-all-photos
  # A photo opens the image viewer over the grid's photos; then the Music tab.
  xdotool mousemove --window "$window" $((width > 1200 ? 470 : 362)) $((width > 1200 ? 300 : 225)) click 1
  sleep 2
  shot 05c-image-viewer
  xdotool key --window "$window" Escape
  sleep 1
  xdotool mousemove --window "$window" $((width > 1200 ? 1790 : 755)) 152 click 1
  sleep 2
  shot 05d-shared-all-music
  # Back to the open chat before the drawer again, so that the settings pages stack over it.
  xdotool key --window "$window" Escape
  sleep 1
  xdotool mousemove --window "$window" 40 63 click 1
  sleep 2
  # Settings, from the drawer's bottom bar.
  xdotool mousemove --window "$window" 45 $((height - 35)) click 1
  sleep 2
  shot 06-settings
  # The translation and summary pages, by their rows in the hub scrolled to its end (the hub
  # is the detail pane of a split window, else the whole window).
  hub_x=${VESK_LOOK_HUB_X:-$((width >= 1200 ? 650 : width > 700 ? width * 2 / 3 : width / 2))}
  xdotool mousemove --window "$window" "$hub_x" $((height / 2))
  for _ in $(seq 1 20); do
    xdotool click 5
    sleep 0.05
  done
  sleep 1
  shot 06-settings-end
  xdotool mousemove --window "$window" "$hub_x" "${VESK_LOOK_TRANSLATION_ROW_Y:-$((height >= 900 ? 570 : height - 284))}" click 1
  sleep 2
  shot 06-translation
  xdotool key --window "$window" Escape
  sleep 1
  xdotool mousemove --window "$window" "$hub_x" "${VESK_LOOK_SUMMARY_ROW_Y:-$((height >= 900 ? 623 : height - 231))}" click 1
  sleep 2
  shot 06-summary-settings
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" Escape
  sleep 1
  # The Contacts tab, and the first person's profile.
  xdotool key --window "$window" ctrl+2
  sleep 2
  shot 07-contacts
  xdotool mousemove --window "$window" 150 "${VESK_TOUR_CONTACT_ROW_Y:-228}" click 1
  sleep 2
  shot 08-profile
  # Music: a track started from Kim's chat plays on through the overlay while other chats open.
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" ctrl+1
  sleep 1
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" ctrl+f
  sleep 1
  xdotool type --delay 30 "Kim"
  sleep 2
  shot 09a-music-find-chat
  xdotool mousemove --window "$window" $((width - 250)) 165 click 1
  sleep 2
  xdotool mousemove --window "$window" $((width - 200)) $((height / 2))
  for _ in $(seq 1 30); do
    xdotool click 4
    sleep 0.05
  done
  sleep 1.5
  shot 09b-music-chat
  # The full player lies along the window's bottom, its buttons at the right: mode, play,
  # next, queue; the small one sits at the bottom right.
  bar_y=$((height - 35))
  music_drag() {
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1
    for step in $(seq 1 12); do
      xdotool mousemove --window "$window" $(($1 + ($3 - $1) * step / 12)) $(($2 + ($4 - $2) * step / 12))
      sleep 0.03
    done
    xdotool mouseup 1
  }
  # The first track's play button in its card; repeat one, chosen at once from the player
  # that shows, keeps the one-second track playing.
  xdotool mousemove --window "$window" $((width > 1200 ? 766 : 667)) $((width > 1200 ? 202 : 186)) click 1
  sleep 0.4
  xdotool mousemove --window "$window" $((width - 143)) $bar_y click 1
  sleep 1
  shot 09c-music-started-repeat-one
  # Other chats open while it plays.
  xdotool mousemove --window "$window" 150 118 click 1
  sleep 2
  shot 09e-music-other-chat
  xdotool mousemove --window "$window" 150 184 click 1
  sleep 2
  shot 09f-music-third-chat
  # Pause and play, the next track, the queue sheet.
  xdotool mousemove --window "$window" $((width - 105)) $bar_y click 1
  sleep 0.5
  shot 09g-music-paused
  xdotool click 1
  sleep 0.5
  xdotool mousemove --window "$window" $((width - 67)) $bar_y click 1
  sleep 1
  shot 09h-music-next-track
  xdotool mousemove --window "$window" $((width - 29)) $bar_y click 1
  sleep 1
  shot 09i-music-queue
  xdotool key --window "$window" Escape
  sleep 1
  # The track's title opens its message in Kim's chat.
  xdotool mousemove --window "$window" 140 $bar_y click 1
  sleep 2
  shot 09j-music-source-message
  # Dragged right it shrinks to the small player, whose tap pauses; dragged left it opens
  # again, and dragged far left it closes.
  music_drag 300 $bar_y $((300 + width * 7 / 10)) $bar_y
  sleep 1
  shot 09k-music-small-player
  xdotool mousemove --window "$window" $((width - 26)) $((height - 34)) click 1
  xdotool mousemove --window "$window" $((width / 2)) $((height / 3))
  sleep 0.5
  shot 09l-music-small-tapped
  music_drag $((width - 26)) $((height - 34)) $((width - 126)) $((height - 34))
  sleep 1
  shot 09m-music-expanded
  music_drag $((width - 200)) $bar_y $((width - 200 - width * 7 / 10)) $bar_y
  sleep 1
  shot 09n-music-closed
  # The first chat's clip, found by the in-chat search, then played in each of the video modes.
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" ctrl+1
  sleep 1
  # The list back at its top: the first chat under the sponsored row.
  xdotool mousemove --window "$window" 150 300
  for _ in $(seq 1 30); do
    xdotool click 4
    sleep 0.03
  done
  sleep 1
  xdotool mousemove --window "$window" 150 "${VESK_TOUR_FIRST_ROW_Y:-240}" click 1
  sleep 2
  # Ctrl+F searches in the open chat once the composer has the focus; Enter goes to the match.
  find_in_chat() {
    xdotool mousemove --window "$window" $((width - 200)) $((height - 85)) click 1
    sleep 0.3
    xdotool key --window "$window" ctrl+f
    sleep 0.5
    xdotool type --delay 15 "$1"
    sleep 1.5
    xdotool key Return
    sleep 1.5
    xdotool key Escape
    sleep 1
  }
  find_in_chat "Short clip"
  shot 09-clip-found
  opened() { grep -c "open $1" "$log" || true; }
  # Taps a column of points over the conversation until the opener reports the entry.
  tap_until_opened() {
    local before y x
    before=$(opened "$1")
    for y in $(for d in 0 -30 30 -60 60 -90 90 -120 120 150; do echo $((height / 2 + d)); done); do
      for x in $2; do
        xdotool mousemove --window "$window" "$x" "$y" click 1
        sleep 0.4
        [[ $(opened "$1") -gt $before ]] && return 0
      done
    done
    return 1
  }
  # Right of the chat list, where the other party's bubbles are.
  columns="${VESK_LOOK_BUBBLE_COLUMNS:-440 520 600}"
  tap_until_opened VideoPlayer "$columns" || echo "run-scripted: look: no tap opened the clip" >&2
  sleep 2.5
  # Over the picture: the controls show.
  xdotool mousemove --window "$window" $((width / 2)) $((height / 2 - 40))
  sleep 0.2
  xdotool mousemove --window "$window" $((width / 2 + 10)) $((height / 2 - 30))
  sleep 0.6
  shot 10-video-fullscreen
  # The player's display-mode menu: its last entry is the split pane.
  mode_x=${VESK_LOOK_MODE_X:-$((width - 38 - 50 - 12 - 25))}
  mode_y=${VESK_LOOK_MODE_Y:-$((height - 49))}
  xdotool mousemove --window "$window" "$mode_x" "$mode_y" click 1
  sleep 0.8
  shot 11-video-mode-menu
  xdotool mousemove --window "$window" "$((mode_x + 40))" "$((mode_y - 50))" click 1
  sleep 2.5
  shot 12-video-split
  # The pane's close button, top right; then the photo before the clip in the viewer.
  xdotool mousemove --window "$window" $((width - 25)) 25 click 1
  sleep 1.5
  find_in_chat "The view from the top"
  tap_until_opened ImageViewer "$columns" || echo "run-scripted: look: no tap opened a photo" >&2
  sleep 2
  shot 13-photo-viewer
  xdotool key --window "$window" Escape
  sleep 1.5
  # The clip again, and a double tap floats it.
  find_in_chat "Short clip"
  tap_until_opened VideoPlayer "$columns" || echo "run-scripted: look: no tap opened the clip again" >&2
  sleep 2.5
  xdotool mousemove --window "$window" $((width / 2)) $((height / 2 - 40)) click --repeat 2 --delay 120 1
  sleep 2
  shot 14-video-floating
  # The forum, found by the search, opens as its post feed; then further down its posts.
  # First the floating clip closes from its top bar (it sits 16 from the right, 110 above
  # the bottom, 360 by 240).
  xdotool mousemove --window "$window" $((width - 196)) $((height - 230))
  sleep 0.6
  xdotool mousemove --window "$window" $((width - 34)) $((height - 332)) click 1
  sleep 1
  xdotool key --window "$window" ctrl+1
  sleep 1
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" ctrl+f
  sleep 1
  xdotool type --delay 30 "Open Source Hub"
  sleep 2
  xdotool mousemove --window "$window" $((width - 250)) 165 click 1
  sleep 2.5
  xdotool mousemove --window "$window" $((width - 200)) $((height / 2))
  sleep 0.5
  shot 15-forum-feed
  xdotool mousemove --window "$window" $((width - 200)) $((height / 2))
  for _ in $(seq 1 15); do
    xdotool click 5
    sleep 0.05
  done
  sleep 1.5
  shot 16-forum-feed-scrolled
  # The Moments tab: the hub in the sidebar (split) or the whole window, its stories in the
  # pane, a story in the viewer (then the video story), and the read-later inbox.
  xdotool key --window "$window" ctrl+3
  sleep 2
  shot 17-moments-hub
  split_look=$((width >= 700 ? 1 : 0))
  hub_row_x=${VESK_LOOK_MOMENTS_X:-120}
  hub_top=${VESK_LOOK_MOMENTS_TOP:-$((split_look ? 36 : 0))}
  xdotool mousemove --window "$window" "$hub_row_x" $((hub_top + 44 + 8 + 4 + 50 + 25)) click 1
  sleep 2
  shot 18-moments-stories
  sidebar_w=$((width * 32 / 100 < 320 ? 320 : width * 32 / 100 > 420 ? 420 : width * 32 / 100))
  pane_x=$((split_look ? sidebar_w + 30 : 0))
  xdotool mousemove --window "$window" $((pane_x + 200)) $((hub_top + 44 + 36)) click 1
  sleep 2.5
  shot 19-story-viewer
  xdotool key --window "$window" Right
  sleep 2.5
  shot 19a-story-video
  xdotool mousemove --window "$window" $((width / 2)) $((height / 2)) click 1
  sleep 3
  shot 19b-story-video-playing
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" ctrl+1
  sleep 1
  xdotool mousemove --window "$window" 40 63 click 1
  sleep 2
  xdotool mousemove --window "$window" 200 "${VESK_LOOK_READ_LATER_Y:-293}" click 1
  sleep 2
  shot 20-read-later-inbox
  # The channel feed from the Moments hub's first row (the pane in the split layout), scrolled down.
  xdotool key --window "$window" ctrl+3
  sleep 1.5
  xdotool mousemove --window "$window" "$hub_row_x" $((hub_top + 44 + 8 + 4 + 25)) click 1
  sleep 4
  shot 21-channel-feed
  xdotool mousemove --window "$window" $((width * 3 / 4)) $((height / 2))
  for _ in $(seq 1 25); do
    xdotool click 5
    sleep 0.05
  done
  sleep 2
  shot 22-channel-feed-scrolled
  # The Helper bot's mini app from its profile, in the app started afresh: the consent
  # dialog, then the panel over the loopback page, its menu, and its main button, whose press
  # makes the page ask for the back control; Escape closes it.
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  signed_in=$(grep -c "authorizationState → authorizationStateReady" "$log" || true)
  "$build_dir/bin/Vesk" "$@" >>"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    [[ $(grep -c "authorizationState → authorizationStateReady" "$log" || true) -gt $signed_in ]] && break
    sleep 0.1
  done
  window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
  xdotool windowmove "$window" 0 0 windowsize --sync "$window" "$width" "$height"
  sleep 1.5
  pane_x=$((width >= 1200 ? 450 : 350))
  xdotool mousemove --window "$window" 150 118 click 1
  sleep 1
  xdotool type --delay 30 "Helper"
  sleep 2
  xdotool mousemove --window "$window" $((width - 250)) 165 click 1
  sleep 2
  xdotool mousemove --window "$window" $((pane_x + 130)) 62 click 1
  sleep 2
  xdotool mousemove --window "$window" $(((pane_x + width) / 2)) 140 click 1
  sleep 2
  xdotool mousemove --window "$window" $(((pane_x + width) / 2)) "${VESK_LOOK_OPEN_APP_Y:-418}" click 1
  sleep 1.5
  shot 23-miniapp-consent
  xdotool mousemove --window "$window" $((width / 2 + 72)) $((height / 2 + 50)) click 1
  sleep 4
  shot 24-miniapp-panel
  panel_top=$((height / 20))
  xdotool mousemove --window "$window" $((width / 2 + 210 - 28)) $((panel_top + 24)) click 1
  sleep 1
  shot 25-miniapp-menu
  xdotool mousemove --window "$window" $((width / 2 + 210 - 28)) $((panel_top + 24)) click 1
  sleep 0.5
  xdotool mousemove --window "$window" $((width / 2)) $((height - panel_top - 36)) click 1
  sleep 1.5
  shot 26-miniapp-back-control
  xdotool key --window "$window" Escape
  sleep 1.5
  grep -q "open MiniApp" "$log" || echo "run-scripted: look: the mini app did not open" >&2
  # The profile and account pages: the hub's profile and notification rows (with the profile's
  # name editor, colour picker and birthday sheet), then the privacy page's devices, blocked
  # users and auto-delete rows. A split settings area shows each page beside the hub.
  # Back to the chat list from what the step before left open.
  for _ in 1 2 3; do
    xdotool key --window "$window" Escape
    sleep 0.7
  done
  xdotool key --window "$window" ctrl+1
  sleep 1.5
  xdotool mousemove --window "$window" 40 63 click 1
  sleep 2
  xdotool mousemove --window "$window" 45 $((height - 35)) click 1
  sleep 2
  account_split=$((width >= 1200 ? 1 : 0))
  page_x=${VESK_LOOK_PAGE_X:-$((account_split ? width - 300 : hub_x))}
  # Back from a page pushed over another (or over the hub when not split).
  account_back() { xdotool key --window "$window" Escape; sleep 1; }
  account_tap() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 2; }
  account_tap "$hub_x" 119
  shot 27-profile-editor
  account_tap "$page_x" 250
  shot 27a-one-field-editor
  account_back
  account_tap "$page_x" 541
  shot 27b-accent-colour-picker
  account_back
  account_tap "$page_x" 422
  shot 27c-birthday-sheet
  # The sheet's Cancel, at its top left; the sheet is at most 480 wide, centred at the bottom.
  account_tap $(((width - (width < 480 ? width : 480)) / 2 + 40)) $((height - 332 + 26))
  [[ $account_split -eq 1 ]] || account_back
  account_tap "$hub_x" 185
  shot 28-notification-settings
  [[ $account_split -eq 1 ]] || account_back
  account_tap "$hub_x" 238
  account_tap "$page_x" 443
  shot 29-sessions
  account_back
  account_tap "$page_x" 549
  shot 30-blocked-users
  account_back
  xdotool mousemove --window "$window" "$page_x" $((height / 2))
  for _ in $(seq 1 20); do
    xdotool click 5
    sleep 0.05
  done
  sleep 1
  # The privacy page's last row: at the bottom once scrolled, or where it stands when it all fits.
  account_tap "$page_x" $((height - 64 < 761 ? height - 64 : 761))
  shot 31-auto-delete
  account_back
  # The appearance pages: the appearance and display rows of the settings hub (above the
  # translation row), the app icon and font rows of the appearance page, and the font pages.
  open_hub_row() {
    for _ in 1 2 3; do
      xdotool key --window "$window" Escape
      sleep 0.5
    done
    xdotool key --window "$window" ctrl+1
    sleep 1
    xdotool mousemove --window "$window" 40 63 click 1
    sleep 2
    xdotool mousemove --window "$window" 45 $((height - 35)) click 1
    sleep 2
    xdotool mousemove --window "$window" "$hub_x" $((height / 2))
    for _ in $(seq 1 20); do
      xdotool click 5
      sleep 0.05
    done
    sleep 1
    xdotool mousemove --window "$window" "$hub_x" "$1" click 1
    sleep 2
  }
  translation_y=${VESK_LOOK_TRANSLATION_ROW_Y:-$((height >= 900 ? 570 : height - 284))}
  appearance_y=$((translation_y - 104))
  # Each page anew from the hub: the appearance page's own rows push over it, in its place.
  # (in the settings' own detail pane on a wide window); larger text moves its rows down.
  page_x=${VESK_LOOK_PAGE_X:-$((width >= 1200 ? (width + 875) / 2 : hub_x))}
  big=$([[ -n "${VESK_LOOK_FONT_SCALE:-}" ]] && echo 1 || echo 0)
  icon_y=$((338 + big * 14))
  font_y=$((427 + big * 20))
  open_hub_row "$appearance_y"
  shot 32-appearance
  xdotool mousemove --window "$window" "$page_x" "$icon_y" click 1
  sleep 2
  shot 32a-app-icon
  open_hub_row "$appearance_y"
  xdotool mousemove --window "$window" "$page_x" "$font_y" click 1
  sleep 2
  shot 32b-fonts
  for row in 1 2 3 4; do
    open_hub_row "$appearance_y"
    xdotool mousemove --window "$window" "$page_x" "$font_y" click 1
    sleep 2
    xdotool mousemove --window "$window" "$page_x" $((68 + row * 52)) click 1
    sleep 2.5
    shot "32c-font-page-$row"
  done
  open_hub_row "$appearance_y"
  xdotool mousemove --window "$window" "$page_x" $((height / 2))
  for _ in $(seq 1 20); do
    xdotool click 5
    sleep 0.05
  done
  sleep 1
  shot 32d-appearance-end
  open_hub_row $((translation_y - 52))
  shot 33-display
  xdotool mousemove --window "$window" "$page_x" $((height / 2))
  for _ in $(seq 1 20); do
    xdotool click 5
    sleep 0.05
  done
  sleep 1
  shot 33a-display-end
  look_call
  look_forums
  echo "run-scripted: look: screenshots in $shots"
  exit 0
fi

if [[ $check -eq 0 && $tour -eq 0 ]]; then
  exec "$build_dir/bin/Vesk" "$@"
fi

if [[ $tour -eq 1 ]]; then
  # A display of its own; the stand-in writes every request it is asked into the journal.
  journal="$profile/requests.jsonl"
  shots="$profile/tour"
  mkdir -p "$shots"
  export VESK_FAKE_TD_JOURNAL="$journal"
  # The system's URL opener is a stand-in that records the links it is handed.
  opened="$profile/opened-links.txt"
  mkdir -p "$profile/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$opened" > "$profile/bin/xdg-open"
  chmod +x "$profile/bin/xdg-open"
  export PATH="$profile/bin:$PATH"
  # The shell's openers log each entry asked for ("open ImageViewer (no target)").
  export QT_LOGGING_RULES="$QT_LOGGING_RULES;vesk.app.openers.info=true"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY QT_QUICK_BACKEND
  export QSG_RHI_BACKEND=opengl
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  read -r display_number <&3
  export DISPLAY=":$display_number"
  log="$profile/vesk.log"
  "$build_dir/bin/Vesk" "$@" >"$log" 2>&1 &
  pid=$!
  clip_pid=""
  cleanup() {
    [[ -z "$clip_pid" ]] || kill -TERM "$clip_pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill -TERM "$xvfb_pid" 2>/dev/null || true
  }
  trap cleanup EXIT
  shot() { ffmpeg -loglevel error -y -f x11grab -video_size 1000x800 -i "$DISPLAY" -frames:v 1 "$shots/$1.png" || true; }
  # Waits up to 5 s for a sendMessage holding $1, then screenshots it as $2; the request is left in $sent.
  sent_with() {
    for _ in $(seq 1 50); do
      grep -F '"@type":"sendMessage"' "$journal" 2>/dev/null | grep -qF "$1" && break
      sleep 0.1
    done
    sleep 1
    shot "$2"
    sent=$(grep -F '"@type":"sendMessage"' "$journal" 2>/dev/null | grep -F "$1" | tail -n 1 || true)
  }
  fail() {
    echo "run-scripted: tour: $1; log: $log, screenshots: $shots" >&2
    tail -n 30 "$log" >&2
    exit 1
  }
  for _ in $(seq 1 300); do
    grep -q "authorizationState → authorizationStateReady" "$log" && break
    kill -0 "$pid" 2>/dev/null || fail "the app ended before it signed in"
    sleep 0.1
  done
  window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
  [[ -n "$window" ]] || fail "no window"
  xdotool windowmove "$window" 0 0 windowsize --sync "$window" 1000 800
  sleep 1.5
  if [[ "${VESK_LOOK_LOCK:-0}" == 1 ]]; then
    shot 00-lock-gate
    xdotool key --window "$window" 1 2
    sleep 0.5
    shot 00-pin-pad
    xdotool key --window "$window" 3 4
    sleep 1
  fi
  shot 01-chat-list
  # The first chat under the sponsored row, then the conversation it opens in the pane.
  xdotool mousemove --window "$window" 200 "${VESK_TOUR_FIRST_ROW_Y:-240}" click 1
  sleep 2
  shot 02-conversation
  # Back through the history with the wheel, a notch at a time.
  xdotool mousemove --window "$window" 670 400
  for _ in $(seq 1 60); do
    xdotool click 4
    sleep 0.05
  done
  sleep 1
  shot 03-scrolled-back
  # A text into the composer, sent with Enter.
  text="Sent by the scripted tour $(date +%s)"
  xdotool mousemove --window "$window" 670 "${VESK_TOUR_COMPOSER_Y:-715}" click 1
  sleep 0.3
  xdotool type --delay 15 "$text"
  xdotool key Return
  sent_with "$text" 04-sent
  [[ -n "$sent" ]] || fail "the typed text was not sent"
  # Formatted text with an emoji: the first word made bold from the keyboard, then sent with Enter.
  xdotool type --delay 15 "Formatted"
  xdotool key shift+Home ctrl+b End
  # A character outside the keymap is typed through a keycode that xdotool maps for it and
  # unmaps again; the pause lets the app read the mapping before it goes.
  xdotool type --delay 15 " text "
  xdotool type --delay 400 "😀"
  xdotool type --delay 15 " tour"
  xdotool key Return
  sent_with "Formatted text" 05-sent-formatted
  [[ -n "$sent" ]] || fail "the formatted text was not sent"
  python3 - "$sent" <<'PY' || fail "the formatted text was sent with the wrong text or entities"
import json, sys
request = json.loads(sys.argv[1])
text = request["input_message_content"]["text"]
assert text["text"] == "Formatted text \U0001F600 tour", text
bold = [e for e in text["entities"] if e["type"]["@type"] == "textEntityTypeBold"]
assert [(e["offset"], e["length"]) for e in bold] == [(0, 9)], text["entities"]
PY
  # A picture pasted into the composer opens the media send sheet; its button sends it.
  xclip -quiet -selection clipboard -t image/png -i "$root/tests/support/world/media/avatar.png" &
  clip_pid=$!
  sleep 0.5
  xdotool key ctrl+v
  sleep 3
  kill -0 "$pid" 2>/dev/null || fail "the app ended when the media send sheet opened"
  shot 06-send-sheet
  # The sheet's send button: the sheet is 86 % of the window high and centred.
  xdotool mousemove --window "$window" 500 712 click 1
  for _ in $(seq 1 50); do
    grep -F '"@type":"sendMessage"' "$journal" 2>/dev/null | grep -qF inputMessagePhoto && break
    sleep 0.1
  done
  sleep 1
  shot 07-sent-photo
  kill -0 "$pid" 2>/dev/null || fail "the app ended after the photo was sent"
  grep -F '"@type":"sendMessage"' "$journal" | grep -qF inputMessagePhoto || fail "the pasted picture was not sent"
  # Keys: Ctrl+F in the open chat searches in it (not the list); Escape closes the bar, then
  # the chat. Ctrl+F on the list opens the global search; Escape with text clears the field
  # and keeps the search open, so the next word is searched alone.
  # Waits up to 3 s for a request of type $1 holding the query $2.
  asked() {
    for _ in $(seq 1 30); do
      grep -F "\"@type\":\"$1\"" "$journal" 2>/dev/null | grep -qF "\"query\":\"$2\"" && return 0
      sleep 0.1
    done
    return 1
  }
  xdotool mousemove --window "$window" 670 "${VESK_TOUR_COMPOSER_Y:-715}" click 1
  sleep 0.3
  xdotool key ctrl+f
  sleep 0.5
  xdotool type --delay 15 "Earlier"
  asked searchChatMessages Earlier || fail "Ctrl+F in the open chat did not search it"
  shot 08-find-in-chat
  xdotool key Escape
  sleep 0.3
  xdotool key Escape
  sleep 0.8
  xdotool key ctrl+f
  sleep 0.8
  xdotool type --delay 15 "Dana"
  asked searchChats Dana || fail "Ctrl+F on the list did not open the search"
  xdotool key Escape
  sleep 0.3
  xdotool type --delay 15 "Gus"
  asked searchChats Gus || fail "Escape did not clear the search field (or closed the search)"
  shot 09-search-after-escape
  ! asked searchChats DanaG || fail "Escape left the search text in place"
  xdotool key Escape
  sleep 0.3
  xdotool key Escape
  sleep 0.5
  grep -qF '"@type":"openChat"' "$journal" || fail "no chat was opened"
  [[ $(grep -cF '"@type":"getChatHistory"' "$journal") -ge 3 ]] || fail "no older pages were loaded while scrolling back"

  # Clicks the points ("x,y") in turn until the check (a command) passes; false when none did.
  click_until() {
    local check=$1 point
    shift
    for point in "$@"; do
      xdotool mousemove --window "$window" "${point%,*}" "${point#*,}" click 1
      for _ in 1 2 3 4; do
        sleep 0.25
        eval "$check" && return 0
      done
    done
    return 1
  }
  # Points of a row from x0 to x1 in steps of 20 at height y.
  row_points() { local x; for ((x = $1; x <= $2; x += 20)); do echo "$x,$3"; done; }
  count_of() { grep -cF "\"@type\":\"$1\"" "$journal" || true; }
  # The global search from the list's search pill opens in the detail pane: the field, the
  # tabs, then the rows.
  search_for() {
    xdotool mousemove --window "$window" 200 "${VESK_TOUR_SEARCH_PILL_Y:-118}" click 1
    sleep 0.8
    xdotool type --delay 15 "$1"
    sleep 1.5
  }
  result_rows() { local y; for y in 165 225 285 345; do echo "600,$y"; done; }
  # Opens a chat by its title from the global search.
  open_by_search() {
    search_for "$1"
    local before
    before=$(count_of openChat)
    click_until '[[ $(count_of openChat) -gt $before ]]' $(result_rows) || fail "\"$1\" did not open from the search"
    sleep 1.5
  }

  shot 10-after-the-keys
  # A link sent as text, then clicked in its bubble: the system's opener (a stand-in that
  # records what it is handed) receives it.
  open_by_search "Eli Brooks"
  xdotool mousemove --window "$window" 670 "${VESK_TOUR_COMPOSER_Y:-715}" click 1
  sleep 0.3
  xdotool type --delay 15 "https://example.org/tour"
  xdotool key Return
  sent_with "example.org/tour" 10b-link-sent
  [[ -n "$sent" ]] || fail "the link was not sent"
  # The link starts a little right of the bubble's left edge; the middle of the row first.
  click_until 'grep -qF "https://example.org/tour" "$opened" 2>/dev/null' 770,652 \
    $(row_points 700 920 652) $(row_points 700 920 640) $(row_points 700 920 664) \
    || fail "the clicked link did not reach the system's opener"
  shot 11-link-opened

  # A reaction chip under the newest message of a group: a click adds the reaction.
  open_by_search "Design Team"
  shot 12-design-team
  before=$(count_of addMessageReaction)
  click_until '[[ $(count_of addMessageReaction) -gt $before ]]' \
    $(for y in 668 660 652 644 636 628 620 612; do row_points 760 940 "$y"; done) \
    || fail "no reaction chip toggled its reaction"
  sleep 1
  shot 13-reaction-added

  # A message found by the global search opens its chat around it.
  search_for "Bring the map"
  # The messages tab.
  xdotool mousemove --window "$window" 467 110 click 1
  sleep 1.5
  shot 14-search-messages
  before=$(count_of getMessage)
  # Nothing but a message matches the text, so a chat that opens around a message (getMessage)
  # came from that hit.
  click_until '[[ $(count_of getMessage) -gt $before ]]' $(result_rows) \
    || fail "no found message opened its chat around it"
  sleep 1.5
  shot 15-search-hit-opened

  # A photo of the photo channel: the tap reaches the image viewer's entry.
  open_by_search "Photo of the Day"
  shot 16-photo-channel
  click_until 'grep -qE "open ImageViewer" "$log"' $(for y in 600 520 440 360 280; do row_points 420 700 "$y"; done) \
    || fail "no photo tap reached the image viewer's entry"
  sleep 0.8
  shot 17-photo-opened
  echo "run-scripted: tour done: a chat opened from the list, scrolled back, sent \"$text\", a formatted text with an emoji and a pasted picture, found in the chat and cleared the search with the keyboard, clicked a link, added a reaction, opened a found message and tapped a photo; screenshots: $shots"
  exit 0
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
