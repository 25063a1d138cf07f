#!/usr/bin/env bash
# The libraries of the Windows build, static, cross-compiled with mingw-w64 from Debian's
# own sources into build-windows-deps/ (prefix/ is what the build uses): SDL2 and libpng
# from their source packages, googletest from /usr/src/googletest; zlib is Debian's mingw
# package. The sources come through apt with deb-src lines derived from the machine's own
# package sources, held in memory only: no file names a mirror. Built once, then cached.
# Run by scripts/install-deps.sh windows, which installs the tools first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build-windows-deps
prefix=$deps/prefix
jobs=${JOBS:-4}
recipe="sdl2 libpng1.6 googletest static, recipe 1"
if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$recipe" ]; then exit 0; fi

# apt with a state of its own; the source list is a memory file that apt-get inherits.
apt_dir=$deps/apt
rm -rf "$apt_dir" "$deps/src"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$deps/src"
with_sources() {
  python3 - "$@" <<'PY'
import glob, os, re, sys

lines = []
def add(uris, suites, components, options):
    for uri in uris:
        for suite in suites:
            lines.append(" ".join(["deb-src"] + (["[%s]" % " ".join(options)] if options else [])
                                  + [uri, suite] + components))

# One-line sources: every "deb" line again as "deb-src".
for name in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    if not os.path.isfile(name):
        continue
    for line in open(name):
        words = line.split("#", 1)[0].split()
        if words and words[0] == "deb":
            lines.append(" ".join(["deb-src"] + words[1:]))
# deb822 sources: each enabled stanza of type deb.
for name in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for stanza in re.split(r"\n[ \t]*\n", open(name).read()):
        fields, key = {}, None
        for line in stanza.splitlines():
            if line.startswith("#"):
                continue
            if line[:1].isspace() and key:
                fields[key] += " " + line.strip()
            elif ":" in line:
                key, value = line.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        options = ["signed-by=" + fields["signed-by"]] if "signed-by" in fields else []
        add(fields.get("uris", "").split(), fields.get("suites", "").split(),
            fields.get("components", "").split(), options)
if not lines:
    sys.exit("build-windows-deps: the machine's apt sources name no deb archive")
fd = os.memfd_create("sources.list", 0)  # inherited by apt-get: no MFD_CLOEXEC
os.write(fd, ("\n".join(lines) + "\n").encode())
args = [a.replace("@SOURCES@", "/proc/self/fd/%d" % fd) for a in sys.argv[1:]]
os.execvp(args[0], args)
PY
}
apt_options=(-o Dir::Etc::SourceList=@SOURCES@ -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -q)
echo "build-windows-deps: reading the source indexes"
with_sources apt-get "${apt_options[@]}" update >/dev/null

# The newest version of a source package that the mirror serves (a security index may
# name one that is not there yet).
fetch() {
  local package=$1 version
  for version in $(with_sources apt-cache "${apt_options[@]}" showsrc "$package" |
    sed -n 's/^Version: //p' | sort -rVu); do
    if (cd "$deps/src" && with_sources apt-get "${apt_options[@]}" source "$package=$version" \
      >/dev/null 2>&1); then
      echo "build-windows-deps: $package $version"
      return 0
    fi
  done
  echo "build-windows-deps: no source of $package could be fetched" >&2
  return 1
}
fetch libsdl2
fetch libpng1.6
rm -rf "$apt_dir"  # the indexes are large, and named after the mirror

cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTAVO_WINDOWS_PREFIX="$prefix"
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -Wno-dev)
build() {
  local name=$1 source=$2
  shift 2
  echo "build-windows-deps: building $name"
  cmake -S "$source" -B "$deps/build/$name" "${cross[@]}" "$@" >"$deps/build-$name.log" 2>&1 &&
    cmake --build "$deps/build/$name" -j "$jobs" >>"$deps/build-$name.log" 2>&1 &&
    cmake --install "$deps/build/$name" >>"$deps/build-$name.log" 2>&1 || {
    tail -n 30 "$deps/build-$name.log" >&2
    echo "build-windows-deps: $name failed, the log is $deps/build-$name.log" >&2
    return 1
  }
}
rm -rf "$deps/build" "$prefix"
build sdl2 "$(echo "$deps"/src/libsdl2-*/)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
build libpng "$(echo "$deps"/src/libpng1.6-*/)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
build googletest /usr/src/googletest -DBUILD_GMOCK=ON
rm -rf "$deps/build"
echo "$recipe" >"$prefix/.built"
