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

# A user past the walk-through guide's first-run question, answered No: the
# question and the guide's pages would otherwise stand over every window
# (local settings are shared by versions).
mkdir -p "$XDG_DATA_HOME/Quillworks/Vorn/All versions/Settings"
cat > "$XDG_DATA_HOME/Quillworks/Vorn/All versions/Settings/local.ini.xml" << 'XML'
<?xml version="1.0" encoding="utf-8"?>
<varlist name="Local">
	<varlist name="Wthru">
		<bool name="FirstShow">false</bool>
		<bool name="Enabled">false</bool>
	</varlist>
</varlist>
XML

# A newcomer's first terrain (the end-to-end test program beside the
# program): the wizard's first and last pane, the progress window mid-run,
# the main window with the heightfield, the water map and the texture map.
# The test shoots its own windows (offscreen: the 3D step is not part of
# these shots). VORN_SHOTS_ONLY=first-terrain takes only these.
first_terrain_shots() {
  local ft
  ft=$(dirname "$prog")/test_first_terrain
  if [ ! -x "$ft" ]; then
    echo "no $ft: the first terrain's screenshots are left out"
    return
  fi
  mkdir -p "$fixture/first-terrain-home"
  HOME=$fixture/first-terrain-home QT_QPA_PLATFORM=offscreen VORN_FIRST_TERRAIN_SHOTS=$out \
    timeout 600 "$ft" > "$fixture/out-first-terrain.txt" 2>&1 ||
    { echo "the first terrain's path failed:"; tail -40 "$fixture/out-first-terrain.txt"; }
  grep -o "screenshot .*png" "$fixture/out-first-terrain.txt" | sed 's/^screenshot //' || true
}
if [ "${VORN_SHOTS_ONLY:-}" = first-terrain ]; then
  first_terrain_shots
  exit 0
fi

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
# The progress windows over a sample job (bar only, stages, grid), the CPU
# throttle, the event log after two reports, the memory explorer and the RAM
# chart over sample readings. The progress caption's dots come and go.
dialog_shot progress-bar Progress1 'Generating map\.*'
dialog_shot progress-stages Progress3 'Generating map\.*'
dialog_shot progress-grid ProgressGrid 'Generating heightfield\.*'
dialog_shot cpu-throttle Throttle "Throttle CPU usage"
dialog_shot event-log EventLog "Event log"
dialog_shot memory-explorer Explorer "Vorn Memory Explorer"
dialog_shot ram-chart RamChart "RAM chart"

# The Help menu's windows: the update alert (its caption counts the new
# messages from the first tick) and the update manager with sample messages.
dialog_shot update-alert UpdateAlert "Update notification"
dialog_shot update-manager UpdateManager "Update Manager"

dialog_shot map-layer-picker LayerPick "Select layers to save"
dialog_shot crop-map-layer-dialog CropMapLayer "Crop map layer"

# The script manager over four sample scripts, and the Resources menu open at
# its numbered climates (the menus are windows of their own: the screen is
# taken).
dialog_shot script-manager ScriptManager "Script Manager"
kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
VORN_SCREENSHOT_DIALOG=ClimatesMenu "$prog" > "$fixture/out-climates-menu.txt" 2>&1 &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name ' - Vorn$' | head -n 1) || true
sleep 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
shot resources-climates-menu -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}"

dialog_shot ext-manager-dialog ExtManager "Extension Manager"
# The Karrow pop-up (every exporter listed) over the main window: a menu
# has no title to find it by, so the window's area of the screen is taken.
kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
VORN_SCREENSHOT_DIALOG=KarrowPopup launch "$prog" "$fixture/out-karrow.txt" 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
shot karrow-popup -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}"

# The mesh viewer (Corvale.qev) over a small lit hill, turning.
dialog_shot mesh-viewer MeshViewer "Corvale mesh viewer"

