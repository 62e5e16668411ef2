#!/usr/bin/env bash
# The Debian package: builds it from the build folder, unpacks it into a scratch root, checks
# its dependencies, its desktop entry and metainfo, and starts the unpacked program to its
# first screen, with its libraries and TDLib taken from the package and nothing from the
# build folder.
#
#   package_test.sh <build folder>
set -euo pipefail
build="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# gzip keeps the test quick; the release package is compressed with xz.
(cd "$build" && cpack -G DEB -B "$scratch/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$scratch/cpack.log" 2>&1) \
  || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$scratch"/out/*.deb)"
[[ -f "$deb" ]] || fail "no package was made"

depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6core6 libqt6quick6 qt6-qpa-plugins qt6-wayland qml6-module-qtquick-controls libc6; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -q "vesk\|libvesk\|tdjson" <<<"$depends" && fail "Depends names the package's own libraries: $depends"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/Vesk usr/lib/vesk/libApp.so usr/lib/vesk/libAppShell.so usr/lib/vesk/libtdjson.so \
  usr/share/applications/dev.vesk.Vesk.desktop usr/share/metainfo/dev.vesk.Vesk.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/dev.vesk.Vesk.svg usr/share/icons/hicolor/16x16/apps/dev.vesk.Vesk.png \
  usr/share/icons/hicolor/512x512/apps/dev.vesk.Vesk.png; do
  [[ -e "$root/$file" ]] || fail "the package lacks /$file"
done
# Read whole first: grep -q ending a pipe early would fail it under pipefail.
program_dynamic="$(readelf -d "$root/usr/bin/Vesk")"
library_dynamic="$(readelf -d "$root/usr/lib/vesk/libApp.so")"
grep -q 'RUNPATH.*\$ORIGIN/../lib/vesk' <<<"$program_dynamic" || fail "the program's RUNPATH is not relative"
grep -q "$build" <<<"$library_dynamic" && fail "a library still points into the build folder"

desktop-file-validate "$root/usr/share/applications/dev.vesk.Vesk.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/dev.vesk.Vesk.metainfo.xml" || fail "the metainfo is not valid"

# The unpacked program, with a home of its own, to its first screen.
home="$scratch/home"
mkdir -p "$home"
chmod 700 "$home"
log="$scratch/vesk.log"
env -u VESK_TDJSON -u LD_LIBRARY_PATH HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home" TMPDIR="$home" QT_QPA_PLATFORM=offscreen \
  "$root/usr/bin/Vesk" >"$log" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -q "showing the terms sheet" "$log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "the unpacked program ended before its first screen"; }
  sleep 0.1
done
grep -q "showing the terms sheet" "$log" || { cat "$log" >&2; fail "the unpacked program showed no first screen"; }
maps="$(cat "/proc/$pid/maps")"
grep -q "$root/usr/lib/vesk/libApp.so" <<<"$maps" || fail "the program did not load the package's libraries"
grep -q "$build/lib/" <<<"$maps" && fail "the program loaded libraries of the build folder"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[[ $status -eq 0 ]] || { cat "$log" >&2; fail "the unpacked program ended with status $status"; }
echo "package test: $(basename "$deb") unpacks and runs"
