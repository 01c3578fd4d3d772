#!/usr/bin/env bash
# The scheduler examples work as written: systemd accepts the units, and the
# service's and the crontab's command lines, run on a copy of the example node
# whose chats of 14/06 are moved to yesterday (its other chats left out, its
# OLD log missing as it ships), post its two chats into the node, keep the
# ledger beside the control file, and run a second time post nothing; the
# two command lines, which spell the control file differently, share the
# ledger. Only the node's folder, the program's path and the writable folders
# are replaced.
#   scheduler_test.sh <wfy> <source dir> <built wfy.1>
set -euo pipefail
wfy=$1
examples=$2/packaging
page=$3
work=$(mktemp -d /tmp/wfy-scheduler.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0

# A node whose only chats are those of 14/06, held yesterday.
make_node() {
  rm -rf "$work/node"; mkdir -p "$work/node"
  cp -R "$1/examples/node/." "$work/node/"
  awk '/^--- /{day = substr($0, 5, 5)} day == "14/06"' "$1/examples/node/TMAIL/CHAT.LOG" |
    sed "s#^\(--- \)14/06#\1$(date -d yesterday +%d/%m)#" >"$work/node/TMAIL/CHAT.LOG"
}
# Checks the node's inbound folder, its ledger and the log of the run just
# made: $4 chats posted by it, $5 already posted.
check_run() {  # name exit-status log posted already
  local messages ledger_chats
  messages=$(find "$work/node/TMAIL/NETMAIL" -name '*.msg' | wc -l)
  ledger_chats=$(grep -c '^chat ' "$work/node/TMAIL/WFYSENT.DAT" 2>/dev/null) || true
  if [ "$2" -ne 0 ] || [ "$messages" -ne 2 ] || [ "$ledger_chats" != 2 ] ||
     ! tr -d '\r' <"$3" | tail -5 | grep -q "^Chats posted: $4, already posted: $5, waiting: 0, not written: 0\.\$" ||
     ! tr -d '\r' <"$3" | tail -4 | grep -q '^Done!$'; then
    echo "FAIL: $1: exit status $2, $messages messages, $ledger_chats chats in the ledger (want 0, 2, 2), log $3:"
    tr -d '\r' <"$3" 2>/dev/null | tail -12 || true
    status=1
  else
    echo "OK: $1: exit status 0, posted $4, already posted $5; 2 messages and the ledger in the node, log $3"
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
read -r -a command <<<"$(value ExecStart)"
[ "$(value WorkingDirectory)" = /var/lib/wfy ] && [ "$drive" = /srv/fido/c ] &&
  [ "$(value Environment | grep -vc '^WFY_DRIVE_')" -eq 0 ] &&
  [ "${command[0]}" = /usr/bin/wfy ] && [ "${command[3]}" = /var/log/wfy/wfy.log ] && [ "${command[2]}" = new ] ||
  { echo "FAIL: wfy.service no longer has the layout this test knows"; exit 1; }
grep -q 'WFY_STATE_DIR' "$examples/wfy.service" "$examples/wfy.cron" &&
  { echo "FAIL: a scheduler example still names WFY_STATE_DIR"; status=1; }
mkdir -p "$work/state" "$work/logs"
service_run() {
  (cd "$work/state" && env -u XDG_STATE_HOME WFY_DRIVE_C="$work/node" \
    "$wfy" "${command[1]}" "${command[2]}" "$work/logs/wfy.log" >"$work/service.out")
}
run_status=0
service_run || run_status=$?
check_run wfy.service $run_status "$work/logs/wfy.log" 2 0
run_status=0
service_run || run_status=$?
check_run "wfy.service run again" $run_status "$work/logs/wfy.log" 0 2
[ -z "$(ls -A "$work/state")" ] || { echo "FAIL: the service's run left files in its working folder"; status=1; }

# The crontab line, run by the shell as cron does.
make_node "$2"
line=$(grep -v '^#' "$examples/wfy.cron" | grep .)
schedule=$(cut -d' ' -f1-5 <<<"$line")
[ "$schedule" = "15 0 * * *" ] || { echo "FAIL: unexpected schedule '$schedule'"; status=1; }
command_line=$(cut -d' ' -f6- <<<"$line" | sed "s#/srv/fido/c#$work/node#; s#/usr/bin/wfy#$wfy#")
mkdir -p "$work/home"
run_status=0
HOME="$work/home" sh -c "$command_line" >"$work/cron.out" 2>"$work/cron.err" || run_status=$?
check_run crontab $run_status "$work/home/wfy.log" 2 0
run_status=0
HOME="$work/home" sh -c "$command_line" >>"$work/cron.out" 2>>"$work/cron.err" || run_status=$?
check_run "crontab run again" $run_status "$work/home/wfy.log" 0 2
[ -s "$work/cron.out" ] && { echo "FAIL: the crontab line lets standard output through"; status=1; }
[ "$(ls -A "$work/home")" = wfy.log ] || { echo "FAIL: the crontab line left more than its log in HOME"; status=1; }
# The service's spelling of the control file finds the crontab's ledger.
run_status=0
service_run || run_status=$?
check_run "wfy.service after the crontab line" $run_status "$work/logs/wfy.log" 0 2
exit $status
