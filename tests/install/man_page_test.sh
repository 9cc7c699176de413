#!/usr/bin/env bash
# man_page_test.sh TAVRI_RUN PAGE VERSION
#
# tavri-run(1) against tavri-run --help: every long option of the help is
# in the page, the page has its sections and the program's version, and
# it renders without a warning (groff -man -ww -z prints nothing; man -l
# succeeds silently).
set -euo pipefail
program=$1 page=$2 version=$3
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -s "$page" ] || fail "$page missing"

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff exits $?"
[ -z "$warnings" ] || fail "groff -man -ww -z: $warnings"
rendered=$(MANWIDTH=80 man -l "$page" 2>"$page.man-stderr") || fail "man -l exits $?"
[ ! -s "$page.man-stderr" ] || fail "man -l: $(cat "$page.man-stderr")"
echo "ok: renders without warnings"

# The page as plain text, on lines too long to be broken or hyphenated.
text=$(groff -man -Tascii -rLL=400n -rHY=0 "$page" 2>/dev/null | col -bx)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
    "SEE ALSO"; do
  grep -qx "$section" <<<"$text" || fail "no section $section"
done
grep -q "^\.TH TAVRI-RUN \"1\" .*\"tavri-run $version\"" "$page" || fail "page is not of tavri-run $version"

help=$(ASAN_OPTIONS=detect_leaks=0 "$program" --help)
options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
[ "$(wc -l <<<"$options")" -ge 30 ] || fail "only $(wc -l <<<"$options") long options in --help"
missing=""
for option in $options; do
  grep -qE -- "(^|[^a-z0-9-])$option([^a-z0-9-]|\$)" <<<"$text" || missing+=" $option"
done
[ -z "$missing" ] || fail "options of --help missing from the page:$missing"
# Each option of the help's option list has its own entry in OPTIONS.
listed=$(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -oE -- '^  (-h,)?--[a-z][a-z0-9-]*' |
  sed 's/^ *\(-h,\)\?//')
options_section=$(sed -n '/^OPTIONS$/,/^EXIT STATUS$/p' <<<"$text")
for option in $listed; do
  grep -qE -- "^ +(-h,)?$option( |,|\$)" <<<"$options_section" || missing+=" $option"
done
[ -z "$missing" ] || fail "options without an entry in OPTIONS:$missing"
echo "ok: all $(wc -l <<<"$options") long options of --help in the page, $(wc -w <<<"$listed") with an entry"