# A patch file named on the command line: the first question is answered
# Yes, the second lists the lines that touch protected settings (shot) and
# is answered with its default No; the patch also fills the recent-file
# list, which the File menu then shows (shot).
kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
patchFile=$fixture/demo.patch.txt
cat > "$patchFile" << 'PATCH'
set MRU.Alpine string /home/user/Vorn/Projects/Alpine.proj
set MRU.Coast string /home/user/Vorn/Projects/Coast.proj
set MRU.Canyon string /home/user/Vorn/Projects/Canyon.proj
set MRU.Islands string /home/user/Vorn/Projects/Islands.proj
set MRU.Steppe string /home/user/Vorn/Projects/Steppe.proj
set Paths.Vorn.ExtDir string /tmp/downloaded/plugins
del Extensions.DllInfo.Quenta
set Local.PreferredApps.ScriptEditor string /tmp/downloaded/editor
PATCH
"$prog" "$patchFile" > "$fixture/out-patch.txt" 2>&1 &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name ' - Vorn$' | head -n 1) || true
# The questions come one after the other, each a window named "Vorn".
answer_box() {  # key to press, shot name (may be empty)
  local box
  box=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vorn$' | head -n 1) || true
  if [ -z "$box" ]; then
    echo "no message box appeared; the program wrote:"
    cat "$fixture/out-patch.txt"
    exit 1
  fi
  sleep 1
  [ -n "$2" ] && shot "$2" -window "$box"
  xdotool windowfocus --sync "$box" 2> /dev/null || true
  xdotool key "$1"
  sleep 1
}
answer_box Return ""
answer_box Return patch-consent-question
answer_box Return ""
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 18)) $((Y + 10)) click 1
sleep 1
shot main-frame-recent-files -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}"
xdotool key Escape
dialog_shot common-ctrl-dialog CommonCtrl "Run-time controls"
# The calculation commands: the Operations menu over the fixture project
# (its heightfield opens the heightfield items) and its Heightfield
# sub-menu, then the smoothing settings and the mask picker as their
# commands open them.
if [ -x "$fixtureProg" ]; then
  kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
  VORN_SCREENSHOT_DIALOG=OperationsMenu launch "$fixtureProg" "$fixture/out-operations.txt" 2.5
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  shot operations-menu -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}"
  xdotool key h
  sleep 1
  shot operations-menu-heightfield -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}"
  xdotool key Escape Escape
