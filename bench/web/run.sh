#!/usr/bin/env bash
# Web benchmark on loopback: the local server's "/order", "/cashier/updates" and "/health" with wrk at 64
# connections, and nginx serving the byte-identical "/order" page (and a file of the size of the
# "/cashier/updates" answer) as static files in the same run, as the reference. Then the menu page of a
# table whose 60 products carry 40 KB images.
# Usage: bench/web/run.sh [seconds per run, default 10]
set -euo pipefail
cd "$(dirname "$0")/../.."
duration=${1:-10}
connections=64
threads=2

need=()
command -v wrk >/dev/null || need+=(wrk)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
  $sudo_cmd apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

scripts/build.sh release servora bench_web_seed >/dev/null
bin=build/release/servora
seed=build/release/bench/web/bench_web_seed

work=$(mktemp -d /tmp/servora-web-bench.XXXXXX)
chmod 755 "$work"  # nginx workers may run as another user
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

# Starts the server on a prepared data folder; sets $port.
start_server() {
  local data=$1
  port=$(free_port)
  SERVORA_DATA_DIR=$data SERVORA_HTTP_PORT=$port TZ=Indian/Antananarivo "$bin" --serve >"$data/out.txt" 2>"$data/err.txt" &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^Caisse' "$data/out.txt" 2>/dev/null && curl -sf "http://127.0.0.1:$port/health" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the server did not start: $(cat "$data/err.txt")" >&2
  return 1
}

# Serves a folder of static files; sets $nport.
start_nginx() {
  local root=$1
  nport=$(free_port)
  mkdir -p "$work/nginx"
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
error_log $work/nginx/error.log;
pid $work/nginx/nginx.pid;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body; proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi; uwsgi_temp_path $work/nginx/uwsgi; scgi_temp_path $work/nginx/scgi;
  default_type text/html;
  server { listen 127.0.0.1:$nport; root $root; location / { try_files \$uri =404; } }
}
CONF
  "$nginx_bin" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
  pids+=($!)
  for _ in $(seq 50); do curl -sf "http://127.0.0.1:$nport/order.html" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "nginx did not start: $(cat "$work/nginx/error.log")" >&2
  return 1
}

# wrk summary: requests/s, p99 latency, errors.
measure() {
  local label=$1 url=$2 out
  out=$(wrk -t$threads -c$connections -d"${duration}s" --latency "$url")
  local rps p99 errors
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1=="99%" {print $2}' <<<"$out")
  errors=$(grep -E 'Socket errors|Non-2xx' <<<"$out" | tr '\n' ' ' || true)
  printf '%-34s %10s req/s   p99 %8s   %s\n' "$label" "$rps" "$p99" "${errors:-no errors}"
  echo "$rps" >"$work/last_rps"
}
ratio() { python3 -c "print(f'{100*$1/$2:.0f} %')"; }

# Demo menu.
demo=$work/demo; "$seed" "$demo"
start_server "$demo"
menu_url="http://127.0.0.1:$port$(grep -m1 '^Menu' "$demo/out.txt" | sed -E 's#.*http://[^/]+##')"
cashier_url="http://127.0.0.1:$port$(grep '^Caisse' "$demo/out.txt" | sed -E 's#.*http://[^/]+##' | sed 's#/cashier?#/cashier/updates?#')&since=0"
mkdir -p "$work/static"; chmod 755 "$work/static"
curl -sf "$menu_url" -o "$work/static/order.html"
curl -sf "$cashier_url" -o "$work/static/updates.json"
start_nginx "$work/static"
cmp -s "$work/static/order.html" <(curl -sf "http://127.0.0.1:$nport/order.html")

echo "Demo menu page: $(stat -c %s "$work/static/order.html") bytes; updates answer: $(stat -c %s "$work/static/updates.json") bytes"
measure "nginx static /order page" "http://127.0.0.1:$nport/order.html"; ngx_order=$(cat "$work/last_rps")
measure "servora GET /order" "$menu_url"; srv_order=$(cat "$work/last_rps")
measure "nginx static updates-size file" "http://127.0.0.1:$nport/updates.json"; ngx_updates=$(cat "$work/last_rps")
measure "servora GET /cashier/updates" "$cashier_url"; srv_updates=$(cat "$work/last_rps")
measure "servora GET /health" "http://127.0.0.1:$port/health"
echo "/order vs nginx: $(ratio "$srv_order" "$ngx_order");  /cashier/updates vs nginx: $(ratio "$srv_updates" "$ngx_updates")"

# 60 products with 40 KB images.
heavy=$work/heavy; "$seed" "$heavy" --heavy
start_server "$heavy"; hport=$port
heavy_url="http://127.0.0.1:$hport$(grep -m1 '^Menu' "$heavy/out.txt" | sed -E 's#.*http://[^/]+##')"
curl -sf "$heavy_url" -o "$work/static/heavy.html"
echo "Heavy menu page: $(stat -c %s "$work/static/heavy.html") bytes"
measure "nginx static heavy page" "http://127.0.0.1:$nport/heavy.html"; ngx_heavy=$(cat "$work/last_rps")
measure "servora GET /order (heavy)" "$heavy_url"; srv_heavy=$(cat "$work/last_rps")
echo "heavy /order vs nginx: $(ratio "$srv_heavy" "$ngx_heavy")"
