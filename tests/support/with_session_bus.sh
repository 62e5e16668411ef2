#!/bin/sh
# Runs a command on a private D-Bus session bus, which ends with it.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/run"
export XDG_RUNTIME_DIR="$dir/run"
dbus-run-session -- "$@"
