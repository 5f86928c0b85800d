#!/usr/bin/env bash
# The bash completion of both programs, against the built programs, fed as bash feeds it at a
# Tab: the line and the cursor, and the words cut at COMP_WORDBREAKS ("--port=COM1" arrives as
# --port, = and COM1); each reply then replaces only what follows the last break, as readline
# does. Checks the options, the ports --list-ports finds, the fault kinds and exchange names.
#   completion_check.sh COMPLETION_FILE KORVEL_UPDATE KORVEL_SIM
set -uo pipefail
completion=$1 updater=$2 simulator=$3
# shellcheck source=../../packaging/bash-completion/korvel
source "$completion"
shopt -s extglob

# The words bash makes of a line: split at white space, and each run of break characters a
# word of its own.
split_words() {   # line
  local token tokens words=() breaks=${COMP_WORDBREAKS//[[:space:]]/}
  read -r -a tokens <<<"$1"
  for token in "${tokens[@]}"; do
    while [[ -n $token ]]; do
      local head=${token%%["$breaks"]*}
      if [[ -n $head ]]; then
        words+=("$head")
        token=${token#"$head"}
      else
        local rest=${token##+(["$breaks"])}
        words+=("${token%"$rest"}")
        token=$rest
      fi
    done
  done
  [[ $1 == *[[:space:]] ]] && words+=("")
  printf '%s\n' "${words[@]}"
}

failed=0
# expect "LINE" -- EXPECTED...: a Tab at the end of LINE leaves its last argument as exactly
# one of EXPECTED each (the arguments it offers), whole.
expect() {
  local line=$1; shift 2
  local expected=("$@")
  mapfile -t COMP_WORDS < <(split_words "$line")
  COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
  COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  local name=${COMP_WORDS[0]##*/}
  "_${name//-/_}"
  local typed=${line##*[[:space:]]} reply got=()
  local kept=${typed%"${typed##*["$COMP_WORDBREAKS"]}"}
  [[ $kept == *[@\$] ]] && kept=${kept%?}   # bash's special prefixes go with the replaced part
  for reply in "${COMPREPLY[@]}"; do
    got+=("$kept$reply")
  done
  local shown want
  shown=$( ((${#got[@]})) && printf '%s\n' "${got[@]}" | sort | tr '\n' ' ')
  want=$( ((${#expected[@]})) && printf '%s\n' "${expected[@]}" | sort | tr '\n' ' ')
  if [[ "$shown" != "$want" ]]; then
    echo "completing '${line#* }' gave: $shown"
    echo "              expected: $want"
    failed=1
  fi
}
expect "$updater --p" -- --port
expect "$updater --no" -- --no --no-progress
expect "$updater --tr" -- --trace
expect "$updater --us" -- --user-settings
expect "$updater --rep" -- --report
expect "$updater --w" -- --watch
# Whatever this machine's ports are, --port offers exactly them, in either form of the option.
mapfile -t ports < <("$updater" --list-ports | awk 'NF == 1 || $2 == "->" { print $1 }')
expect "$updater --port " -- "${ports[@]}"
mapfile -t port_options < <(printf -- '--port=%s\n' "${ports[@]}")
expect "$updater --port=" -- "${port_options[@]}"
# Once something is typed: also COM1 to COM9 and paths (a simulator's symbolic link, a pty), in either
# form, beside the listed ports that begin so.
listed() { printf '%s\n' "${ports[@]}" | grep -- "^$1" || true; }
mapfile -t com_ports < <({ listed COM; printf 'COM%s\n' 1 2 3 4 5 6 7 8 9; } | sort -u)
expect "$updater --port COM" -- "${com_ports[@]}"
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files/korvel-symlink" "$files/korvel two"
expect "$updater --port $files/kor" -- "$files/korvel-symlink" "$files/korvel two"
expect "$updater -p $files/korvel-" -- "$files/korvel-symlink"
expect "$updater --port=$files/korvel-" -- "--port=$files/korvel-symlink"
# A file name with a space in it stays one candidate.
expect "$updater --trace $files/korvel" -- "$files/korvel-symlink" "$files/korvel two"
mkdir "$files/dump one"
expect "$simulator --dump $files/dump" -- "$files/dump one"
expect "$simulator --symlink $files/korvel" -- "$files/korvel-symlink" "$files/korvel two"
mapfile -t ptys < <({ listed /dev/pt; compgen -f -- /dev/pt; } | sort -u)
expect "$updater --port /dev/pt" -- "${ptys[@]}"

expect "$simulator --st" -- --state
expect "$simulator --state b" -- bootloader
expect "$simulator --fault " -- silence@ wrong@ short@ garbage@ hangup@ corrupt@ repeat@
expect "$simulator --fault ha" -- hangup@
# After the @, every exchange --help lists.
mapfile -t faults < <("$simulator" --help | awk '/^Exchanges:/ { on = 1; sub(/^Exchanges:/, "") } on && NF == 0 { exit }
                                                 on { for (i = 1; i <= NF; i++) print "silence@" $i }')
expect "$simulator --fault silence@" -- "${faults[@]}"
expect "$simulator --fault silence@flash" -- silence@flash-write silence@flash-verify
expect "$simulator --fault=wrong@setup-block" -- --fault=wrong@setup-block1 --fault=wrong@setup-block2
expect "$simulator --fault wrong@config-c" -- wrong@config-close
expect "$simulator --firmware-version " --
expect "$simulator --usb" -- --usb-latency
expect "$simulator --usb-latency " -- 16 1

if [[ $failed -eq 0 ]]; then
  echo "bash completion: every case completes as expected"
fi
exit $failed
