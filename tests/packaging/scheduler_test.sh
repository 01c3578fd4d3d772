#!/usr/bin/env bash
# The scheduler examples work as written: systemd accepts the units, and the
# service's and the crontab's command lines, run on a copy of the example node
# whose chats are moved to yesterday, post its two chats, and run a second
# time post nothing. Only the node's folder, the program's path and the
# writable folders are replaced.
#   scheduler_test.sh <wfy> <source dir> <built wfy.1>
set -euo pipefail
wfy=$1
examples=$2/packaging
page=$3
work=$(mktemp -d /tmp/wfy-scheduler.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0

# A node whose 14/06 chats happened yesterday.
make_node() {
  rm -rf "$work/node"; mkdir -p "$work/node"
  cp -R "$1/examples/node/." "$work/node/"
  sed -i "s#^\(--- \)14/06#\1$(date -d yesterday +%d/%m)#" "$work/node/TMAIL/CHAT.LOG"
  # The second chat log the control file names: a day counts as posted only
  # when every chat log was read.
  mkdir -p "$work/node/TMAIL/OLD"; : >"$work/node/TMAIL/OLD/CHAT.LOG"
}
# Checks the node's inbound folder and the log of the run just made.
check_run() {  # name exit-status log
  local messages
  messages=$(find "$work/node/TMAIL/NETMAIL" -name '*.msg' | wc -l)
  if [ "$2" -ne 0 ] || [ "$messages" -ne 2 ] || ! grep -q "^Done!" "$3"; then
    echo "FAIL: $1: exit status $2, $messages messages (want 0 and 2), log $3:"; cat "$3" 2>/dev/null || true
    status=1
  else
    echo "OK: $1 posted yesterday's 2 chats, exit status 0, log $3"
  fi
}
# Checks that the node's record is in the folder given and that the run just
# made, a second one, posted nothing.
check_second_run() {  # name exit-status log record-folder
  local messages
  messages=$(find "$work/node/TMAIL/NETMAIL" -name '*.msg' | wc -l)
  if [ "$2" -ne 0 ] || [ "$messages" -ne 2 ] || ! tr -d '\r' <"$3" | grep -q "^Nothing to post: every day up to" ||
     ! grep -qs "^posted $(date -d yesterday +%F)\$" "$4"/node-*.record; then
    echo "FAIL: $1 run again: exit status $2, $messages messages (want 0 and 2), record in $4:"
    cat "$4"/node-*.record 2>/dev/null || true; tail -5 "$3" 2>/dev/null || true
    status=1
  else
    echo "OK: $1 run again posted nothing; the record in $4 says yesterday"
  fi
}

if command -v systemd-analyze >/dev/null; then
  mkdir -p "$work/units"
  sed "s#^ExecStart=/usr/bin/wfy #ExecStart=$wfy #" "$examples/wfy.service" >"$work/units/wfy.service"
  cp "$examples/wfy.timer" "$work/units/"
  # Documentation=man:wfy(1) is checked too: the built page stands in.
  mkdir -p "$work/man/man1"
  cp "$page" "$work/man/man1/"
  if output=$(MANPATH="$work/man" systemd-analyze verify "$work/units/wfy.service" "$work/units/wfy.timer" 2>&1) && [ -z "$output" ]; then
    echo "OK: systemd-analyze verify accepts wfy.service and wfy.timer"
  else
    echo "FAIL: systemd-analyze verify:"; echo "$output"; status=1
  fi
else
  echo "SKIP: systemd-analyze is not installed; the units were not verified"
fi

# The service's command as systemd would run it.
make_node "$2"
value() { sed -n "s/^$1=//p" "$examples/wfy.service"; }
drive=$(value Environment | sed -n 's/^WFY_DRIVE_C=//p')
state=$(value Environment | sed -n 's/^WFY_STATE_DIR=//p')
read -r -a command <<<"$(value ExecStart)"
[ "$(value WorkingDirectory)" = /var/lib/wfy ] && [ "$drive" = /srv/fido/c ] && [ "$state" = /var/lib/wfy ] &&
  [ "${command[0]}" = /usr/bin/wfy ] && [ "${command[3]}" = /var/log/wfy/wfy.log ] && [ "${command[2]}" = new ] ||
  { echo "FAIL: wfy.service no longer has the layout this test knows"; exit 1; }
mkdir -p "$work/state" "$work/logs"
service_run() {
  (cd "$work/state" && WFY_DRIVE_C="$work/node" WFY_STATE_DIR="$work/state" \
    "$wfy" "${command[1]}" "${command[2]}" "$work/logs/wfy.log" >"$work/service.out")
}
run_status=0
service_run || run_status=$?
check_run wfy.service $run_status "$work/logs/wfy.log"
run_status=0
service_run || run_status=$?
check_second_run wfy.service $run_status "$work/logs/wfy.log" "$work/state"

# The crontab line, run by the shell as cron does.
make_node "$2"
line=$(grep -v '^#' "$examples/wfy.cron" | grep .)
schedule=$(cut -d' ' -f1-5 <<<"$line")
[ "$schedule" = "15 0 * * *" ] || { echo "FAIL: unexpected schedule '$schedule'"; status=1; }
command_line=$(cut -d' ' -f6- <<<"$line" | sed "s#/srv/fido/c#$work/node#; s#/usr/bin/wfy#$wfy#")
mkdir -p "$work/home"
run_status=0
HOME="$work/home" XDG_STATE_HOME= sh -c "$command_line" >"$work/cron.out" 2>"$work/cron.err" || run_status=$?
check_run crontab $run_status "$work/home/wfy.log"
run_status=0
HOME="$work/home" XDG_STATE_HOME= sh -c "$command_line" >>"$work/cron.out" 2>>"$work/cron.err" || run_status=$?
check_second_run crontab $run_status "$work/home/wfy.log" "$work/home/.local/state/wfy"
[ -s "$work/cron.out" ] && { echo "FAIL: the crontab line lets standard output through"; status=1; }
exit $status
