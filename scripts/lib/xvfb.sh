# Sourced by the scripts that show the terminal on an X server of their own.
#
# start_private_xvfb: starts Xvfb with the terminal's 800x480 screen on a
# display number it picks itself, and sets DISPLAY and xvfb_pid. The
# caller ends it (kill "$xvfb_pid").
#
# -noreset: Xvfb otherwise resets when its last client leaves, and a
# program that connects at that moment is turned away; the terminal's
# programs come and go all the time, and the first of them may leave
# before the next connects.
start_private_xvfb() {
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 800x480x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s $display_file ]] && break
    sleep 0.1
  done
  if [[ ! -s $display_file ]]; then
    rm -f "$display_file"
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
}
