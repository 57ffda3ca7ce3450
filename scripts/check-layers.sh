#!/usr/bin/env bash
# Fails on an include that runs up the layers. The allowed graph is read from the table of
# ARCHITECTURE.md itself ("## Layers": one row per folder of src/, the layers it may use), so the map
# and the check cannot disagree. A layer may include its own folder, the layers it may use and,
# in turn, everything those may use. tests/<folder> follows the rule of src/<folder> (plus the test
# support and runner). Nothing under src/ or tests/ includes tools/ or bench/.
# Every library puts src/ on its users' include path: without this check, an upward include of a
# header alone would still build.
set -euo pipefail
cd "$(dirname "$0")/.."

{
  echo "@folders $(cd src && ls -d -- */ | tr -d / | tr '\n' ' ')"
  awk '/^## / { inLayers = ($0 == "## Layers") } inLayers && /^\| `[a-z_]+` \|/ { print "@row " $0 }' ARCHITECTURE.md
  # One line per quoted or angled include whose path has a folder: file:line:include.
  grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*/' src tests || true
} | awk '
function fail(message) { print message > "/dev/stderr"; failures++ }
function reach(of, from,    n, i, uses) {
  n = split(direct[of], uses, ", ")
  for (i = 1; i <= n; i++)
    if (!((from, uses[i]) in allowed)) { allowed[from, uses[i]] = 1; reach(uses[i], from) }
}
$1 == "@folders" { for (i = 2; i <= NF; i++) folder[$i] = 1; next }
$1 == "@row" {
  # | `payments` | services, papi | |
  split($0, cell, "|"); name = cell[2]; list = cell[3]
  gsub(/[` ]/, "", name); gsub(/[`—]/, "", list); gsub(/,/, " ", list)
  n = split(list, uses, " "); list = ""
  for (i = 1; i <= n; i++) list = list (i > 1 ? ", " : "") uses[i]
  layer[name] = 1; layers++; direct[name] = list; next
}
{
  if (!checked) {
    checked = 1
    if (!layers) { fail("ARCHITECTURE.md: no layer table found under \"## Layers\""); exit 1 }
    for (f in folder) if (!(f in layer)) fail("src/" f "/: folder missing from the layer table of ARCHITECTURE.md")
    for (l in layer) {
      if (!(l in folder)) fail("ARCHITECTURE.md: layer \"" l "\" has no folder src/" l "/")
      n = split(direct[l], uses, ", ")
      for (i = 1; i <= n; i++) if (!(uses[i] in layer)) fail("ARCHITECTURE.md: layer \"" l "\" may use unknown layer \"" uses[i] "\"")
      allowed[l, l] = 1; reach(l, l)
    }
  }
  # src/services/order_service.cpp:3:#include "models/order.h"
  colon = index($0, ":"); file = substr($0, 1, colon - 1); rest = substr($0, colon + 1)
  colon = index(rest, ":"); line = substr(rest, 1, colon - 1); text = substr(rest, colon + 1)
  split(file, parts, "/"); owner = parts[2]
  match(text, /["<][^">]*[">]/); included = substr(text, RSTART, RLENGTH)
  target = substr(included, 2); sub(/\/.*/, "", target)
  where = file ":" line ": #include " included ": "
  if (target == "tools" || target == "bench")
    fail(where parts[1] "/ never includes " target "/ (tools and benchmarks link the libraries; nothing links them)")
  else if ((owner in layer) && (target in layer) && !((owner, target) in allowed))
    fail(where owner " may not use " target " (ARCHITECTURE.md, Layers: " owner \
         (direct[owner] == "" ? " may use no other layer)" : " may use " direct[owner] ", and what those use in turn)"))
}
END { if (failures) { print failures " include(s) break the layer rule" > "/dev/stderr"; exit 1 } }
'
echo "layers: every include runs down the table of ARCHITECTURE.md"
