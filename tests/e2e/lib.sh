# End-to-end test helpers: run a program in a private tmux server at
# 80 x 25, type at it, read its screen, and collect its exit status.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_require_tmux
#   work=$(e2e_tempdir)
#   e2e_start pay "$work" "$bin/KELBWORK" 1234
#   e2e_wait_for pay "Prepare" || e2e_fail "menu not shown"
#   e2e_keys pay F10 Enter
#   e2e_type pay "ACME"
#   e2e_expect_exit pay 0
#
# Every session gets its own tmux server (tmux -L), so tests run in parallel
# without seeing each other. Sessions and scratch directories are removed on
# exit; a script that sets its own EXIT trap should call e2e_cleanup from it.
# Keys for e2e_keys are tmux key names: Enter Escape Tab BSpace F1..F12 Left
# Right Up Down Home End PPage NPage IC DC C-x; raw bytes go through e2e_type
# (Ctrl-End as xterm sends it: e2e_type s $'\e[1;5F').

E2E_TIMEOUT=${E2E_TIMEOUT:-30}     # seconds a wait may take (a loaded CI machine is slow)
E2E_COLUMNS=${E2E_COLUMNS:-80}
E2E_ROWS=${E2E_ROWS:-25}
E2E_TERM=${E2E_TERM:-xterm-256color}

_e2e_sessions=()
_e2e_tempdirs=()
# e2e_tempdir is called as dir=$(e2e_tempdir), in a subshell whose additions
# to _e2e_tempdirs are lost: the scratch directories are also listed in a file
# named after the test's own shell ($$ is the same in the subshell).
_e2e_tempdir_list="${TMPDIR:-/tmp}/kelbe2e-list.$$"

# The private tmux server of a session.
_e2e_socket() { printf 'kelbe2e_%s_%s' "$1" "$$"; }
_e2e_tmux() {
  local session=$1
  shift
  tmux -L "$(_e2e_socket "$session")" "$@"
}

# Prints a message to stderr and ends the test with failure.
e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Ends the test as skipped (CTest: SKIP_RETURN_CODE 77) when tmux is missing.
e2e_require_tmux() {
  command -v tmux >/dev/null 2>&1 || { echo "SKIP: tmux is not installed" >&2; exit 77; }
}

# Prints the name of a fresh scratch directory, removed on exit.
e2e_tempdir() {
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/kelbe2e.XXXXXX") || e2e_fail "cannot create a scratch directory"
  _e2e_tempdirs+=("$dir")
  printf '%s\n' "$dir" >>"$_e2e_tempdir_list"
  printf '%s\n' "$dir"
}

