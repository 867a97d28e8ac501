#!/usr/bin/env bash
# The manual page renders without a warning, and documents what the program says it
# takes: every command of `vantrel --help` with each of its options, and every exit
# code, so that the page and the program cannot drift apart.
#   man_page_test.sh PROGRAM PAGE   (PAGE may be gzip-compressed)
set -euo pipefail
program=$(realpath "$1")
page=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[[ -s $page ]] || fail "no manual page at $page"
source=$(zcat -f "$page")

# groff's own warnings, and the way man-db (and lintian) format it.
warnings=$(groff -man -Tutf8 -ww -z <<<"$source" 2>&1) || fail "groff failed: $warnings"
[[ -z $warnings ]] || fail "groff warns: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
  fail "man failed: $warnings"
[[ -z $warnings ]] || fail "man warns: $warnings"
# whatis and apropos read the NAME line.
[[ $(lexgrog "$page") == *'"vantrel - '* ]] || fail "the NAME section is not readable by whatis: $(lexgrog "$page")"

# The page as a reader sees it, plain text, one long line per paragraph.
text=$(groff -man -Tascii -P-cbu -rLL=1000n <<<"$source")
# The lines of a section: from its heading to the next heading of that level or above.
section() { awk -v head="$1" -v level="$2" '
  $0 == head { inside = 1; next }
  inside && (/^[A-Z]/ || (level == 3 && /^   [^ ]/)) { exit }
  inside { print }' <<<"$text"; }

help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help) || fail "$program --help failed"
# A command's line starts two blanks in; its wrapped description lines further.
commands=$(awk '/^Subcommands:/ { inside = 1; next } inside && /^$/ { exit } inside && /^  [^ ]/ { print $1 }' <<<"$help")
[[ -n $commands ]] || fail "vantrel --help lists no commands"
synopsis=$(section SYNOPSIS 1)
for command in $commands; do
  grep -q "^ *vantrel $command " <<<"$synopsis" || fail "the synopsis lacks vantrel $command"
  body=$(section "   $command" 3)
  [[ -n $body ]] || fail "no subsection for the command $command"
  # Each option line of the command's help: "  -s,--size TEXT  ..."; --help is the parser's.
  options=$("$program" "$command" --help | awk '/^Options:/ { inside = 1; next }
    inside && /^$/ { exit } inside && /^  -/ { print $1 }' | tr ',' '\n' | grep -vx -e -h -e --help || true)
  [[ -n $options ]] || fail "$command --help lists no options"
  for option in $options; do
    grep -qE -- "(^|[ ,\[])$option([ ,=]|\$)" <<<"$body" || fail "the page's $command lacks the option $option"
  done
done

codes=$(awk '/^Exit codes:/ { inside = 1; next } inside && /^$/ { exit } inside { print $1 }' <<<"$help")
[[ -n $codes ]] || fail "vantrel --help names no exit codes"
status=$(section "EXIT STATUS" 1)
for code in $codes; do
  grep -qx "       $code" <<<"$status" || grep -q "^       $code  " <<<"$status" || fail "EXIT STATUS lacks $code"
done
# The window's files as the program makes them: started in its data folder with fresh
# settings, every folder and file it leaves is named in FILES, under the home folder
# the page shows (~/.config, ~/.local/share), and ENVIRONMENT names the variables
# that move them.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/config" "$home/data" "$home/runtime"
report=$(cd "$home" && XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime \
         QT_QPA_PLATFORM=offscreen timeout 60 "$program" --data-folder --self-check 2>/dev/null) ||
  fail "the window's self-check failed: $report"
start=$(sed -n 's/^start folder: //p' <<<"$report")
[[ $start == "$home/data/"* && -d $start ]] || fail "the window did not start in a folder under XDG_DATA_HOME: $start"
files=$(section FILES 1)
environment=$(section ENVIRONMENT 1)
# Whether the section text $1 has an item tagged $2: the tag alone on its line, or
# followed by two blanks and the text.
has_item() { awk -v tag="       $2" '$0 == tag || index($0, tag "  ") == 1 { found = 1 } END { exit !found }' <<<"$1"; }
# The page shows the home folder as "~", so the tilde stays as it is here.
# shellcheck disable=SC2088
data="~/.local/share/${start#"$home/data/"}"
has_item "$files" "$data" || fail "FILES lacks the data folder $data"
grep -A2 -xF "       $data" <<<"$files" | grep -q -- "--data-folder" || fail "FILES does not tie $data to --data-folder"
mapfile -t folders < <(cd "$start" && find . -mindepth 1 -maxdepth 1 -type d -printf '%P\n')
((${#folders[@]} > 0)) || fail "the window made no work folders"
for folder in "${folders[@]}"; do
  has_item "$files" "$folder" || fail "FILES lacks the work folder $folder"
done
mapfile -t settings < <(cd "$home/config" && find . -type f -printf '%P\n')
((${#settings[@]} > 0)) || fail "the window wrote no settings file"
for file in "${settings[@]}"; do
  # shellcheck disable=SC2088
  has_item "$files" "~/.config/$file" || fail "FILES lacks the settings file ~/.config/$file"
done
for variable in XDG_CONFIG_HOME XDG_DATA_HOME; do
  has_item "$environment" "$variable" || fail "ENVIRONMENT lacks $variable"
done
echo "PASS: $(wc -w <<<"$commands") commands, exit codes $(echo $codes), ${#folders[@]} work folders"
