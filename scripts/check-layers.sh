#!/usr/bin/env bash
# Fails when a file of a client/ component includes (C++) or imports (QML) a component above
# its own. The order below is the README's layer map, lowest first; a component may use
# only itself and those before it.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

layers=(platform l10n tdlib theme components chat legal ads settings chats auth desktop update
        notifications contacts profile channels moments read_later call summary miniapp app)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

# QML module name of a component: Vesk.ReadLater -> read_later.
component_of_module() {
  sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' <<<"$1" | tr '[:upper:]' '[:lower:]'
}

status=0
cd "$root/client"
for component in */; do
  component=${component%/}
  if [[ -z "${rank[$component]+x}" ]]; then
    echo "layers: client/$component is not in the layer map (scripts/check-layers.sh)" >&2
    status=1
    continue
  fi
  own=${rank[$component]}
  while IFS=: read -r file line used; do
    [[ -n "$file" ]] || continue
    if [[ -n "${rank[$used]+x}" ]] && (( rank[$used] > own )); then
      echo "layers: client/$file:$line: $component uses $used, which is above it" >&2
      status=1
    fi
  done < <(
    grep -rnoE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z0-9_]+/' "$component" \
      | sed -E 's/^([^:]+):([0-9]+):.*"([a-z0-9_]+)\/$/\1:\2:\3/'
    grep -rnoE --include='*.qml' '^[[:space:]]*import[[:space:]]+Vesk\.[A-Za-z0-9]+' "$component" \
      | while IFS=: read -r file line text; do
          echo "$file:$line:$(component_of_module "${text##*Vesk.}")"
        done
  )
done
if (( status == 0 )); then
  echo "layers: every include and import goes downward"
fi
exit $status
