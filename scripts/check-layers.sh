#!/bin/sh
# Checks that every #include "..." between the folders of a source tree points down the
# layers. Usage: check-layers.sh [SRC] (default src). Prints one line per include against
# the order, naming the file, the include and the rule, and ends with status 1; 0 when
# all is in order.
#
# The layers are the folders of src/ (a file's layer is its first folder, so src/host/sdl/
# is in host). This table is the one place they are written down, lowest first; the
# README's table of layers states the same order.
may_include() {  # the layers the files of layer $1 may include besides their own
  case $1 in
    pc) echo "" ;;
    gfx) echo "pc" ;;
    gui | input) echo "pc, gfx" ;;
    game) echo "pc, gfx, gui, input" ;;
    shell) echo "pc, gfx, gui, input, game" ;;
    host) echo "pc" ;;
    app) echo "pc, gfx, gui, input, game, shell, host" ;;
    records) echo "pc, gfx, gui, input, game, shell, host, app" ;;
    *) return 1 ;;
  esac
}

src=${1:-src}
if [ ! -d "$src" ]; then
  echo "check-layers: no folder $src" >&2
  exit 2
fi

faults=0
for file in $(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort); do
  rel=${file#"$src"/}
  layer=${rel%%/*}
  if [ "$layer" = "$rel" ] || ! allowed=$(may_include "$layer"); then
    [ "$layer" = "$rel" ] && layer="$src"
    echo "$file: $layer/ is not a layer's folder (the table is in scripts/check-layers.sh)"
    faults=$((faults + 1))
    continue
  fi
  # "N PATH" for each #include "PATH" of the file.
  includes=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1 \2/')
  while read -r line inc; do
    [ -n "$line" ] || continue
    case $inc in
      */*) to=${inc%%/*} ;;
      *) continue ;;  # beside the file, in its own folder
    esac
    [ "$to" = "$layer" ] && continue
    case ", $allowed, " in
      *", $to, "*) continue ;;
    esac
    echo "$file:$line: #include \"$inc\" breaks the layers: $layer may include only $layer${allowed:+, $allowed}"
    faults=$((faults + 1))
  done <<EOF
$includes
EOF
done

if [ "$faults" -ne 0 ]; then
  echo "$faults fault(s) against the layers"
  exit 1
fi
