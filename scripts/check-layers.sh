#!/bin/sh
# Checks that every #include "..." between the folders of a source tree points down the
# layers. Usage: check-layers.sh [SRC] (default src). Prints one line per include against
# the order, naming the file, the include and the rule, and ends with status 1; 0 when
# all is in order.
#
# The layers are the folders of src/; under src/host/ each host's folder is a layer of its
# own (host/sdl, host/web, ...), which may include the shared layers below it but never
# another host. This table is the one place they are written down, lowest first; the
# HACKING table of layers states the same order. "host/*" stands for every host.
may_include() {  # the layers the files of layer $1 may include besides their own
  case $1 in
    pc) echo "" ;;
    gfx) echo "pc" ;;
    gui | input) echo "pc, gfx" ;;
    game) echo "pc, gfx, gui, input" ;;
    shell) echo "pc, gfx, gui, input, game" ;;
    run) echo "pc" ;;
    record) echo "pc, run" ;;
    host/*) echo "pc, run, record" ;;
    app) echo "pc, gfx, gui, input, game, shell, run, record, host/*" ;;
    records) echo "pc, gfx, gui, input, game, shell, run, record, app" ;;
    *) return 1 ;;
  esac
}

# The layer of a path under src/: its first folder, or host/NAME under host/.
layer_of() {
  case $1 in
    host/*/*) echo "host/$(echo "$1" | cut -d/ -f2)" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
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
  layer=$(layer_of "$rel")
  if [ -z "$layer" ] || ! allowed=$(may_include "$layer"); then
    case $rel in
      host/*) echo "$file: host/ holds only the hosts' folders, one a host" ;;
      */*) echo "$file: ${rel%%/*}/ is not a layer's folder (the table is in scripts/check-layers.sh)" ;;
      *) echo "$file: $src/ is not a layer's folder (the table is in scripts/check-layers.sh)" ;;
    esac
    faults=$((faults + 1))
    continue
  fi
  # "N PATH" for each #include "PATH" of the file.
  includes=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1 \2/')
  while read -r line inc; do
    [ -n "$line" ] || continue
    case $inc in
      */*) to=$(layer_of "$inc") ;;
      *) continue ;;  # beside the file, in its own folder
    esac
    [ "$to" = "$layer" ] && continue
    case ", $allowed, " in
      *", $to, "*) continue ;;
    esac
    case $to in
      host/*) case ", $allowed, " in *", host/*, "*) continue ;; esac ;;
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