# e2e_start <session> <workdir> <command> [args...]
# Starts the command in <workdir> in a detached 80 x 25 pane. The command is
# run directly (no shell), with TERM=xterm-256color and a UTF-8 locale. The
# pane stays after the program ends so its exit status can be read.
e2e_start() {
  local session=$1 workdir=$2
  shift 2
  [[ $# -gt 0 ]] || e2e_fail "e2e_start: no command"
  local config
  config=$(mktemp "${TMPDIR:-/tmp}/kelbe2e-conf.XXXXXX") || e2e_fail "cannot create a tmux config"
  _e2e_tempdirs+=("$config")
  # Read before the session exists, so even a program that ends at once
  # leaves its pane (and status) behind. A detached session's window is
  # exactly -x by -y; the status line takes no row of it.
  cat >"$config" <<CONF
set -g remain-on-exit on
set -g history-limit 100
CONF
  _e2e_tmux "$session" kill-server 2>/dev/null
  _e2e_sessions+=("$session")
  _e2e_tmux "$session" -f "$config" new-session -d -s "$session" \
    -x "$E2E_COLUMNS" -y "$E2E_ROWS" -c "$workdir" \
    env TERM="$E2E_TERM" LANG=C.UTF-8 LC_ALL= "$@" ||
    e2e_fail "e2e_start: tmux could not start $1"
}

# e2e_pid <session>: the process id of the program in the pane (the pane
# runs it through env, which execs it).
e2e_pid() {
  _e2e_tmux "$1" display-message -p -t "$1" '#{pane_pid}'
}

# e2e_keys <session> <key>...: tmux key names (Enter, Escape, F1, Left, C-c).
e2e_keys() {
  local session=$1
  shift
  _e2e_tmux "$session" send-keys -t "$session" "$@"
}

# e2e_type <session> <text>: the text's bytes exactly as given.
e2e_type() {
  _e2e_tmux "$1" send-keys -t "$1" -l -- "$2"
}

# e2e_screen <session>: prints the 25 rows of the pane.
e2e_screen() {
  _e2e_tmux "$1" capture-pane -p -t "$1"
}

# Prints the screen to stderr, framed, for a failure report.
_e2e_dump() {
  {
    echo "---- screen of $1 ----"
    e2e_screen "$1" || echo "(no screen: the tmux server of $1 is gone)"
    echo "----------------------"
  } >&2
}

# e2e_wait_for <session> <text> [timeout]: waits until the text is on the
# screen; on timeout prints the screen and returns 1.
e2e_wait_for() {
  local session=$1 text=$2 timeout=${3:-$E2E_TIMEOUT}
  local deadline=$((SECONDS + timeout))
  while :; do
    if e2e_screen "$session" | grep -qF -- "$text"; then return 0; fi
    if ((SECONDS >= deadline)); then
      echo "timed out waiting for: $text" >&2
      _e2e_dump "$session"
      return 1
    fi
    sleep 0.1
  done
}

# e2e_wait_gone <session> <text> [timeout]: waits until the text has left
# the screen.
e2e_wait_gone() {
  local session=$1 text=$2 timeout=${3:-$E2E_TIMEOUT}
  local deadline=$((SECONDS + timeout))
  while e2e_screen "$session" | grep -qF -- "$text"; do
    if ((SECONDS >= deadline)); then
      echo "timed out waiting for this to go: $text" >&2
      _e2e_dump "$session"
      return 1
    fi
    sleep 0.1
  done
}

# e2e_row <session> <row>: prints one row of the screen (1-based).
e2e_row() {
  e2e_screen "$1" | sed -n "${2}p"
}

# e2e_wait_exit <session> [timeout]: waits until the program has ended and
# prints its exit status ("signal N" when a signal ended it); returns 1
# (with the screen dumped) on timeout.
e2e_wait_exit() {
  local session=$1 timeout=${2:-$E2E_TIMEOUT}
  local deadline=$((SECONDS + timeout)) state
  while :; do
    # The pane is marked dead when its terminal closes, which can be a
    # moment before the status is collected: wait for the status too.
    state=$(_e2e_tmux "$session" display-message -p -t "$session" \
      '#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}' 2>/dev/null)
    if [[ $state =~ ^1:([0-9]+): ]]; then
      printf '%s\n' "${BASH_REMATCH[1]}"
      return 0
    elif [[ $state =~ ^1::([0-9]+) ]]; then
      printf 'signal %s\n' "${BASH_REMATCH[1]}"
      return 0
    elif [[ $state == 1::* ]]; then
      # tmux can miss the SIGCHLD of a pane (its utmp helper briefly owns
      # the handler) and then never reaps it; a second one makes it look.
      kill -CHLD "$(_e2e_tmux "$session" display-message -p '#{pid}')" 2>/dev/null
    fi
    if ((SECONDS >= deadline)); then
      echo "timed out waiting for the program to end" >&2
      _e2e_dump "$session"
      return 1
    fi
    sleep 0.1
  done
}

# e2e_expect_exit <session> <status> [timeout]: fails the test unless the
# program ends with that status.
e2e_expect_exit() {
  local status
  status=$(e2e_wait_exit "$1" "${3:-$E2E_TIMEOUT}") || e2e_fail "$1 did not end"
  [[ $status == "$2" ]] || { _e2e_dump "$1"; e2e_fail "$1 ended with status $status, expected $2"; }
}

# e2e_stop <session>: ends the session and its tmux server.
e2e_stop() {
  _e2e_tmux "$1" kill-server 2>/dev/null
  return 0
}

# Stops every session and removes the scratch files; runs on exit.
e2e_cleanup() {
  local session path
  for session in "${_e2e_sessions[@]}"; do e2e_stop "$session"; done
  for path in "${_e2e_tempdirs[@]}"; do rm -rf -- "$path"; done
  if [[ -f $_e2e_tempdir_list ]]; then
    while IFS= read -r path; do [[ -n $path ]] && rm -rf -- "$path"; done <"$_e2e_tempdir_list"
    rm -f -- "$_e2e_tempdir_list"
  fi
  _e2e_sessions=()
  _e2e_tempdirs=()
}
trap e2e_cleanup EXIT