fi
dialog_shot filter-settings-dialog FilterSettings "Filter settings"
dialog_shot select-masks-dialog SelectMasks "Select masks"
# The map utility dialogs over a sample heightfield: the vertical range with
# its histogram, the new layer (at the heightfield's size), resize, drape.
dialog_shot vertical-range-dialog VertScale "Change heightfield vertical range"
dialog_shot new-map-layer-dialog NewLayer "New map layer"
dialog_shot resize-map-dialog ResizeMap "Resize map"
dialog_shot image-drape-dialog ImageDrape "Image drape settings"
# The mask editor on a sample mask, on its Gradient and Land types panes.
dialog_shot mask-editor-gradient MaskEditGradient "Mask Editor"
dialog_shot mask-editor-land-types MaskEditLandTypes "Mask Editor"
# The resource editors: the climate manager over the shipped climates, the
# land-type editor on its Parameters tab and the material editor on samples.
dialog_shot climate-manager ClimateManager "Climate Manager"
dialog_shot land-type-editor LandTypeEdit "Land Type Editor"
dialog_shot material-editor MaterialEditor "Material Editor"
# The view's brush windows, the design-map pixel editor and the scheme
# dialog in its edit layout, with sample values.
dialog_shot paint-dm-window PaintDM "Design map brush"
dialog_shot paint-byte-window PaintBYTE "Byte map brush"
dialog_shot paint-rgb-window PaintRGB "RGB brush tool"
dialog_shot paint-rgba-window PaintRGBA "RGBA brush tool"
dialog_shot edit-pixel-dm-dialog EditPixelDM "Edit design map pixel"
dialog_shot schemes-dm-dialog SchemesDM "Edit schemes for design map"
# The wizards: the open-project wizard, and the export wizard on a sample
# heightfield, on its first page and on its mosaic page.
dialog_shot wizard-open-project WizardOpen "Vorn Wizard"
dialog_shot wizard-export WizardExport "Vorn Wizard"
dialog_shot wizard-export-mosaic WizardExportMosaic "Vorn Wizard"
# The light-map wizard on its sun pane, and the alpha-map wizard on its
# layer pane over a sample of four materials, with the coverage preview.
dialog_shot wizard-light-map WizardLightMap "Vorn Wizard"
dialog_shot wizard-alpha-layers WizardAlphaLayers "Vorn Wizard"
# The new-map wizard's project types, the queue of a Perlin heightmap, and
# the import pane (with the image options when an image format exists).
dialog_shot wizard-new-map WizardNewMap "Vorn Wizard"
dialog_shot wizard-queue WizardQueue "Vorn Wizard"
dialog_shot wizard-import WizardImport "Vorn Wizard"
dialog_shot wizard-import-image WizardImportImage "Vorn Wizard"
# A walk-through page in author mode. It switches the guide on for this
# user, whose pages would then stand over every later window: the last of
# the dialogs.
dialog_shot walkthrough-author WthruAuthor "Vorn walk-through guide"
# The 3D window over the fixture project, with its HUD, sky box, menus and
# the main view's selection as a box, opened by the 3D view's tool bar
# button and turned nearly level.
if [ -x "$fixtureProg" ]; then
  for dir in "$XDG_DATA_HOME"/Quillworks/Vorn/*/Settings; do
    cat > "$dir/Vistrel.ini.xml" << 'XML'
<?xml version="1.0" encoding="utf-8"?>
<varlist name="Settings">
	<varlist name="UI">
		<bool name="StartMaximised">false</bool>
	</varlist>
	<varlist name="Skybox">
		<bool name="IsShown">true</bool>
	</varlist>
</varlist>
XML
  done
  kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
  VORN_VIEW_FIXTURE=Vistrel launch "$fixtureProg" "$fixture/out-vistrel.txt" 1
  vid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vistrel( - PAUSED)?$' | head -n 1) || true
  if [ -n "$vid" ]; then
    # Above the main window (no window manager raises it), again just before
    # the shot: the main window comes back on top as its own dialogs close.
    xdotool windowraise "$vid"
    sleep 2
    xdotool windowraise "$vid"
    sleep 0.5
    shot vistrel-window -window "$vid"
  else
    echo "the 3D window did not appear; the program wrote:"
    cat "$fixture/out-vistrel.txt"
  fi
fi
# Mouse mode 2 over a small hilly terrain: the heightfield tools' dialog
# and the cursor sphere, drawn by the 3D window's OpenGL test program.
vistrelGl=$(dirname "$prog")/test_plugins_vistrel_gl
if [ -x "$vistrelGl" ]; then
  kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
  LIBGL_ALWAYS_SOFTWARE=1 VORN_SCREENSHOT_OUT="$out/vistrel-hf-tools.png" "$vistrelGl" \
    --gtest_filter=VistrelGl.TheCursorSphereOverHillsInModeTwo > "$fixture/out-vistrel-tools.txt" 2>&1 ||
    { echo "the heightfield tools were not drawn:"; cat "$fixture/out-vistrel-tools.txt"; }
fi

first_terrain_shots

# The map view's tools over the fixture project: tabs for three layers, the
# scale bar, a selection and a drape of bands; then the flood tool's window.
if [ -x "$fixtureProg" ]; then
  # A fresh user of its own: the shots above left windows and settings in
  # theirs.
  export HOME=$fixture/view-home XDG_DATA_HOME=$fixture/view-home/data XDG_CACHE_HOME=$fixture/view-home/cache \
    XDG_CONFIG_HOME=$fixture/view-home/config
  mkdir -p "$XDG_DATA_HOME/Quillworks/Vorn/All versions/Settings"
  cat > "$XDG_DATA_HOME/Quillworks/Vorn/All versions/Settings/local.ini.xml" << 'XML'
<?xml version="1.0" encoding="utf-8"?>
<varlist name="Local">
	<varlist name="Wthru">
		<bool name="FirstShow">false</bool>
		<bool name="Enabled">false</bool>
	</varlist>
</varlist>
XML
  kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
  VORN_VIEW_FIXTURE=Tools launch "$fixtureProg" "$fixture/out-view-tools.txt" 3
  shot view-tabs-scalebar-selection-drape -window "$wid"
  kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
  VORN_VIEW_FIXTURE=Flood launch "$fixtureProg" "$fixture/out-view-flood.txt" 3
  fid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Water map flood tool$' | head -n 1) || true
  if [ -n "$fid" ]; then
    shot flood-tools-window -window "$fid"
  else
    echo "the flood tool's window did not appear"
  fi
fi
# The 3D view's scene drawn offscreen by the OpenGL test program.
glProg=$(dirname "$prog")/test_gl
if [ -x "$glProg" ]; then
  LIBGL_ALWAYS_SOFTWARE=1 VORN_SCREENSHOT_OUT="$out/vistrel-scene.png" "$glProg" \
    --gtest_filter=VistrelFrame.ASmallSceneDrawnInPerspective > "$fixture/out-vistrel.txt" 2>&1 ||
    { echo "the 3D view's scene was not drawn:"; cat "$fixture/out-vistrel.txt"; }
fi
# The 3D view's Teleport dialog over two presets, drawn by its test program.
teleportProg=$(dirname "$prog")/test_plugins_vistrel_teleport
if [ -x "$teleportProg" ]; then
  QT_QPA_PLATFORM=offscreen VORN_SCREENSHOT_OUT="$out/vistrel-teleport.png" "$teleportProg" \
    --gtest_filter=TeleportDlgTest.Screenshot > "$fixture/out-teleport.txt" 2>&1 ||
    { echo "the teleport dialog was not drawn:"; cat "$fixture/out-teleport.txt"; }
fi
