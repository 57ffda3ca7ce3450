#!/usr/bin/env bash
# Checks the includes against the layers, installs what is missing, then builds and runs every test:
# the warnings-as-errors build (unit, widget, HTTP and browser tests), the format check, and the
# sanitizer build (ASan + UBSan).
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== layer check"
scripts/check-layers.sh

scripts/setup.sh test

echo "== format check"
git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror

if [ -f tests/browser/package.json ]; then
  echo "== browser test dependencies"
  (cd tests/browser && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error; })
fi

jobs=$(nproc)
echo "== build (warnings as errors)"
scripts/build.sh test
echo "== tests"
(cd build/test && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
scripts/build.sh asan
echo "== tests under the sanitizers"
(cd build/asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs" --timeout 900 -LE browser)
