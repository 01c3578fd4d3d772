#!/usr/bin/env bash
# The manual page renders without a single warning, carries the project's
# version and a date, has the usual sections in the usual order, shows the
# whole command line and points to the user's guide, and names
# every exit status the program can end with.
#   man_page_test.sh <built wfy.1> <source dir>
set -euo pipefail
page=$1
source_dir=$2
status=0

for tool in groff man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-deps installs it)"; exit 77; }
done

warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "FAIL: groff -ww warns:"; echo "$warnings"; status=1
fi
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>/tmp/wfy-man-warnings.$$) || status=1
warnings=$(cat /tmp/wfy-man-warnings.$$); rm -f /tmp/wfy-man-warnings.$$
if [ -n "$warnings" ]; then
  echo "FAIL: man --warnings -l warns:"; echo "$warnings"; status=1
fi

version=$(sed -n 's/^project(wordferry VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
grep -q "Wordferry $version" <<<"$rendered" || { echo "FAIL: the page does not show Wordferry $version"; status=1; }
grep -q '@[A-Z_]*@' "$page" && { echo "FAIL: unreplaced placeholder in $page"; status=1; }

# The usual sections, in the usual order, and a date in the title line.
expected_sections='NAME SYNOPSIS DESCRIPTION OPTIONS EXIT_STATUS ENVIRONMENT FILES EXAMPLES DIAGNOSTICS BUGS AUTHORS
COPYRIGHT SEE_ALSO'
sections=$(sed -n 's/^\.SH "\?\([^"]*\)"\?$/\1/p' "$page" | tr ' ' _ | tr '\n' ' ')
[ "$sections" = "$(echo $expected_sections) " ] ||
  { echo "FAIL: sections '$sections', want '$(echo $expected_sections)'"; status=1; }
grep -Eq '^\.TH WFY 1 [0-9]{4}-[0-9]{2}-[0-9]{2} ' "$page" || { echo "FAIL: the title line has no date"; status=1; }

# The command line as the program takes it, and the guide it points to.
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page")
for option in '\\-\\-list' '\\-\\-help' '\\-\\-version'; do
  grep -q -- "$option" <<<"$synopsis" || { echo "FAIL: the synopsis lacks $option"; status=1; }
done
grep -q '^\.BR\? /usr/share/doc/wfy/guide\.md' "$page" || { echo "FAIL: the page does not point to the user's guide"; status=1; }

# Every status the program can exit with: set-up and command line, an
# unexpected failure, every DOS error number (0 among them), the signals.
codes=$(sed -n '/^enum class DosError/,/^};/s/^ *k[A-Za-z]* = \([0-9]*\),.*/\1/p' "$source_dir/src/platform/io_failure.h")
[ -n "$codes" ] || { echo "FAIL: no exit codes found in io_failure.h"; status=1; }
exit_section=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$page")
for code in 1 64 217 $codes 129 130 131 143; do
  grep -Eq "^\.BR? (.*[^0-9])?$code([^0-9].*)?$" <<<"$exit_section" || { echo "FAIL: exit status $code is not listed"; status=1; }
done

[ $status -eq 0 ] && echo "OK: manual page renders cleanly and lists exit statuses" 1 64 217 $codes 129 130 131 143
exit $status
