#!/usr/bin/env bash
# Fails when a file of a client/ component includes (C++) or imports (QML) a component above
# its own. The order below is the README's layer map, lowest first; a component may use
# only itself and those before it.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

layers=(platform l10n tdlib theme components chat/stickers legal ads settings chats chat/links
        chat/media chat/bubbles chat/composer chat/conversation auth desktop update notifications
        contacts profile channels moments read_later call summary miniapp app)
# Folders whose sub-folders are the components.
grouped=(chat)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

# QML module name of a component: Vesk.ReadLater -> read_later, Vesk.Chat.Bubbles -> chat/bubbles.
component_of_module() {
  sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' <<<"$1" | tr '[:upper:]' '[:lower:]' | tr '.' '/'
}

is_grouped() {
  local g
  for g in "${grouped[@]}"; do [[ "$1" == "$g" ]] && return 0; done
  return 1
}

status=0
cd "$root/client"
components=()
for folder in */; do
  folder=${folder%/}
  if is_grouped "$folder"; then
    for sub in "$folder"/*/; do components+=("${sub%/}"); done
  else
    components+=("$folder")
  fi
done
for component in "${components[@]}"; do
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
    grep -rnoE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z0-9_]+/([a-z0-9_]+/)?' "$component" \
      | sed -E 's/^([^:]+):([0-9]+):.*"([a-z0-9_/]+)\/$/\1:\2:\3/' \
      | while IFS=: read -r file line used; do
          # chat/stickers/x.h names the component chat/stickers; tdlib/x.h names tdlib.
          top=${used%%/*}
          if is_grouped "$top" && [[ "$used" == */* ]]; then
            echo "$file:$line:$used"
          else
            echo "$file:$line:$top"
          fi
        done
    grep -rnoE --include='*.qml' '^[[:space:]]*import[[:space:]]+Vesk\.[A-Za-z0-9.]+' "$component" \
      | while IFS=: read -r file line text; do
          echo "$file:$line:$(component_of_module "${text##*Vesk.}")"
        done
  )
done
if (( status == 0 )); then
  echo "layers: every include and import goes downward"
fi
exit $status
