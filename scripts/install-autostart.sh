#!/usr/bin/env bash
# Starts Servora with the user's desktop session: installs an XDG autostart entry for this user
# (~/.config/autostart/servora.desktop). Together with the "Démarrer le serveur à l'ouverture" switch,
# the tables' QR codes work again after a power cut as soon as the computer is back on its session.
# Usage: scripts/install-autostart.sh [path/to/servora]     default: build/release/servora
#        scripts/install-autostart.sh --remove
set -euo pipefail

folder="${XDG_CONFIG_HOME:-$HOME/.config}/autostart"
entry="$folder/servora.desktop"

if [ "${1:-}" = --remove ]; then
  rm -f "$entry"
  echo "Démarrage automatique retiré ($entry)."
  exit 0
fi

binary=${1:-"$(dirname "$0")/../build/release/servora"}
if [ ! -x "$binary" ]; then
  echo "Programme introuvable : $binary (construisez-le avec scripts/build.sh release servora," >&2
  echo "ou donnez son chemin : scripts/install-autostart.sh /chemin/vers/servora)." >&2
  exit 1
fi
binary=$(readlink -f "$binary")
case "$binary" in
  *[[:cntrl:]]*) echo "Chemin refusé : $binary" >&2; exit 1 ;;
esac

# Exec= quoting of the Desktop Entry format: the path in double quotes, with ", `, $ and \ escaped
# (and every backslash doubled once more for the string syntax of the file).
quoted=$(printf '%s' "$binary" | sed -e 's/\\/\\\\\\\\/g' -e 's/"/\\\\"/g' -e 's/`/\\\\`/g' -e 's/\$/\\\\$/g')
exec_line="\"$quoted\""
if [ -n "${SERVORA_DATA_DIR:-}" ]; then
  data=$(printf '%s' "$SERVORA_DATA_DIR" | sed -e 's/\\/\\\\\\\\/g' -e 's/"/\\\\"/g' -e 's/`/\\\\`/g' -e 's/\$/\\\\$/g')
  exec_line="env \"SERVORA_DATA_DIR=$data\" $exec_line"
fi

mkdir -p "$folder"
cat > "$entry.tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Servora
Comment=Point de vente Servora
Exec=$exec_line
Terminal=false
X-GNOME-Autostart-enabled=true
DESKTOP
mv "$entry.tmp" "$entry"
echo "Servora démarrera avec la session de $(id -un) : $entry"
