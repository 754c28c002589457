#!/usr/bin/env bash
# Measures a CI run as a new machine meets it: a fresh clone, an empty
# compiler cache and the run pinned to two cores, then prints each stage's
# wall time and the total.
#   bash .ci/measure-cold.sh [commit] [cores]     (default HEAD, cores 0,1)
#   bash .ci/measure-cold.sh --table <trace log>  the table of an earlier run
# The run is `bash .ci/run` traced with time stamps (BASH_ENV), so the stages
# are found in any version of build.sh: the package check, each tree's
# configure and build, each ctest run and the fuzzing. The clone, its build
# trees and the trace stay in a temporary folder, named at the end.
set -euo pipefail

# Stage table from a trace whose lines read "+ <epoch seconds> <command>".
table() {
  awk '
    function start(label, t) {
      if (label == cur) return
      if (cur != "") { dur[cur] += t - since; }
      if (label != "" && !(label in dur)) { order[++n] = label; dur[label] = 0 }
      cur = label; since = t
    }
    function clock(s) { return sprintf("%d:%02d", int(s / 60), int(s % 60)) }
    /^START / { t0 = $2; start("install (package check)", $2); next }
    /^END /   { t1 = $2; rc = $3; next }
    /^\++ [0-9]+\.[0-9]+ / {
      t = $2; line = $0; sub(/^\++ [0-9.]+ /, "", line)
      if (line ~ /^cmake -S [^ ]*\/fuzz /) { tree = "fuzz"; start("build fuzz", t); next }
      if (line ~ /^cmake -S / && match(line, /-B [^ ]*\/build\/[^ ]+/)) {
        tree = substr(line, RSTART, RLENGTH); sub(/.*\/build\//, "", tree)
        start("build " tree, t); next
      }
      if (line ~ /^cmake --build / && match(line, /\/build\/[^ ]+/)) {
        tree = substr(line, RSTART + 7, RLENGTH - 7); start("build " tree, t); next
      }
      if (line ~ /^VORN_FUZZ_SEEDS=/) { start("fuzz runs", t); next }
      if (line ~ /(^|[ \/])ctest( |$)/ && line !~ /ctest -N/) {
        label = "ctest " tree
        if (line ~ /xvfb-run/) label = label " (xvfb-run)"
        else if (line ~ / -L gl/) label = label " gl"
        start(label, t); next
      }
    }
    END {
      if (t1 == "") { print "the run did not finish"; exit 1 }
      start("", t1)
      printf "%-32s %8s\n", "stage", "wall"
      for (i = 1; i <= n; i++) printf "%-32s %8s\n", order[i], clock(dur[order[i]])
      printf "%-32s %8s   (%s)\n", "total", clock(t1 - t0), rc
    }' "$1"
}

main() {
  if [ "${1:-}" = "--table" ]; then
    table "$2"
    return
  fi

  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  commit=$(git -C "$repo" rev-parse "${1:-HEAD}")
  cores=${2:-0,1}
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorn-cold.XXXXXX")
  git clone -q --no-checkout "$repo" "$tmp/vorn"
  git -C "$tmp/vorn" checkout -q "$commit"
  mkdir -p "$tmp/ccache"
  cat > "$tmp/trace.env" <<'EOF'
  PS4='+ ${EPOCHREALTIME} '
  set -x
EOF

  echo "Cold run of $commit on cores $cores in $tmp (trace: $tmp/trace.log)"
  rc=0
  (
    cd "$tmp/vorn"
    echo "START $EPOCHREALTIME"
    # An empty cache of its own; no display, as on a CI machine.
    env -u DISPLAY -u WAYLAND_DISPLAY CCACHE_DIR="$tmp/ccache" BASH_ENV="$tmp/trace.env" \
      taskset -c "$cores" bash .ci/run > "$tmp/trace.log" 2>&1 || rc=$?
    echo "END $EPOCHREALTIME rc=$rc"
  ) > "$tmp/stamps.log"
  { head -n 1 "$tmp/stamps.log"; cat "$tmp/trace.log"; tail -n 1 "$tmp/stamps.log"; } > "$tmp/run.log"
  rc=$(sed -n 's/^END .* rc=//p' "$tmp/stamps.log")

  grep -v '^+' "$tmp/trace.log" | grep -E "tests passed|^Fuzzing |^stat::number_of_executed_units" || true
  grep -v '^+' "$tmp/trace.log" | sed -n '/^Stage times/,/^  total/p'
  echo "The run's last line: $(grep -v '^+' "$tmp/trace.log" | tail -n 1)"
  echo
  table "$tmp/run.log"
  echo "log: $tmp/run.log"
  return "$rc"
}
# All of the script is read before the run starts (the call and the exit on
# one line): an edit meanwhile does not reach it.
main "$@"; exit $?
