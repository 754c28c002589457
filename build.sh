#!/usr/bin/env bash
# Vorn set-up on Debian 12: installs what is missing, builds, then
#   bash build.sh run    builds the optimised program, its plug-ins and the
#                        benchmarks, and starts the program (under xvfb-run
#                        without a display)
#   bash build.sh test   runs every test (sanitizer builds), each fuzz target for
#                        20 seconds, prints each stage's time and ends with
#                        ctest's summary
#   bash build.sh bench [name...] [--benchmark_...]   builds the optimised
#                        benchmarks and runs them (all, or bench_<name>)
#   bash build.sh fuzz [seconds]   runs each fuzz target (default 60 seconds)
# Environment:
#   VORN_JOBS=n      parallel jobs of the builds and test runs (default: nproc)
#   VORN_WERROR=1    a compiler warning fails the build (CI sets it)
set -euo pipefail
mode=${1:-run}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=${VORN_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "VORN_JOBS must be a positive whole number, not '$jobs'" >&2
  exit 2
fi
# Passed to every configure, so that a tree configured once by CI does not
# keep failing on warnings for a user, nor the other way round.
werror=OFF
if [ "${VORN_WERROR:-0}" != 0 ]; then werror=ON; fi

# Wall time of each stage, printed at the end of a test run so that a slow
# stage shows in the log. Times in microseconds.
run_start=${EPOCHREALTIME//[!0-9]/}
stages=()
timed() { # label, command...: runs the command and notes its wall time
  local label=$1 t0=${EPOCHREALTIME//[!0-9]/} rc=0
  shift
  "$@" || rc=$?
  stages+=("$label|$((${EPOCHREALTIME//[!0-9]/} - t0))")
  return $rc
}
clock() { # microseconds -> m:ss
  local s=$(($1 / 1000000))
  printf '%d:%02d' $((s / 60)) $((s % 60))
}
print_stages() {
  local entry
  echo
  echo "Stage times (wall clock, $jobs cores):"
  for entry in "${stages[@]}"; do
    printf '  %-34s %7s\n' "${entry%%|*}" "$(clock "${entry##*|}")"
  done
  printf '  %-34s %7s\n' "total" "$(clock $((${EPOCHREALTIME//[!0-9]/} - run_start)))"
  echo
}

packages=(build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6opengl6-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev libnoise-dev
  libgdal-dev zlib1g-dev
  xvfb xauth xdotool imagemagick
  clang libclang-rt-14-dev)
install_missing() {
  local p missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
timed "install (missing packages)" install_missing

# Paths are hashed relative to the checkout, so that every clone shares the
# cache (the precompiled header's sloppiness is set in CMakeLists.txt).
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
mkdir -p "$here/build"

build_tree() { # dir, cmake options...: configures and builds build/<dir>
  local dir=$1
  shift
  cmake -S "$here" -B "$here/build/$dir" -G Ninja -DVORN_WERROR=$werror "$@" > "$here/build/$dir.configure.log" 2>&1 \
    || { cat "$here/build/$dir.configure.log"; return 1; }
  cmake --build "$here/build/$dir" -j "$jobs"
}
# The optimised program, its plug-ins and the benchmarks (link-time
# optimised, so the benchmarks measure what ships); `run` and `bench` only.
build_release() {
  build_tree release -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=ON
}

# The fuzz targets (fuzz/CMakeLists.txt, a clang configure of their own):
# each writes its seeds (made by our own writers) and runs for $1 seconds
# on a corpus kept in build/fuzz/corpus, as many at once as there are cores.
# A crash, sanitizer report, time-out or memory blow-up fails the run.
build_fuzz() {
  cmake -S "$here/fuzz" -B "$here/build/fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVORN_WERROR=$werror \
    > "$here/build/fuzz.configure.log" 2>&1 || { cat "$here/build/fuzz.configure.log"; return 1; }
  cmake --build "$here/build/fuzz" -j "$jobs"
}
fuzz_one() { # target, seconds
  local target=$1 seconds=$2 name=${1##*/fuzz_}
  rm -rf "$here/build/fuzz/seeds/$name"
  VORN_FUZZ_SEEDS="$here/build/fuzz/seeds/$name" "$target" > "$here/build/fuzz/$name.seeds.log" 2>&1 ||
    { cat "$here/build/fuzz/$name.seeds.log"; return 1; }
  mkdir -p "$here/build/fuzz/corpus/$name" "$here/build/fuzz/findings/$name"
  cd "$here/build/fuzz/findings/$name" || return 1
  "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    "$here/build/fuzz/corpus/$name" "$here/build/fuzz/seeds/$name" 2> "$here/build/fuzz/$name.log"
}
run_fuzz() { # seconds
  local seconds=$1 target name failed=0 i
  local targets=("$here"/build/fuzz/bin/fuzz_*) pids=()
  for ((i = 0; i < ${#targets[@]}; i++)); do
    echo "Fuzzing ${targets[i]##*/fuzz_} for $seconds s"
    fuzz_one "${targets[i]}" "$seconds" &
    pids[i]=$!
    # One target per core; the batch ends before the next starts.
    if (((i + 1) % jobs == 0 || i + 1 == ${#targets[@]})); then
      local j
      for ((j = i + 1 - (i % jobs + 1); j <= i; j++)); do
        name=${targets[j]##*/fuzz_}
        if wait "${pids[j]}"; then
          echo "$name:"
          grep -E "^stat::number_of_executed_units|^Done" "$here/build/fuzz/$name.log" || true
        else
          tail -n 60 "$here/build/fuzz/$name.log"
          echo "fuzz target $name failed (input kept in build/fuzz/findings/$name)"
          failed=1
        fi
      done
    fi
  done
  return $failed
}

# ctest in build/<dir>: every test without a display (widgets draw
# offscreen), then the OpenGL tests (label gl) under xvfb-run with Mesa's
# software renderer, if the tree has any. Each run's output is kept in
# build/<dir>.ctest*.log for the closing summary.
ctest_logs=()
run_ctest() { # dir, label, ctest selection...
  local dir=$1 log=$here/build/$1.ctest$2.log rc=0
  shift 2
  ctest_logs+=("$log")
  (cd "$here/build/$dir" && "$@" --output-on-failure -j "$jobs") 2>&1 | tee "$log" || rc=$?
  return $rc
}
has_gl_tests() { # dir
  local listed
  listed=$(cd "$here/build/$1" && ctest -N -L '^gl$') || return 1
  [[ $listed != *"Total Tests: 0"* ]]
}
test_tree() { # dir, stage label
  local dir=$1 rc=0
  timed "$2 tests" run_ctest "$dir" "" env -u DISPLAY -u WAYLAND_DISPLAY ctest -LE '^gl$' || rc=1
  if has_gl_tests "$dir"; then
    timed "$2 tests gl (xvfb-run)" run_ctest "$dir" .gl env LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a ctest -L '^gl$' || rc=1
  fi
  return $rc
}

# The closing lines of a test run: the stage times, then ctest's summary of
# the last tree's test runs (both, when the OpenGL tests ran apart), in
# ctest's own words, so that the log ends with the summary CI reads.
finish() { # exit status
  local rc=$1 log total=0 failed=0 seconds=0 n f s percent
  local failures=()
  print_stages
  if ((${#ctest_logs[@]} == 1)); then
    sed -n '/tests passed, /,$p' "${ctest_logs[0]}"
  elif ((${#ctest_logs[@]} > 1)); then
    for log in "${ctest_logs[@]}"; do
      f='' n=''
      read -r f n < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$log") || true
      s=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' "$log")
      total=$((total + ${n:-0}))
      failed=$((failed + ${f:-0}))
      seconds=$(awk -v a="$seconds" -v b="${s:-0}" 'BEGIN { printf "%.2f", a + b }')
      mapfile -t -O "${#failures[@]}" failures < <(sed -n '/^The following tests FAILED:/,/^Errors while running CTest/{/^[[:space:]]/p}' "$log")
    done
    percent=100
    ((total > 0)) && percent=$(awk -v p=$((total - failed)) -v t=$total -v f=$failed \
      'BEGIN { x = p * 100 / t; if (f > 0 && x > 99) x = 99; printf "%.0f", x }')
    echo "$percent% tests passed, $failed tests failed out of $total"
    echo
    echo "Total Test time (real) = $seconds sec"
    if ((failed > 0 || rc != 0)); then
      if ((${#failures[@]})); then
        echo
        echo "The following tests FAILED:"
        printf '%s\n' "${failures[@]}"
      fi
      echo "Errors while running CTest"
    fi
  fi
  exit "$rc"
}

case "$mode" in
fuzz)
  build_fuzz
  run_fuzz "${2:-60}"
  ;;
run)
  shift || true
  build_release
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: Vorn runs on a virtual one (xvfb-run) and shows no window; press Ctrl+C to stop it."
    exec xvfb-run -a "$here/build/release/bin/vorn" "$@"
  fi
  exec "$here/build/release/bin/vorn" "$@"
  ;;
bench)
  shift || true
  build_release
  names=() args=()
  for a in "$@"; do
    if [[ $a == -* ]]; then args+=("$a"); else names+=("$here/build/release/bin/bench_$a"); fi
  done
  ((${#names[@]})) || names=("$here"/build/release/bin/bench_*)
  cd "$here/build/release/bin"
  for b in "${names[@]}"; do
    echo "== ${b##*/}"
    "$b" "${args[@]}"
  done
  ;;
test)
  # The test run builds what the tests need: the program, its plug-ins and
  # the test programs in the sanitizer trees; the optimised tree and its
  # benchmarks build in `run` and `bench`.
  # Threading tests under ThreadSanitizer.
  timed "tsan build" build_tree tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TSAN=ON || finish 1
  test_tree tsan tsan || finish 1
  ctest_logs=()
  timed "fuzz build" build_fuzz || finish 1
  timed "fuzz runs (20 s each)" run_fuzz 20 || finish 1
  # Every test under AddressSanitizer and UndefinedBehaviorSanitizer; last,
  # so that the run ends with its summary.
  timed "asan build" build_tree test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DVORN_SANITIZE=ON || finish 1
  rc=0
  test_tree test asan || rc=1
  finish $rc
  ;;
*)
  echo "usage: bash build.sh run|test|bench [name...]|fuzz [seconds]" >&2; exit 2 ;;
esac
