#!/bin/sh
# Runs a test program that loads the real TDLib in a private network namespace in which
# only loopback is up: TDLib tries to reach its service as soon as it has parameters, and
# no test may send traffic beyond this machine. Where such a namespace cannot be made, the
# test is skipped (status 77), never run with the network.
set -u
if [ "$(id -u)" -eq 0 ]; then
  isolate="unshare --net"
else
  isolate="unshare --net --map-root-user"
fi
skip() {
  echo "SKIPPED: $1 loads the real TDLib and runs only in a private network namespace: $2" >&2
  exit 77
}
command -v unshare >/dev/null 2>&1 && command -v ip >/dev/null 2>&1 \
  || skip "$1" "unshare and ip (util-linux, iproute2) are missing"
why=$($isolate ip link set lo up 2>&1 </dev/null) || skip "$1" "none can be made here ($why)"
exec $isolate sh -c 'ip link set lo up && exec "$@"' sh "$@"
