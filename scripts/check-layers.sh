#!/usr/bin/env bash
# Checks the components' links, includes, imports and resources against the layer map
# (client/layers.txt); see scripts/check_layers.py.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/check_layers.py" "$@"
