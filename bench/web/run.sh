#!/usr/bin/env bash
# The local web server against nginx serving the same bytes, then under attack. One command:
#
#   bench/web/run.sh [--flavour release|test] [--seconds 10] [--runs 3] [--only speed|attacks|phones]
#
# Speed: `servora --serve` on a fresh demo database and nginx (own configuration in a temporary folder,
# `daemon off`, no access log) serving the bytes fetched once from servora as static files; wrk
# (2 threads, 64 keep-alive connections, --latency) on GET "/order" of a table, the same with
# "Accept-Encoding: gzip" (nginx's gzip_static serves the compressed bytes), "/cashier/updates",
# "/health", "/order/progress" of an order being prepared, "/order/availability" of a table and "/order"
# of a menu of 60 products carrying 40 KB JPEG photos. Each case runs `runs` times, nginx and servora in
# turn; the summary gives the medians and the ratio to nginx.
# Phones (bench/web/phones.mjs): 200 phones, each on its own loopback address, polling "/order/progress"
# of their own order every 4 s (the tracking page) and "/order/availability" every 10 s with their ETag
# (an open menu) for 60 s; the server's CPU share of one core over the run, idle beside it.
# Attacks (bench/web/attack.mjs): 1 000 idle connections plus a slowloris of 500 against a server whose
# open-file limit is the usual 1 024, from one address then from 50, while another address times a
# normal GET "/order"; 1 000 connections from 50 addresses pipelining GET "/order" without reading a byte of
# the answers, with the server's peak resident memory; a flood of checkouts from one address while another
# address times its own. The
# hostile "one address" is this machine's network address when it has one (loopback is not counted by the
# server's per-address cap).
#
# Ports: $SERVORA_BENCH_PORT (default 18080) to +3; the run stops at once when one is taken.
# nginx runs $NGINX_WORKERS worker(s), default 1: servora answers on one event loop, and wrk needs the
# other core of a two-core machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

flavour=release
duration=10
runs=3
only=all
while [ $# -gt 0 ]; do
  case "$1" in
    --flavour) flavour=$2; shift 2 ;;
    --seconds) duration=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    [0-9]*) duration=$1; shift ;;
    *) echo "usage: bench/web/run.sh [--flavour release|test] [--seconds N] [--runs N] [--only speed|attacks|phones]" >&2
       exit 2 ;;
  esac
done
case "$flavour" in release|test) ;; *) echo "unknown flavour: $flavour" >&2; exit 2 ;; esac
case "$only" in all|speed|attacks|phones) ;; *) echo "--only takes speed, attacks or phones" >&2; exit 2 ;; esac

# ---- tools and build ---------------------------------------------------------------------------------

missing=()
for tool in wrk nginx node sqlite3 curl gzip; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Missing ${missing[*]}: installing the benchmark's tools (scripts/setup.sh bench)"
  scripts/setup.sh bench
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

echo "Building servora and bench_web_menu_sql ($flavour)..."
nice scripts/build.sh "$flavour" servora bench_web_menu_sql >/dev/null
bin=$root/build/$flavour/servora
menu_sql=$root/build/$flavour/bench/web/bench_web_menu_sql

base_port=${SERVORA_BENCH_PORT:-18080}
demo_port=$base_port
nginx_port=$((base_port + 1))
heavy_port=$((base_port + 2))
attack_port=$((base_port + 3))
for p in $demo_port $nginx_port $heavy_port $attack_port; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
    echo "port $p is already taken: free it or set SERVORA_BENCH_PORT" >&2
    exit 1
  fi
done

