#!/usr/bin/env bash
# The README tells a new user what the program and the set-up script really do: the
# packages a build needs are the ones scripts/setup installs for it, and the window
# works in the folder it is started in, making there the work folders the README names.
#   readme_test.sh SOURCE_FOLDER PROGRAM
# The README marks names with backticks, which stay as they are in the patterns here.
# shellcheck disable=SC2016
set -euo pipefail
source_folder=$(realpath "$1")
program=$(realpath "$2")
readme=$source_folder/README.md
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The Installing section, up to the next heading.
installing=$(awk '/^## Installing$/ { inside = 1; next } inside && /^## / { exit } inside { print }' "$readme")
[[ -n $installing ]] || fail "the README has no Installing section"
# The packages of the set-up script's groups that building and packaging need: the
# words of the lines below such a group's comment, up to the next comment line.
needed=$(awk '/^  # / { take = ($0 ~ /# (build|packaging|the command line)/); next }
  /^\)/ { exit } take { sub(/#.*/, ""); for (i = 1; i <= NF; i++) print $i }' "$source_folder/scripts/setup")
[[ $(wc -w <<<"$needed") -ge 10 ]] || fail "scripts/setup names too few build packages: $needed"
grep -qF '`scripts/setup`' <<<"$installing" || fail "Installing does not point to scripts/setup"
for package in $needed; do
  grep -qF "\`$package\`" <<<"$installing" || fail "Installing does not name the package $package"
done

# Started without --data-folder in an empty folder, the window works there.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/config" "$home/data" "$home/runtime" "$home/start"
report=$(cd "$home/start" && XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime \
         QT_QPA_PLATFORM=offscreen timeout 60 "$program" --self-check 2>/dev/null) ||
  fail "the window's self-check failed: $report"
grep -qxF "start folder: $home/start" <<<"$report" || fail "the window did not work in its start folder: $report"
[[ -z $(ls -A "$home/data") ]] || fail "without --data-folder the window wrote into the data folder"
mapfile -t folders < <(cd "$home/start" && find . -mindepth 1 -maxdepth 1 -type d -printf '%P\n')
words=(no one two three four five six seven eight nine ten eleven twelve)
count=${words[${#folders[@]}]:-${#folders[@]}}
data=$(awk '/^- Data:/ { inside = 1 } inside && /^- / && !/^- Data:/ { exit } inside { print }' "$readme" | tr '\n' ' ')
grep -qF "makes $count work folders" <<<"$data" || fail "the README's Data line does not say it makes $count work folders"
for folder in "${folders[@]}"; do
  grep -qF "\`$folder\`" <<<"$data" || fail "the README's Data line does not name the work folder $folder"
done
for place in '`vantrel --data-folder`' '`~/.local/share/vantrel`' 'desktop entry'; do
  grep -qF "$place" <<<"$data" || fail "the README's Data line does not name $place"
done
echo "PASS: ${#folders[@]} work folders, $(wc -w <<<"$needed") build packages"
