#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Usage: scripts/setup.sh [app|test|bench]
#   bench: only the tools of the web benchmark (bench/web), beside what the build needs.
set -euo pipefail

purpose=${1:-test}

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev libqt6svg6
  qcoro-qt6-dev libsqlite3-dev sqlite3 zlib1g-dev nlohmann-json3-dev libqrcodegencpp-dev libhpdf-dev
  libhttp-parser-dev
  fonts-manrope qt6-image-formats-plugins qt6-qpa-plugins qt6-translations-l10n libgl-dev
)
if [ "$purpose" = test ]; then
  packages+=(chromium xvfb xauth clang-format poppler-utils libzbar-dev)
fi
if [ "$purpose" = bench ]; then
  # Load generator, the reference static server (its gzip_static serves pre-compressed files), the
  # command-line clients the script drives; Node.js runs the attack scenarios.
  packages+=(wrk nginx curl gzip)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

# Node.js may come from another packaging that bundles npm: only ask Debian for it when absent.
if [ "$purpose" = test ] && ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ "$purpose" = bench ] && ! command -v node >/dev/null 2>&1; then
  missing+=(nodejs)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
