#!/bin/sh
# Runs a command on a private D-Bus session bus with an unlocked gnome-keyring Secret Service
# whose keyrings and sockets live in a temporary directory, removed afterwards.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/run" "$dir/data"
export XDG_RUNTIME_DIR="$dir/run" XDG_DATA_HOME="$dir/data"
dbus-run-session -- sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
