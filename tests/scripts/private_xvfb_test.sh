#!/usr/bin/env bash
# The run command's private X server keeps its state when its last client
# leaves: a property that one client sets on the root window is still there
# for the clients after it. A server that reset in between would have
# dropped it, and turned away a client that connected during the reset.
set -euo pipefail
top=${1:?usage: private_xvfb_test.sh SOURCE_DIR}
source "$top/scripts/lib/xvfb.sh"
xvfb_pid=
trap '[[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null' EXIT
start_private_xvfb

for round in 1 2 3; do
  # Each xprop is the only client while it runs.
  xprop -root -f _TERMINAL_PROBE 8s -set _TERMINAL_PROBE "round $round"
  for _ in $(seq 10); do
    value=$(xprop -root _TERMINAL_PROBE)
    if [[ $value != *"\"round $round\""* ]]; then
      echo "the server forgot the root window's property after its last client left: $value" >&2
      exit 1
    fi
    sleep 0.02
  done
done
echo "the private X server kept its state through 33 clients"
