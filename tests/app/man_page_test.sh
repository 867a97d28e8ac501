#!/usr/bin/env bash
# The manual page renders without a warning, and documents what the program says it
# takes: every command of `vantrel --help` with each of its options, and every exit
# code, so that the page and the program cannot drift apart.
#   man_page_test.sh PROGRAM PAGE   (PAGE may be gzip-compressed)
set -euo pipefail
program=$1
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
commands=$(awk '/^Subcommands:/ { inside = 1; next } inside && /^$/ { exit } inside { print $1 }' <<<"$help")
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
echo "PASS: $(wc -w <<<"$commands") commands, exit codes $(echo $codes)"
