#!/usr/bin/env bash
# Installs everything the build, the app and the tests need. Idempotent and quiet when
# everything is present already.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VESK_BUILD_DIR:-$root/build}"
tdlib_dir="$build_dir/tdlib"

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config git
  # the layer check (scripts/check_layers.py) and the format check (scripts/check-format.sh)
  python3 clang-format-14
  # UI toolkit
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev qt6-multimedia-dev qt6-tools-dev qt6-5compat-dev qt6-shadertools-dev
  qt6-webengine-dev qt6-webchannel-dev qt6-qpa-plugins
  # the user's position for the location picker (geoclue, NMEA sources)
  qt6-positioning-dev libqt6positioning6-plugins libgl-dev libxkbcommon-dev libfontconfig-dev
  # WEBP stickers and pictures
  qt6-image-formats-plugins
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qtqml qml6-module-qtqml-models
  qml6-module-qtquick-shapes qml6-module-qt5compat-graphicaleffects qml6-module-qt-labs-qmlmodels qml6-module-qtcore
  qml6-module-qttest qml6-module-qtmultimedia qml6-module-qtwebengine qml6-module-qtwebchannel
  qml6-module-qt-labs-platform qml6-module-qt-labs-settings qml6-module-qtquick-particles
  # the file dialogs where no desktop gives native ones: Qt's own dialog lists folders with it
  qml6-module-qt-labs-folderlistmodel
  # async
  qcoro-qt6-dev
  # media, crypto, keychain, stickers, QR, phone numbers
  libwebrtc-audio-processing-dev libssl-dev qtkeychain-qt6-dev libgcrypt20-dev libsecret-1-dev
  librlottie-dev zlib1g-dev libpng-dev libqrencode-dev libzxing-dev libphonenumber-dev
  # keyword rules: PCRE2 with its match limits
  libpcre2-dev
  # video stickers: FFmpeg demuxing and the libvpx VP9 decoder, which keeps the alpha plane
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # date labels are tested in a zone with a clock change
  tzdata
  xvfb xauth xdotool xclip dbus dbus-x11 gnome-keyring
  # the OpenGL scene graph under Xvfb (Mesa's software GL)
  libgl1-mesa-dri libglx-mesa0
  # tests that load the real TDLib run in a private network namespace
  util-linux iproute2
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji ffmpeg
  # audio and video playback through Qt Multimedia's GStreamer backend: Ogg/Opus and Vorbis
  # (base), MP3, FLAC, WebM, the sinks and the HTTP source that plays a video through the
  # loopback stream server (good), AAC and the rest (bad, libav: H.264 and VP9 decoding)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  # call devices: PulseAudio's client library (duplex audio), XRandR (monitors for screen sharing);
  # the audio test's null sink (pulseaudio) and the screen capture test's window manager (openbox)
  libpulse-dev libxrandr-dev libxfixes-dev libxext-dev pulseaudio openbox
  # TDLib comes from npm
  nodejs npm
  # the install and its package: icons drawn from the SVG mark, the entry's and the metainfo's
  # checks; the Wayland platform plugin and a headless compositor for its test
  librsvg2-bin desktop-file-utils appstream qt6-wayland weston
  # a later start's startup id handed to the window on X11
  libxcb1-dev
  # the test that reads the window's startup id
  x11-utils
)
# The sanitizer build and its fuzz targets (VESK_SANITIZE=1) use clang and its runtimes;
# llvm-symbolizer (llvm) puts file and line into the sanitizers' reports.
if [[ "${VESK_SANITIZE:-0}" == 1 ]]; then
  packages+=(clang libclang-rt-14-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  # node and npm may come from outside Debian on some machines
  if command -v npm >/dev/null 2>&1; then
    filtered=()
    for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
    missing=("${filtered[@]}")
  fi
fi
if ((${#missing[@]})); then
  echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=""
  [[ $(id -u) -eq 0 ]] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# TDLib: the prebuilt JSON library and its TypeScript declarations, pinned and checked.
tdlib_version="0.1008065.0"
lib_sha="d8f3282e4160580ffcdeaac95ac930ece51904b8fb595da109992e3f87ad903e"
types_sha="8579c50ef44e602fafee6bdb21c99eea4734e35bdf666530172afd3aa90dd92f"
lib_file="$tdlib_dir/node_modules/@prebuilt-tdlib/linux-x64-glibc/libtdjson.so"
types_file="$tdlib_dir/node_modules/@prebuilt-tdlib/types/tdlib-types.d.ts"

sha_of() { sha256sum "$1" 2>/dev/null | cut -d' ' -f1; }

if [[ "$(sha_of "$lib_file")" != "$lib_sha" || "$(sha_of "$types_file")" != "$types_sha" ]]; then
  echo "setup: installing TDLib $tdlib_version from npm"
  mkdir -p "$tdlib_dir"
  (cd "$tdlib_dir" && npm install --no-save --no-package-lock --silent --no-audit --no-fund \
      "@prebuilt-tdlib/linux-x64-glibc@$tdlib_version" "@prebuilt-tdlib/types@$tdlib_version" >/dev/null)
  got=$(sha_of "$lib_file")
  if [[ "$got" != "$lib_sha" ]]; then
    echo "setup: libtdjson.so has sha256 '${got:-missing}', expected $lib_sha; refusing it" >&2
    rm -f "$lib_file"
    exit 1
  fi
  got=$(sha_of "$types_file")
  if [[ "$got" != "$types_sha" ]]; then
    echo "setup: tdlib-types.d.ts has sha256 '${got:-missing}', expected $types_sha; refusing it" >&2
    rm -f "$types_file"
    exit 1
  fi
fi

# The app finds libtdjson.so in its own library folder.
mkdir -p "$build_dir/lib"
if ! cmp -s "$lib_file" "$build_dir/lib/libtdjson.so"; then
  cp "$lib_file" "$build_dir/lib/libtdjson.so"
fi
