#!/usr/bin/env bash
# The bash completion of both programs, run as bash runs it at a Tab, against the built
# programs: options, the ports --list-ports finds, the fault kinds and exchange names.
#   completion_check.sh COMPLETION_DIR KORVEL_UPDATE KORVEL_SIM
set -uo pipefail
completions=$1 updater=$2 simulator=$3
source "$completions/korvel-update"
source "$completions/korvel-sim"

failed=0
# expect "WORDS..." -- EXPECTED...: completing the last word gives exactly EXPECTED.
expect() {
  local words=() expected=()
  while [[ $1 != "--" ]]; do words+=("$1"); shift; done
  shift
  expected=("$@")
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$(( ${#words[@]} - 1 ))
  COMPREPLY=()
  local name=${words[0]##*/}
  "_${name//-/_}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  local want
  want=$(printf '%s\n' "${expected[@]}" | sort | tr '\n' ' ')
  if [[ "$got" != "$want" ]]; then
    echo "completing '${words[*]:1}' gave: $got"
    echo "                  expected: $want"
    failed=1
  fi
}

expect "$updater" --p -- --port
expect "$updater" --no -- --no --no-progress
expect "$updater" --tr -- --trace
# Whatever this machine's ports are, --port offers exactly them.
mapfile -t ports < <("$updater" --list-ports | awk 'NF == 1 || $2 == "->" { print $1 }')
expect "$updater" --port "" -- "${ports[@]}"
expect "$updater" --port = "" -- "${ports[@]}"

expect "$simulator" --st -- --state
expect "$simulator" --state b -- bootloader
expect "$simulator" --fault "" -- silence@ wrong@ short@ garbage@ hangup@ corrupt@ repeat@
expect "$simulator" --fault ha -- hangup@
expect "$simulator" --fault silence@flash -- silence@flash-write silence@flash-verify
expect "$simulator" --fault wrong@setup-block -- wrong@setup-block1 wrong@setup-block2
expect "$simulator" --fault wrong@config-c -- wrong@config-close
expect "$simulator" --firmware-version "" --

if [[ $failed -eq 0 ]]; then
  echo "bash completion: every case completes as expected"
fi
exit $failed
