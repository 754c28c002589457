#!/usr/bin/env bash
# Saves named screenshots of the program's windows, so that anyone can
# regenerate them:
#   bash tools/screenshots.sh [output folder] [program]
# The program runs under Xvfb on a fixture: fresh user, resource and
# temporary folders under a scratch HOME, so no earlier run shows through.
# Needs xvfb-run, xdotool and ImageMagick's import (build.sh installs them).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:-$here/build/screenshots}")
prog=${2:-}
if [ -z "$prog" ]; then
  for p in "$here/build/release/bin/vorn" "$here/build/test/bin/vorn"; do
    [ -x "$p" ] && { prog=$p; break; }
  done
fi
[ -n "$prog" ] && [ -x "$prog" ] || { echo "no program built (build/release/bin/vorn)"; exit 1; }

if [ "${VORN_SCREENSHOTS_INNER:-}" != 1 ]; then
  mkdir -p "$out"
  VORN_SCREENSHOTS_INNER=1 exec xvfb-run -a -s "-screen 0 1280x860x24" bash "$0" "$out" "$prog"
fi

fixture=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
  rm -rf "$fixture"
}
trap cleanup EXIT
export HOME=$fixture XDG_DATA_HOME=$fixture/data XDG_CACHE_HOME=$fixture/cache XDG_CONFIG_HOME=$fixture/config
export QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0

# Starts a program (its output to a file) and waits for its main window to
# be mapped and drawn: sets pid and wid.
launch() {  # program, output file, seconds to let it draw
  "$1" > "$2" 2>&1 &
  pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name ' - Vorn$' | head -n 1) || true
  if [ -z "$wid" ]; then
    echo "the main window of $1 did not appear; the program wrote:"
    cat "$2"
    exit 1
  fi
  sleep "$3"
}

launch "$prog" "$fixture/out.txt" 1.5

shot() {  # name, then import's source arguments
  local name=$1
  shift
  import "$@" "$out/$name.png"
  echo "$out/$name.png"
}

# The frame with its tool bar.
shot main-frame -window "$wid"

# The File menu open: a click on its title in the menu bar. The menu is a
# window of its own, so the screen is taken.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 18)) $((Y + 10)) click 1
sleep 1
shot main-frame-file-menu -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}"
xdotool key Escape

# The main window showing a fixture project: the program built beside the
# tests (vorn_view_fixture) makes a small heightfield once its window shows
# and shows it as a finished generation does. Map row 0 is at the bottom: the
# slope rises towards the top, the peak sits near the lower left corner.
fixtureProg=$(dirname "$prog")/vorn_view_fixture
if [ -x "$fixtureProg" ]; then
  kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
  launch "$fixtureProg" "$fixture/out-fixture.txt" 2.5
  shot main-frame-fixture-project -window "$wid"
else
  echo "no $fixtureProg: the fixture project's screenshot is left out"
fi
# The shared dialogs, each opened over a fresh start of the program by
# VORN_SCREENSHOT_DIALOG, and shot once mapped.
dialog_shot() {  # shot name, dialog name, window title
  kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
  VORN_SCREENSHOT_DIALOG=$2 "$prog" > "$fixture/out-$1.txt" 2>&1 &
  pid=$!
  local did
  did=$(timeout 60 xdotool search --sync --onlyvisible --name "^$3\$" | head -n 1) || true
  if [ -z "$did" ]; then
    echo "the dialog '$3' did not appear; the program wrote:"
    cat "$fixture/out-$1.txt"
    exit 1
  fi
  sleep 1
  shot "$1" -window "$did"
}
dialog_shot text-edit-dialog TextEdit "Rename map"
dialog_shot select-var-dialog SelectVar "Select maps"
dialog_shot map-coords-dialog MapCoords "Map coordinates"
dialog_shot about-box About "About Vorn"
dialog_shot var-list-tree-dialog VarListTree "Local settings"
dialog_shot file-formats-dialog FileFormats "Map file formats"
dialog_shot ext-manager-dialog ExtManager "Extension Manager"
# The Karrow pop-up (every exporter listed) over the main window: a menu
# has no title to find it by, so the window's area of the screen is taken.
kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
VORN_SCREENSHOT_DIALOG=KarrowPopup launch "$prog" "$fixture/out-karrow.txt" 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
shot karrow-popup -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}"
