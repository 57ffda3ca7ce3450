#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts Servora. Without a display it runs the
# local web server alone (headless mode) and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh app
scripts/build.sh release servora
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting the local web server only (servora --serve). Stop it with Ctrl+C."
  exec build/release/servora --serve "$@"
fi
exec build/release/servora "$@"
