#!/bin/sh
# Runs a command on the X display of xvfb-run with frame_wm.py managing its windows.
# usage: run_framed.sh PYTHON COMMAND...
python=$1; shift
fifo=$(mktemp -u)
mkfifo "$fifo"
"$python" "$(dirname "$0")/frame_wm.py" >"$fifo" &
wm=$!
read -r ready <"$fifo"
rm -f "$fifo"
if [ "$ready" != "ready" ]; then
  echo "the window manager did not start" >&2
  exit 1
fi
"$@"
rc=$?
kill "$wm"
exit $rc
