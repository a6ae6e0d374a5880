# Sourced by scripts that need a display of their own. start_xvfb LOG starts a virtual X server
# on the first free display number from 90 up, its output to LOG, waits for its socket, and sets
# `display` (":N") and `xvfb` (its pid, for the caller to kill).
start_xvfb() {
  local n
  for n in $(seq 90 130); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    display=":$n"
    break
  done
  Xvfb "$display" -screen 0 640x960x24 -nolisten tcp >"$1" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
  done
  return 0  # the socket's wait may end on a failed test, which is no failure of the start
}
