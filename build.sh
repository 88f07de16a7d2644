#!/usr/bin/env bash
# ./build.sh run [ARGS]  installs what is missing, builds, and starts Zentrik
# ./build.sh build       installs what is missing and builds everything, starting nothing
# ./build.sh test        installs what is missing, builds, runs every test, then the core
#                        unit tests once more under AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev binutils-avr gcc-avr avr-libc srecord socat libsimavr-dev
  avrdude python3 bc fonts-liberation2 fonts-dejavu-core poppler-utils libwmf-bin libreoffice-writer-nogui tidy
  xvfb xauth xdotool python3-xlib qt6-translations-l10n desktop-file-utils shared-mime-info xdg-utils
  ccache lld e2fsprogs libssl-dev)

install_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc)

# Both builds compile through ccache, whose cache stays in the user's cache folder: a later
# build on this machine, also of a fresh clone elsewhere, starts warm. Everything it needs is
# set here, and ccache reads no configuration file (CCACHE_CONFIGPATH names an empty one, in
# place of the cache's ccache.conf and the system-wide file): paths are hashed
# relative to the clone, the build folder is not hashed (only the debug information names
# it), and the precompiled headers need the sloppiness below.
use_ccache() {
  export CCACHE_DIR=${ZK_CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zentrik-ccache}
  export CCACHE_CONFIGPATH=/dev/null
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  # Each source includes hundreds of headers and a precompiled header of 100-180 MB, which the
  # cache hashes: it keeps their hashes by inode, so each is hashed once, not once a source.
  export CCACHE_INODECACHE=1
  # Qt's test library tells every source of a program that links it the program's folders, for
  # QFINDTESTDATA, which no test uses (they name their folders with ZK_TEST_SOURCE_DIR).
  export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
  mkdir -p "$CCACHE_DIR"
}

build() { # build DIR [CMAKE OPTIONS]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  run)
    shift
    install_packages
    use_ccache
    build build
    exec build/zentrik/app/zentrik "$@"
    ;;
  build)
    install_packages
    use_ccache
    build build
    ;;
  test)
    install_packages
    use_ccache
    build build
    ctest --test-dir build --output-on-failure -j "$jobs"
    build build-asan -DZK_CORE_ONLY=ON -DZK_SANITIZE=ON
    # A report names eight frames of where its memory was taken and freed: the run-time then
    # unwinds that much at every allocation, not thirty frames.
    ASAN_OPTIONS=detect_leaks=1:malloc_context_size=8 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit
    ;;
  *)
    echo "usage: $0 run [ARGS] | build | test" >&2
    exit 2
    ;;
esac
