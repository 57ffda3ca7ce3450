#!/usr/bin/env bash
# Configures (once) and builds one flavour of the project.
# Usage: scripts/build.sh <release|test|asan> [ninja targets...]
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:?usage: scripts/build.sh <release|test|asan> [targets...]}
shift
case "$flavour" in
  release) options=(-DCMAKE_BUILD_TYPE=Release -DSERVORA_BUILD_TESTS=OFF -DSERVORA_BUILD_BENCH=ON) ;;
  # The warnings build optimises as a release does (some warnings need the optimiser) without debug
  # information, which would make its compiles a fifth slower; the sanitizer build keeps line tables,
  # all its reports need.
  test)    options=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DSERVORA_WERROR=ON) ;;
  asan)    options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSERVORA_WERROR=ON -DSERVORA_SANITIZE=ON
                    -DSERVORA_BUILD_BENCH=OFF) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac

dir="build/$flavour"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/servora-ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
fi
cmake --build "$dir" -- "$@"