work=$(mktemp -d /tmp/servora-web-bench.XXXXXX)
chmod 755 "$work" # nginx's workers run as another user when started by root
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${SERVORA_BENCH_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---- servers -----------------------------------------------------------------------------------------

# Starts `servora --serve` on a data folder (created with demo data when new) and waits for its links.
# The open-file limit is the usual 1 024 of a desktop session (the hard limit is left as it is).
start_servora() {
  local data=$1 port=$2
  mkdir -p "$data"
  (
    ulimit -S -n 1024
    exec env SERVORA_DATA_DIR="$data" SERVORA_HTTP_PORT="$port" TZ=Indian/Antananarivo "$bin" --serve
  ) >"$data/out.txt" 2>"$data/err.txt" &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "servora did not start on port $port: $(cat "$data/err.txt")" >&2
      exit 1
    fi
    if grep -q '^Caisse' "$data/out.txt" && curl -sf -o /dev/null "http://127.0.0.1:$port/health"; then
      server_pid=$pid
      return 0
    fi
    sleep 0.1
  done
  echo "servora did not answer on port $port: $(cat "$data/err.txt")" >&2
  exit 1
}

stop_servora() {
  local pid=$1
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local kept=() p
  for p in "${pids[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
  pids=("${kept[@]}")
}

table_token() { sqlite3 "$1/servora.db" "SELECT qr_token FROM tables WHERE is_active = 1 ORDER BY id LIMIT 1"; }

# Guests' orders to follow: $2 payment attempts "attempt-bench-1" and up on the first table, the first
# half turned into orders (every other one served), the rest waiting for the cashier.
seed_orders() {
  sqlite3 -cmd '.timeout 10000' "$1/servora.db" <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
INSERT INTO orders (order_number, table_id, order_date, service_status, payment_status, subtotal, total)
SELECT 'CMD-BENCH-' || i, (SELECT MIN(id) FROM tables), '2026-12-16T12:00:00.000',
       CASE WHEN i % 2 = 0 THEN 'served' ELSE 'pending' END, 'accepted', 3500, 3500
FROM n WHERE i <= $2 / 2;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
INSERT INTO payment_attempts (attempt_token, table_id, amount, status, payment_provider, cashier_status,
                              confirmed_order_id)
SELECT 'attempt-bench-' || i, (SELECT MIN(id) FROM tables), 3500, 'accepted', 'manual',
       CASE WHEN i <= $2 / 2 THEN 'confirmed' ELSE 'pending' END,
       (SELECT id FROM orders WHERE order_number = 'CMD-BENCH-' || i)
FROM n;
COMMIT;
SQL
}

# Serves $work/static on its own port, as fast as nginx serves files: every file's descriptor kept open,
# no access log, no corking (tcp_nopush costs two system calls per answer), the content type written as a
# whole (no charset filter), no try_files. Pages up to 256 KiB are read into one buffer and leave with
# their head in one writev; the 3.3 MB page goes by sendfile. gzip_static answers "Accept-Encoding: gzip"
# with the file's .gz.
start_nginx() {
  local conf=$work/nginx
  mkdir -p "$conf/logs"
  cat >"$conf/nginx.conf" <<CONF
worker_processes ${NGINX_WORKERS:-1};
pid $conf/nginx.pid;
error_log $conf/logs/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  server_tokens off;
  client_body_temp_path $conf/body; proxy_temp_path $conf/proxy;
  fastcgi_temp_path $conf/fastcgi; uwsgi_temp_path $conf/uwsgi; scgi_temp_path $conf/scgi;
  types { "text/html; charset=utf-8" html; "application/json; charset=utf-8" json; }
  sendfile off; output_buffers 1 256k; tcp_nopush off; tcp_nodelay on;
  open_file_cache max=64 inactive=1h; open_file_cache_valid 1h;
  keepalive_requests 1000000; # servora keeps a connection for any number of requests
  keepalive_timeout 75s;
  gzip_static on;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/static;
    location = /heavy.html { sendfile on; }
  }
}
CONF
  "$nginx_bin" -p "$conf" -e "$conf/logs/error.log" -c "$conf/nginx.conf" -g 'daemon off;' &
  pids+=($!)
  for _ in $(seq 50); do
    curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/health.json" && return 0
    sleep 0.1
  done
  echo "nginx did not start: $(cat "$conf/logs/error.log")" >&2
  exit 1
}

# ---- measuring ---------------------------------------------------------------------------------------

