#!/usr/bin/env bash
# Vorn set-up on Debian 12: installs what is missing, builds, then
#   bash build.sh run    starts the program (under xvfb-run without a display)
#   bash build.sh test   runs every test (sanitizer builds), each fuzz target for
#                        20 seconds, and ends with ctest's summaries (the OpenGL
#                        tests last, under xvfb-run)
#   bash build.sh fuzz [seconds]   runs each fuzz target (default 60 seconds)
set -euo pipefail
mode=${1:-run}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

packages=(build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6opengl6-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev libnoise-dev
  libgdal-dev zlib1g-dev
  xvfb xauth xdotool imagemagick
  clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
jobs=$(nproc)

configure() { # dir, cmake options...
  local dir=$1; shift
  cmake -S "$here" -B "$here/build/$dir" -G Ninja "$@" > "$here/build/$dir.configure.log" 2>&1 \
    || { cat "$here/build/$dir.configure.log"; exit 1; }
}
mkdir -p "$here/build"

# The optimised program, its plug-ins and the benchmarks.
configure release -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=ON
cmake --build "$here/build/release" -j "$jobs"

# The fuzz targets (fuzz/CMakeLists.txt, a clang configure of their own):
# each writes its seeds (made by our own writers) and runs for $1 seconds
# on a corpus kept in build/fuzz/corpus. A crash, sanitizer report, time-out
# or memory blow-up ends the script with an error.
run_fuzz() {
  local seconds=$1
  cmake -S "$here/fuzz" -B "$here/build/fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    > "$here/build/fuzz.configure.log" 2>&1 || { cat "$here/build/fuzz.configure.log"; exit 1; }
  cmake --build "$here/build/fuzz" -j "$jobs"
  local target name
  for target in "$here"/build/fuzz/bin/fuzz_*; do
    name=${target##*/fuzz_}
    rm -rf "$here/build/fuzz/seeds/$name"
    VORN_FUZZ_SEEDS="$here/build/fuzz/seeds/$name" "$target"
    mkdir -p "$here/build/fuzz/corpus/$name" "$here/build/fuzz/findings/$name"
    echo "Fuzzing $name for $seconds s"
    (cd "$here/build/fuzz/findings/$name" &&
      "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        "$here/build/fuzz/corpus/$name" "$here/build/fuzz/seeds/$name" 2> "$here/build/fuzz/$name.log") ||
      { tail -n 60 "$here/build/fuzz/$name.log"; echo "fuzz target $name failed (input kept in build/fuzz/findings/$name)"; exit 1; }
    grep -E "^stat::number_of_executed_units|^Done" "$here/build/fuzz/$name.log" || true
  done
}

case "$mode" in
fuzz)
  run_fuzz "${2:-60}"
  ;;
run)
  shift || true
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a "$here/build/release/bin/vorn" "$@"
  fi
  exec "$here/build/release/bin/vorn" "$@"
  ;;
test)
  # Threading tests under ThreadSanitizer.
  configure tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TSAN=ON
  cmake --build "$here/build/tsan" -j "$jobs"
  (cd "$here/build/tsan" && ctest --output-on-failure -j "$jobs")
  run_fuzz 20
  # Every test under AddressSanitizer and UndefinedBehaviorSanitizer; last,
  # so that the run ends with its summary line.
  configure test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DVORN_SANITIZE=ON
  cmake --build "$here/build/test" -j "$jobs"
  # Every test without a display (widgets draw offscreen); only the OpenGL
  # tests (label gl) under an X server, drawn by Mesa's software renderer.
  cd "$here/build/test"
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -j "$jobs" -LE gl || rc=$?
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a ctest --output-on-failure -j "$jobs" -L gl || rc=$?
  exit $rc
  ;;
*)
  echo "usage: bash build.sh run|test|fuzz [seconds]" >&2; exit 2 ;;
esac
