#!/usr/bin/env bash
# The layout of src/.
#   layout_test.sh SOURCE_FOLDER layers: the folders depend downward only: a library
#     links and includes only folders of a lower layer, and no tab reaches into
#     another tab. The tabs are peers, so a window two of them share lives below them.
#   layout_test.sh SOURCE_FOLDER names: a file that declares a window class is named
#     for what it holds, *_window.h (or *_windows.h for several), and its source too.
set -euo pipefail
src=$(realpath "$1")/src
check=$2

# Layer of each folder; a folder may use folders of a lower layer only. The archive
# control stands apart: it uses nothing of the program.
declare -A layer=([stamina]=0 [archivectl]=0 [cli]=1 [platform]=1 [shell]=2 [reports]=3
                  [split]=4 [merge]=4 [archive]=4 [search]=4 [crypt]=4 [app]=5)
# Library targets named otherwise than their folder.
declare -A target_folder=([corvzip]=archivectl [corvzip_objects]=archivectl [app_pages]=app)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
may_use() {  # user folder, used folder
  [[ $1 == "$2" ]] && return 0
  [[ $1 == archivectl ]] && return 1
  ((${layer[$2]} < ${layer[$1]}))
}

check_layers() {
  for folder in "${!layer[@]}"; do
    [[ -d $src/$folder ]] || fail "src/$folder is missing"
  done
  for dir in "$src"/*/; do
    folder=$(basename "$dir")
    [[ -v layer[$folder] ]] || fail "src/$folder has no layer: add it to this test"
  done

  # Every header by the folder that holds it.
  declare -A header_folder
  while IFS= read -r header; do
    folder=${header%/*}
    header_folder[${header##*/}]=${folder##*/}
  done < <(find "$src" -name '*.h')

  for folder in "${!layer[@]}"; do
    # The libraries each target_link_libraries of the folder names.
    linked=$(sed -n '/target_link_libraries/,/)/p' "$src/$folder/CMakeLists.txt" | tr -s ' ()\n' '\n')
    for name in $linked; do
      used=${target_folder[$name]:-$name}
      [[ -v layer[$used] ]] || continue
      may_use "$folder" "$used" || fail "src/$folder links $name (src/$used)"
    done
    while IFS=: read -r file include; do
      [[ $include =~ \#include\ \"([^\"]+)\" ]] || continue
      header=${BASH_REMATCH[1]}
      [[ -v header_folder[$header] ]] || continue
      used=${header_folder[$header]}
      may_use "$folder" "$used" || fail "${file#"$src"/} includes $header (src/$used)"
    done < <(grep -H '^#include "' "$src/$folder"/*.h "$src/$folder"/*.cpp)
  done
  ((failures == 0)) && echo "every folder of src/ uses only the folders below it"
}

check_names() {
  local file
  # Window classes are declared in headers and defined in sources: both files count.
  while IFS= read -r file; do
    [[ $file =~ _windows?\.(h|cpp)$ ]] || fail "${file#"$src"/} holds a window class but is not named *_window"
  done < <(grep -lE '^class frm[A-Za-z0-9]+ *(:|final|\{)|^frm[A-Za-z0-9]+::frm[A-Za-z0-9]+\(' "$src"/*/*.h "$src"/*/*.cpp)
  ((failures == 0)) && echo "every window file is named for its window"
}

case $check in
  layers) check_layers ;;
  names) check_names ;;
  *) fail "no such check: $check" ;;
esac
((failures == 0))
