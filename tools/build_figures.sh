#!/usr/bin/env bash
# Measures what the build costs, so that figures taken before and after a change to its shape are
# taken the same way. On a build folder that is up to date:
#   - for each file given (by default a header most window modules include, two features'
#     headers and one window .cpp): the objects that a change of it compiles again (those whose
#     recorded dependencies name it, `ninja -t deps`, or the .cpp's own), and the programs that
#     link them again (those whose inputs hold one of the objects or a library of them,
#     `ninja -t query` and `ninja -t inputs`); then, unless --count-only, the file is touched and
#     the rebuild timed;
#   - with --clean, a clean build, timed first (every compile, archive and link; the emoji images
#     are kept, since fetching them measures the network, not the build);
#   - the build folder's size, and its objects' and programs' shares.
# Compiles run through ccache with CCACHE_RECACHE set: nothing is taken from the cache, so the
# times are the compiler's, and the cache is left warm. Each timing is printed with the machine's
# load (`uptime`) before and after it, since other builds may be sharing the machine.
#
#   tools/build_figures.sh [-B BUILD] [-j JOBS] [--clean] [--count-only] [FILE...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
jobs=6
clean=no
timed=yes
files=()
while [ $# -gt 0 ]; do
  case $1 in
    -B) build=$(realpath -m "$2"); shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --clean) clean=yes; shift ;;
    --count-only) timed=no; shift ;;
    -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
    *) files+=("$1"); shift ;;
  esac
done
[ ${#files[@]} -gt 0 ] || files=(src/app.h src/ui_panels.h src/side_trees.h src/ui_panels_tree.cpp)

export CCACHE_RECACHE=1
log=$build/figures-build.log
ninja_in() { ninja -C "$build" "$@"; }
load() { uptime | sed 's/.*load average: /load /'; }

# Builds, printing wall, user and system seconds and the load before and after, then what the
# build did by kind of step.
timed_build() {
  local before wall user sys
  before=$(load)
  /usr/bin/time -o "$build/figures-time.txt" -f '%e %U %S' ninja -C "$build" -j "$jobs" >"$log" ||
    { tail -n 30 "$log" >&2; exit 1; }
  read -r wall user sys <"$build/figures-time.txt"
  printf '    timed: %ss wall, %ss user + %ss sys = %s CPU-s (-j %s; before: %s; after: %s)\n' \
    "$wall" "$user" "$sys" "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }')" \
    "$jobs" "$before" "$(load)"
  printf '    done: %s objects compiled, %s libraries archived, %s programs linked\n' \
    "$(grep -c 'Building CXX object' "$log" || true)" \
    "$(grep -c 'Linking CXX static library' "$log" || true)" \
    "$(grep -c 'Linking CXX executable' "$log" || true)"
}

# Objects whose recorded dependencies name the file (absolute, or relative to the build folder
# where ccache's base_dir rewrote the paths).
objects_including() {
  ninja_in -t deps | awk -v file="$1" -v relative="$(realpath -m --relative-to="$build" "$1")" '
    /^[^ ].*: #deps/ { object = $1; sub(":$", "", object) }
    /^    / && ($1 == file || $1 == relative) { print object }' | sort -u
}

# The objects compiled from a .cpp.
objects_of() {
  ninja_in -t targets all | awk -F: -v source="/$1.o" 'index($1, source) { print $1 }'
}

# What an object goes into directly: a library or a program.
consumers_of() {
  ninja_in -t query "$1" | awk '/^  outputs:/ { out = 1; next } out && /^    / { print $1 }'
}

# The programs of the build and, for each, every input it is made from.
programs=
declare -A program_inputs
read_programs() {
  programs=$(ninja_in -t targets all | awk -F: '$2 ~ /CXX_EXECUTABLE_LINKER/ { print $1 }')
  for program in $programs; do program_inputs[$program]=$(ninja_in -t inputs "$program"); done
}

# Counts what a change of the file compiles and links again.
count() {
  local file=$1 objects libraries changed relinked=0 program
  case $file in
    *.cpp) objects=$(objects_of "$file") ;;
    *) objects=$(objects_including "$root/$file") ;;
  esac
  libraries=$(for object in $objects; do consumers_of "$object"; done | grep '\.a$' | sort -u)
  changed=$(printf '%s\n' $objects $libraries)
  for program in $programs; do
    grep -qxF -f <(echo "$changed") <<<"${program_inputs[$program]}" && relinked=$((relinked + 1))
  done
  printf '    counted: %s objects compiled, %s libraries archived, %s programs linked (of %s)\n' \
    "$(wc -w <<<"$objects")" "$(wc -w <<<"$libraries")" "$relinked" "$(wc -w <<<"$programs")"
}

cd "$root"
[ -f "$build/build.ninja" ] ||
  cmake -S "$root" -B "$build" -G Ninja -Wno-dev -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null

echo "build_figures: $(git -C "$root" rev-parse --short HEAD) in $build, $(nproc) cores"
if [ "$clean" = yes ]; then
  echo "  clean build"
  ninja_in -j "$jobs" twemoji_assets >"$log"
  ninja_in -t rules | grep -E '^CXX_(COMPILER|EXECUTABLE_LINKER|STATIC_LIBRARY_LINKER)__' |
    while read -r rule; do ninja_in -t clean -r "$rule" >/dev/null; done
  timed_build
else
  ninja_in -j "$jobs" >"$log"
fi
read_programs
echo "  steps of a full build: $(ninja_in -t commands | wc -l)," \
  "objects: $(ninja_in -t targets all | grep -c '\.o: CXX_COMPILER')," \
  "programs: $(wc -w <<<"$programs")"

for file in "${files[@]}"; do
  [ -f "$root/$file" ] || { echo "build_figures: no file $file" >&2; exit 1; }
  echo "  $file"
  count "$file"
  if [ "$timed" = yes ]; then
    touch "$root/$file"
    timed_build
  fi
done

echo "  build folder: $(du -sh "$build" | cut -f1)"
objects_size=$(find "$build" -name '*.o' -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1e6) }')
programs_size=$(for program in $programs; do stat -c %s "$build/$program"; done |
  awk '{ s += $1 } END { print int(s / 1e6) }')
echo "    objects: $objects_size MB, programs: $programs_size MB"