# wrk's latency ("850.00us", "3.45ms", "1.02s") in milliseconds.
to_ms() {
  awk -v v="$1" 'BEGIN {
    n = v + 0
    if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n = n; else if (v ~ /m$/) n *= 60000; else if (v ~ /s$/) n *= 1000
    printf "%.2f", n }'
}

results=$work/results.txt # case server run req/s p99-ms errors
: >"$results"

# One wrk run: prints a line and appends it to $results.
measure() {
  local case=$1 server=$2 run=$3 url=$4
  shift 4
  local out rps p99 errors
  out=$(wrk -t2 -c64 -d"${duration}s" --timeout 10s --latency "$@" "$url")
  rps=$(awk '/^Requests\/sec/ {printf "%.0f", $2}' <<<"$out")
  p99=$(to_ms "$(awk '$1 == "99%" {print $2}' <<<"$out")")
  errors=$( (grep -E 'Socket errors|Non-2xx' <<<"$out" || true) | sed -E 's/^ +//' | paste -sd ';' -)
  printf '  %-14s %-8s run %d  %9s req/s  p99 %8s ms  %s\n' "$case" "$server" "$run" "$rps" "$p99" "${errors:-}"
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$case" "$server" "$run" "$rps" "$p99" "${errors:--}" >>"$results"
}

# Runs one case `runs` times, nginx then servora each time.
compare() {
  local case=$1 nginx_url=$2 servora_url=$3
  shift 3
  local run
  for run in $(seq "$runs"); do
    measure "$case" nginx "$run" "$nginx_url" "$@"
    measure "$case" servora "$run" "$servora_url" "$@"
  done
}

# Median of one column for one case and server.
median_of() {
  awk -F'\t' -v c="$1" -v s="$2" -v col="$3" '$1 == c && $2 == s {print $col}' "$results" | sort -g |
    awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]; else print "nan"}'
}

# One summary row; the target is a minimal share of nginx and, optionally, a p99 ceiling.
summary_row() {
  local case=$1 label=$2 min_ratio=$3 max_p99=${4:-}
  local ngx srv srv_p99 ngx_p99 ratio verdict target
  ngx=$(median_of "$case" nginx 4)
  srv=$(median_of "$case" servora 4)
  ngx_p99=$(median_of "$case" nginx 5)
  srv_p99=$(median_of "$case" servora 5)
  # The ratio of each run (nginx and servora measured one after the other), then their median: steadier
  # than a ratio of medians when the machine's load drifts during the benchmark.
  ratio=$(awk -F'\t' -v c="$case" '$1 == c {rps[$3, $2] = $4; runs[$3] = 1}
    END {for (r in runs) if (rps[r, "nginx"] > 0) print 100 * rps[r, "servora"] / rps[r, "nginx"]}' "$results" |
    sort -g | awk '{v[NR] = $1} END {if (NR) printf "%.0f", v[int((NR + 1) / 2)]; else print "nan"}')
  target="-"
  verdict="-"
  if [ -n "$min_ratio" ]; then
    target=">= $min_ratio %${max_p99:+, p99 < $max_p99 ms}"
    verdict=$(awk -v r="$ratio" -v m="$min_ratio" -v p="$srv_p99" -v q="${max_p99:-1e18}" \
      'BEGIN {print (r >= m && p < q) ? "PASS" : "FAIL"}')
  fi
  printf '| %s | %s | %s | %s %% | %s ms | %s ms | %s | %s |\n' \
    "$label" "$ngx" "$srv" "$ratio" "$srv_p99" "$ngx_p99" "$target" "$verdict"
}

echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the run"

# ---- speed -------------------------------------------------------------------------------------------

