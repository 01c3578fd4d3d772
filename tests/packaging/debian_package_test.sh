#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks its control fields
# and contents, has lintian check it (when lintian is installed: no error and
# no warning may remain), installs it with dpkg into a scratch root (the
# machine's own package database is not touched), runs the installed wfy on a
# copy of the installed example node, and the README's commands for the
# installed example as written, renders the installed manual page with man,
# and removes the package again: only the logrotate file, a configuration
# file, stays until the package is purged.
#   debian_package_test.sh <build dir> <version>-<revision>
set -euo pipefail
build=$1
package_version=$2
version=${package_version%-*}
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package with dpkg needs root"; exit 77; }
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file man readelf; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps installs it)"; exit 1; }
done

work=$(mktemp -d /tmp/wfy-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.out" 2>&1 ||
  { cat "$work/cpack.out"; fail "cpack"; exit 1; }
deb="$work/package/wfy_${package_version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/package"; fail "no $(basename "$deb")"; exit 1; }
echo "OK: made $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = wfy ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$package_version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = comm ] || fail "Section: $(field Section)"
[ -n "$(field Description)" ] || fail "no Description"
# It ships a logrotate file.
[ "$(field Recommends)" = logrotate ] || fail "Recommends: '$(field Recommends)', want logrotate"
# Every shared library the program needs is in Depends, with a version.
for library in $(objdump -p "$build/wfy" 2>/dev/null | sed -n 's/^ *NEEDED *//p'); do
  owner=$(dpkg -S "*/$library" 2>/dev/null | head -1 | cut -d: -f1)
  [ -n "$owner" ] || continue
  field Depends | tr ',' '\n' | sed 's/^ *//' | grep -qF "$owner (>= " || fail "Depends '$(field Depends)' lacks $owner (for $library)"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/wfy ./usr/share/man/man1/wfy.1.gz ./usr/share/doc/wfy/copyright \
            ./usr/share/doc/wfy/changelog.Debian.gz ./usr/share/doc/wfy/README.md ./usr/share/doc/wfy/guide.md \
            ./usr/share/doc/wfy/examples/node/TMAIL/T-MAIL.CTL ./usr/share/doc/wfy/scheduler/wfy.service \
            ./usr/share/doc/wfy/scheduler/wfy.timer ./usr/share/doc/wfy/scheduler/wfy.cron ./etc/logrotate.d/wfy; do
  grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
done
grep -qx /etc/logrotate.d/wfy <(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles) ||
  fail "/etc/logrotate.d/wfy is not a configuration file of the package"
grep -q '^License: Expat$' <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/wfy/copyright) ||
  fail "the copyright file names no MIT (Expat) licence"
echo "Depends: $(field Depends)"

if command -v lintian >/dev/null; then
  # Every tag is shown; an error or a warning fails the check.
  lintian_status=0
  lintian --pedantic --display-info --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || lintian_status=$?
  # Root is warned against, not refused: that line is no finding.
  grep -v '^running with root privileges' "$work/lintian.out" || true
  [ $lintian_status -eq 0 ] && echo "OK: lintian --pedantic: no error, no warning" ||
    fail "lintian --pedantic: errors or warnings (status $lintian_status)"
else
  echo "SKIP: lintian is not installed (scripts/install-deps installs it); the package was not checked by it"
fi

# A scratch root with an empty package database.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
# Images that leave out manual pages and documentation must not hide ours.
dpkg --root="$root" --log=/dev/null --force-depends --path-include='/usr/share/man/*' \
     --path-include='/usr/share/doc/wfy/*' -i "$deb" >"$work/dpkg.out" 2>&1 ||
  { cat "$work/dpkg.out"; fail "dpkg -i"; exit 1; }
dpkg --root="$root" -s wfy | grep -q '^Status: install ok installed' || fail "dpkg does not list wfy as installed"

# The program is hardened: position-independent, relocations read-only and
# bound at start, a stack protector, fortified C library calls.
elf=$(readelf -hldW --dyn-syms "$root/usr/bin/wfy")
grep -q 'Type: *DYN' <<<"$elf" || fail "wfy is not position-independent"
grep -q GNU_RELRO <<<"$elf" || fail "wfy has no read-only relocations (-z relro)"
grep -q 'FLAGS.*NOW' <<<"$elf" || fail "wfy does not bind at start (-z now)"
grep -q ' __stack_chk_fail@' <<<"$elf" || fail "wfy has no stack protector"
grep -Eq ' __[a-z]+_chk@' <<<"$elf" || fail "wfy has no fortified C library calls"

# The installed program on a copy of the installed example node.
node="$work/node"
cp -R "$root/usr/share/doc/wfy/examples/node" "$node"
run_status=0
(cd "$node" && WFY_DRIVE_C="$node" "$root/usr/bin/wfy" 'C:\TMAIL\T-MAIL.CTL' 14/06 >"$work/run.out" 2>&1) || run_status=$?
messages=$(find "$node/TMAIL/NETMAIL" -name '*.msg' | wc -l)
if [ $run_status -ne 0 ] || [ "$messages" -ne 2 ]; then
  cat "$work/run.out"; fail "installed wfy: exit status $run_status, $messages messages (want 0 and 2)"
else
  echo "OK: installed wfy posted the example's 2 chats"
fi
grep -q "Wordferry v$version\. CHAT\.LOG" "$work/run.out" || fail "banner without Wordferry v$version"
[ "$("$root/usr/bin/wfy" --version | head -1)" = "wfy (Wordferry) $version" ] || fail "wfy --version: $("$root/usr/bin/wfy" --version)"
grep -qa -- "--- Wordferry v$version"$'\r'"\$" "$node/TMAIL/NETMAIL/1.msg" || fail "tear line without v$version"

# The README's commands for the installed example, as written.
"$(dirname "$0")/readme_try_it_test.sh" installed "$root" || fail "the README's commands for the installed example"

# man finds the installed page.
page=$(MANPATH="$root/usr/share/man" LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings wfy 2>"$work/man.err") || fail "man wfy"
[ -s "$work/man.err" ] && { cat "$work/man.err"; fail "man wfy warns"; }
grep -q "wfy - post the chats" <<<"$page" && echo "OK: man wfy shows the installed page" || fail "man wfy: no NAME line"

dpkg --root="$root" --log=/dev/null -r wfy >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg -r"; }
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
[ "$left" = ./etc/logrotate.d/wfy ] || fail "after removal, other files than the logrotate file are left: $left"
[ -z "$(find "$root/usr" -mindepth 1 2>/dev/null)" ] || fail "folders left after removal: $(find "$root/usr" -mindepth 1)"
dpkg --root="$root" -s wfy 2>/dev/null | grep -q '^Status: install ok installed' && fail "wfy still installed"
dpkg --root="$root" --log=/dev/null -P wfy >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg -P"; }
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
[ -z "$left" ] || fail "files left after purging: $left"
[ $status -eq 0 ] && echo "OK: removed cleanly, and purged"
exit $status
