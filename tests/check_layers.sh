#!/usr/bin/env bash
# Checks that includes point only down the layers of src/: app, then the features (search, files,
# shell), then ui, then base. A feature may include its own folder but no other feature; base
# includes no Qt. Prints every include that points the wrong way and fails if there is one.
# Usage: check_layers.sh <src folder>
set -euo pipefail
src=${1:?usage: check_layers.sh <src folder>}

rank() {
  case $1 in
    base) echo 0 ;;
    ui) echo 1 ;;
    search | files | shell) echo 2 ;;
    app) echo 3 ;;
    *) echo -1 ;;
  esac
}

bad=0
while IFS= read -r -d '' file; do
  from=${file#"$src"/}
  from=${from%%/*}
  from_rank=$(rank "$from")
  if [ "$from_rank" -lt 0 ]; then
    echo "$file: a folder outside the layers"
    bad=1
    continue
  fi
  while IFS= read -r line; do
    number=${line%%:*}
    target=$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]+)[">].*/\1\2/p' <<<"${line#*:}")
    kind=${target:0:1}
    path=${target:1}
    if [ "$kind" = '<' ]; then
      # Qt's headers all begin with a Q, or sit in a Qt folder.
      if [ "$from" = base ] && [[ $path =~ ^(Q[A-Za-z]|Qt) ]]; then
        echo "$file:$number: base includes Qt: <$path>"
        bad=1
      fi
      continue
    fi
    to=${path%%/*}
    [ "$to" = "$path" ] && continue # a header beside the file
    to_rank=$(rank "$to")
    if [ "$to_rank" -lt 0 ]; then
      continue
    fi
    if [ "$to" != "$from" ] && [ "$to_rank" -ge "$from_rank" ]; then
      echo "$file:$number: $from includes $to: \"$path\""
      bad=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0 | sort -z)

if [ "$bad" -ne 0 ]; then
  echo "Includes must point down: app -> search, files, shell -> ui -> base."
  exit 1
fi
echo "Every include points down the layers."