if [ "$only" = all ] || [ "$only" = speed ]; then
  demo=$work/demo
  start_servora "$demo" "$demo_port"
  demo_pid=$server_pid
  table=$(table_token "$demo")
  order_url="http://127.0.0.1:$demo_port/order?table=$table"
  cashier_url="http://127.0.0.1:$demo_port$(grep -m1 '^Caisse' "$demo/out.txt" | sed -E 's#^[^h]*http://[^/]+##;
    s#^/cashier\?#/cashier/updates?#')&since=0"
  seed_orders "$demo" 2
  progress_url="http://127.0.0.1:$demo_port/order/progress?attempt=attempt-bench-1"
  availability_url="http://127.0.0.1:$demo_port/order/availability?table=$table"

  # The same bytes for nginx: each answer fetched once, its gzip form from servora when it compresses.
  static=$work/static
  mkdir -p "$static"
  curl -sf -o "$static/order.html" "$order_url"
  curl -sf -o "$static/updates.json" "$cashier_url"
  curl -sf -o "$static/health.json" "http://127.0.0.1:$demo_port/health"
  curl -sf -o "$static/progress.json" "$progress_url"
  curl -sf -o "$static/availability.json" "$availability_url"
  curl -sf -D "$work/gzip-headers.txt" -H 'Accept-Encoding: gzip' -o "$work/order.gz" "$order_url"
  if grep -qi '^content-encoding: *gzip' "$work/gzip-headers.txt"; then
    cp "$work/order.gz" "$static/order.html.gz"
    gzip_note="servora compresses: nginx serves servora's gzip bytes"
  else
    gzip -6 -n -c "$static/order.html" >"$static/order.html.gz"
    gzip_note="servora does not compress (it sends the plain page); nginx serves gzip -6 bytes"
  fi

  heavy=$work/heavy
  mkdir -p "$heavy"
  sqlite3 "$demo/servora.db" ".backup '$heavy/servora.db'"
  "$menu_sql" >"$work/menu.sql"
  sqlite3 "$heavy/servora.db" <"$work/menu.sql"
  start_servora "$heavy" "$heavy_port"
  heavy_pid=$server_pid
  heavy_url="http://127.0.0.1:$heavy_port/order?table=$(table_token "$heavy")"
  curl -sf -o "$static/heavy.html" "$heavy_url"
  chmod -R a+rX "$static"
  start_nginx
  if ! cmp -s "$static/heavy.html" <(curl -sf "http://127.0.0.1:$nginx_port/heavy.html"); then
    echo "nginx does not serve the stored bytes" >&2
    exit 1
  fi

  echo "Pages: /order $(stat -c %s "$static/order.html") bytes (gzip $(stat -c %s "$static/order.html.gz")," \
    "$gzip_note); /cashier/updates $(stat -c %s "$static/updates.json") bytes;" \
    "/health $(stat -c %s "$static/health.json") bytes; /order/progress $(stat -c %s "$static/progress.json")" \
    "bytes; /order/availability $(stat -c %s "$static/availability.json") bytes;" \
    "60-product menu $(stat -c %s "$static/heavy.html") bytes"
  echo "wrk: 2 threads, 64 connections, ${duration} s per run, $runs run(s) per case"
  nginx_base="http://127.0.0.1:$nginx_port"
  compare order "$nginx_base/order.html" "$order_url"
  compare order-gzip "$nginx_base/order.html" "$order_url" -H 'Accept-Encoding: gzip'
  compare updates "$nginx_base/updates.json" "$cashier_url"
  compare health "$nginx_base/health.json" "http://127.0.0.1:$demo_port/health"
  compare progress "$nginx_base/progress.json" "$progress_url"
  compare availability "$nginx_base/availability.json" "$availability_url"
  compare menu-60 "$nginx_base/heavy.html" "$heavy_url"

  echo
  echo "Medians of $runs run(s), ${duration} s each (ratio: median of the runs' ratios);" \
    "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "| case | nginx req/s | servora req/s | ratio | servora p99 | nginx p99 | target | verdict |"
  echo "|---|---|---|---|---|---|---|---|"
  summary_row order 'GET "/order" (demo menu)' 80 10
  summary_row order-gzip '"/order", Accept-Encoding: gzip' 60 10
  summary_row updates '"/cashier/updates"' 80 10
  summary_row health '"/health"' ''
  summary_row progress '"/order/progress"' 60
  summary_row availability '"/order/availability"' 60
  summary_row menu-60 '"/order", 60 products, 40 KB images' 100
  if grep -qv -P '\t-$' "$results"; then
    echo "Errors or non-2xx answers:"
    grep -v -P '\t-$' "$results" | cut -f1-3,6 | sed 's/^/  /'
  fi
  stop_servora "$demo_pid"
  stop_servora "$heavy_pid"
