# Sourced by the scripts that show the terminal's screen in a window of
# the desktop.
#
# start_emulator TITLE: starts Xephyr, a nested X server, as one 800x480
# window titled TITLE on $DISPLAY, on a display number it picks itself,
# and sets terminal_display and xephyr_pid. Closing the window ends the
# server (a window manager cuts the connection of a window that offers no
# other way to close). The caller ends it (kill "$xephyr_pid").
#
# -noreset, as for the private Xvfb: the terminal's programs come and go.
# -no-host-grab: the nested server never takes the desktop's keyboard and
# pointer for itself.
start_emulator() {
  local title=$1 display_file
  display_file=$(mktemp)
  Xephyr -displayfd 3 -screen 800x480x24 -title "$title" -name terminal -no-host-grab -nolisten tcp -noreset \
    3>"$display_file" 2>/dev/null &
  xephyr_pid=$!
  for _ in $(seq 100); do
    [[ -s $display_file ]] && break
    kill -0 "$xephyr_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! -s $display_file ]]; then
    rm -f "$display_file"
    echo "Xephyr did not start" >&2
    return 1
  fi
  terminal_display=":$(head -n1 "$display_file")"
  rm -f "$display_file"
}

# window_place TITLE: "X Y WIDTH HEIGHT" of the window titled TITLE on
# $DISPLAY, as it shows once a window manager has placed it; nothing when
# it does not show within a few seconds.
window_place() {
  local title=$1 info x y width height
  for _ in $(seq 50); do
    if info=$(xwininfo -name "$title" 2>/dev/null) && [[ $info == *"IsViewable"* ]]; then
      x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
      y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
      width=$(sed -n 's/^ *Width: *//p' <<<"$info")
      height=$(sed -n 's/^ *Height: *//p' <<<"$info")
      echo "$x $y $width $height"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
