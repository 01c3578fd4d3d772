#!/usr/bin/env bash
# The README's "try it" commands work as written: its fenced block marked
# "<!-- try-it: source tree -->" runs in a clean copy of the source tree with
# the built program as build/wfy, or the block marked "installed" of the
# installed README runs against a package installed into a scratch root
# (debian_package_test.sh). Only HOME
# (where the commands copy the example node) and, for the installed block,
# the root of /usr/share/doc/wfy and PATH are replaced. The block must end
# with status 0, print the --list output that the README quotes, and leave the
# two messages of 14/06, from the README's two callers, and a log.
#   readme_try_it_test.sh source <wfy> <source dir>
#   readme_try_it_test.sh installed <scratch root>
set -euo pipefail
mode=$1
case $mode in
  source) readme=$3/README.md name="source tree" ;;
  installed) readme=$2/usr/share/doc/wfy/README.md name=installed ;;
  *) echo "FAIL: unknown mode $mode"; exit 1 ;;
esac
work=$(mktemp -d /tmp/wfy-readme.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# The fenced block after the marker line "<!-- try-it: $1 -->".
block() {
  awk -v marker="<!-- try-it: $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme"
}

commands=$(block "$name")
quoted_list=$(block "list output")
[ -n "$commands" ] || fail "README.md has no block marked '<!-- try-it: $name -->'"
[ -n "$quoted_list" ] || fail "README.md has no block marked '<!-- try-it: list output -->'"
grep -qx 'cd ~/wfy-example' <<<"$commands" || fail "the $name commands no longer work in ~/wfy-example: $commands"

mkdir -p "$work/home"
if [ "$mode" = source ]; then
  # A clean copy: the sources without any build, and the program just built.
  tree="$work/tree"
  mkdir -p "$tree/build"
  (cd "$3" && find . -mindepth 1 -maxdepth 1 ! -name '.git' ! -name 'build*' ! -name out -exec cp -R {} "$tree/" \;)
  cp "$2" "$tree/build/wfy"
  path=$PATH
else
  root=$2
  tree=$work
  commands=${commands//\/usr\/share\/doc\/wfy/$root/usr/share/doc/wfy}
  path="$root/usr/bin:$PATH"
fi

run_status=0
(cd "$tree" && env HOME="$work/home" PATH="$path" LC_ALL=C.UTF-8 bash -euo pipefail -c "$commands") \
  >"$work/out" 2>&1 || run_status=$?
node="$work/home/wfy-example"

check() {
  [ $run_status -eq 0 ] || { echo "the commands ended with status $run_status"; return 1; }
  # The quoted --list output, line for line, in what the commands printed.
  local quoted_lines output_lines i
  quoted_lines=$(wc -l <<<"$quoted_list")
  output_lines=$(wc -l <"$work/out")
  for ((i = 1; i + quoted_lines - 1 <= output_lines; i++)); do
    [ "$(sed -n "$i,$((i + quoted_lines - 1))p" "$work/out")" = "$quoted_list" ] && break
  done
  [ $((i + quoted_lines - 1)) -le "$output_lines" ] || { echo "--list did not print what README.md quotes"; return 1; }
  local messages from number
  messages=$(cd "$node/TMAIL/NETMAIL" 2>/dev/null && ls -- *.msg 2>/dev/null | tr '\n' ' ') || true
  [ "$messages" = "1.msg 2.msg " ] || { echo "messages in the copy's NETMAIL: '$messages' (want 1.msg 2.msg)"; return 1; }
  for number in 1 2; do
    from=$(head -c 36 "$node/TMAIL/NETMAIL/$number.msg" | tr -d '\0')
    [ "$from" = "$(sed -n "${number}p" <<<$'Pavel Orlov\nOlga Vetrova')" ] || { echo "$number.msg is from '$from'"; return 1; }
  done
  tr -d '\r' <"$node/wfy.log" 2>/dev/null | grep -qx 'Done!' || { echo "no log with Done! in the copy"; return 1; }
}
if ! check >"$work/check" 2>&1; then
  cat "$work/check"
  echo "--- the commands:"; echo "$commands"
  echo "--- what they printed:"; cat "$work/out"
  fail "the README's $name commands do not work as written"
fi
echo "OK: the README's $name commands work as written: --list prints what it quotes, 1.msg and 2.msg posted"
