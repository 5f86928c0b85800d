# shellcheck shell=bash
# Sourced by the scripts and test scripts that run korvel-sim beside the updater.

# Starts a simulator command in the background with --ready-fd and returns once it listens, so
# nothing waits for its symbolic link to appear. Sets $korvel_sim_pid (the background job) and
# $korvel_sim_port (the path it gave: its --symlink, or its pty). Returns 1, with its output on
# stderr, when it ended or stayed silent for 30 s without listening.
#   start_sim OUTPUT COMMAND...   OUTPUT: the file for what it prints, - to leave it on this
#                                 script's own output; COMMAND: korvel-sim and its options, or a
#                                 command that runs it with them and leaves it descriptor 3
#                                 (chroot, valgrind)
start_sim() {
  local output=$1; shift
  local fifo_dir
  fifo_dir=$(mktemp -d) || return 1
  mkfifo "$fifo_dir/ready" || { rm -rf "$fifo_dir"; return 1; }
  # The redirection waits for the reader below, the read for the simulator's one line or its end.
  if [[ $output == - ]]; then
    "$@" --ready-fd 3 3>"$fifo_dir/ready" &
  else
    "$@" --ready-fd 3 3>"$fifo_dir/ready" >"$output" 2>&1 &
  fi
  # shellcheck disable=SC2034   # for the caller
  korvel_sim_pid=$!
  korvel_sim_port=
  read -r -t 30 korvel_sim_port <"$fifo_dir/ready" || true
  rm -rf "$fifo_dir"
  if [[ -z "$korvel_sim_port" ]]; then
    [[ $output == - ]] || cat "$output" >&2
    return 1
  fi
}