fi

# ---- phones ------------------------------------------------------------------------------------------

if [ "$only" = all ] || [ "$only" = phones ]; then
  data=$work/phones
  start_servora "$data" "$demo_port"
  seed_orders "$data" 200
  echo
  echo "Phones following their orders and their menus (one loopback address each):"
  node "$root/bench/web/phones.mjs" --port "$demo_port" --table "$(table_token "$data")" \
    --attempts attempt-bench- --phones 200 --seconds 60 --server-pid "$server_pid" | sed 's/^/  /'
  stop_servora "$server_pid"
fi

# ---- attacks -----------------------------------------------------------------------------------------

if [ "$only" = all ] || [ "$only" = attacks ]; then
  hard=$(ulimit -H -n)
  if [ "$hard" != unlimited ] && [ "$hard" -lt 4096 ]; then
    echo "the hard open-file limit ($hard) is below the 4 096 the attacks need: raise it (limits.conf)" >&2
    exit 1
  fi
  attack() { (ulimit -S -n "$hard"; node "$root/bench/web/attack.mjs" "$@"); }

  # The hostile phone plays from this machine's network address when it has one: the server does not
  # count connections from its own computer's loopback against the per-address cap.
  phone=$(hostname -I 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+(\.[0-9]+){3}$' | grep -v '^127\.' | head -1 || true)
  if [ -z "$phone" ]; then
    phone=127.0.0.1
    echo "no network address: the hostile phone plays from 127.0.0.1, which the per-address cap leaves alone" >&2
  fi

  echo
  echo "Attacks (servora's open-file limit: 1 024; each scenario on a freshly started server; the honest"
  echo "phone is 127.0.0.2 and up)"
  # One slowloris scenario: $1 names the attackers, the rest are attack.mjs's options for them.
  slowloris_case() {
    local label=$1 data=$work/attack-slow-$RANDOM
    shift
    start_servora "$data" "$attack_port"
    echo "- 1 000 idle + 500 slowloris connections from $label:"
    attack slowloris --port "$attack_port" --table "$(table_token "$data")" "$@" --server-pid "$server_pid" |
      sed 's/^/  /'
    stop_servora "$server_pid"
  }
  slowloris_case "$phone (one phone)" --from "$phone"
  slowloris_case "50 loopback addresses (many phones)" --attackers 50

  data=$work/attack-noread
  start_servora "$data" "$attack_port"
  echo "- 1 000 connections from 50 loopback addresses pipelining GET \"/order\", reading nothing:"
  attack noread --port "$attack_port" --table "$(table_token "$data")" --clients 1000 --attackers 50 \
    --server-pid "$server_pid" | sed 's/^/  /'
  stop_servora "$server_pid"

  # Stock enough for every checkout that gets through, whatever the server's per-address rules.
  data=$work/attack-flood
  start_servora "$data" "$attack_port"
  stop_servora "$server_pid"
  sqlite3 "$data/servora.db" "UPDATE products SET stock_quantity = 1000000"
  start_servora "$data" "$attack_port"
  product=$(sqlite3 "$data/servora.db" "SELECT id FROM products WHERE is_active = 1 AND show_in_menu = 1
    ORDER BY id LIMIT 1")
  echo "- 128 connections posting manual checkouts from $phone:"
  attack flood --port "$attack_port" --table "$(table_token "$data")" --product "$product" --from "$phone" \
    --server-pid "$server_pid" | sed 's/^/  /'
  stop_servora "$server_pid"
fi
