#!/usr/bin/env bash
# A local content host for the tests, the benchmark and the demo: nginx on
# 127.0.0.1, TLS with a throwaway test CA made at start, serving a folder.
#
#   contenthost.sh start <docroot> [<statedir>] [--faults]
#   contenthost.sh stop <statedir or docroot>
#   contenthost.sh status <statedir or docroot>
#
# <statedir> defaults to "<docroot>.contenthost"; it holds the CA, the
# certificates, nginx's configuration, pid, logs and temporary folders, and
# state.env, a shell-readable file of KEY=value lines:
#   RW_CONTENTHOST_URL            https://127.0.0.1:<port> (trusted certificate)
#   RW_CONTENTHOST_PORT           that port
#   RW_CONTENTHOST_WRONGNAME_PORT same CA, but the certificate names another host
#   RW_CONTENTHOST_UNTRUSTED_PORT certificate of a second CA nobody trusts
#   RW_CONTENTHOST_CA             PEM of the test CA (the one to trust)
#   RW_CONTENTHOST_OTHER_CA       PEM of the second CA
#   RW_CONTENTHOST_DOCROOT        the served folder
#   RW_CONTENTHOST_ACCESS_LOG     the request log of the trusted port
#   RW_FAULTSERVER_PORT           (with --faults) the scriptable fault server,
#   RW_FAULTSERVER_URL            same certificate, same document root
# HEAD answers carry Content-Length and Last-Modified; byte ranges are
# honoured. Files under /slow/ go out at 1 MiB/s per connection, for
# tests that need a transfer still running. Requests to the trusted port
# are logged in <statedir>/access.log, one line each:
#   [time] "METHOD /path HTTP/x" status bytes-sent "Range header"
# nginx runs as the calling user (root included) with every path
# inside <statedir>; the machine's own nginx service is not touched.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
faultserver="$here/../faultserver/faultserver.py"

die() { echo "contenthost: $*" >&2; exit 1; }

abspath() { realpath -m -- "$1"; }

# Whether a process runs; a zombie waiting for its reaper counts as gone.
alive() {
  kill -0 "$1" 2>/dev/null || return 1
  local st
  st="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || true)"
  [ "$st" != "Z" ]
}

# Stops the process whose pid is in file $1, if it is still alive, and waits
# (bounded) until it is gone.
stop_pidfile() {
  local pidfile="$1" sig="$2" pid i
  [ -f "$pidfile" ] || return 0
  pid="$(cat "$pidfile" 2>/dev/null || true)"
  rm -f "$pidfile"
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  alive "$pid" || return 0
  kill "-$sig" "$pid" 2>/dev/null || true
  for i in $(seq 1 100); do
    alive "$pid" || return 0
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
}

make_certs() {
  local d="$1"
  local cnf="$d/openssl.cnf"
  cat >"$cnf" <<'EOF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = placeholder
[ca_ext]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server_ext]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = @good_names
[wrong_ext]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:content.wrong-name.invalid
[good_names]
DNS.1 = localhost
IP.1 = 127.0.0.1
EOF
  local ossl=(openssl)
  # Two CAs: the test CA that tests and the demo trust, and a second one that
  # nobody trusts.
  for ca in ca other-ca; do
    "${ossl[@]}" req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -keyout "$d/$ca.key" -out "$d/$ca.pem" -days 30 -subj "/CN=Reelwright test $ca" \
      -config "$cnf" -extensions ca_ext 2>/dev/null
  done
  # name:signing CA:extension section
  for spec in server:ca:server_ext wrongname:ca:wrong_ext untrusted:other-ca:server_ext; do
    IFS=: read -r name ca ext <<<"$spec"
    "${ossl[@]}" req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -keyout "$d/$name.key" -out "$d/$name.csr" -subj "/CN=$name" -config "$cnf" 2>/dev/null
    "${ossl[@]}" x509 -req -in "$d/$name.csr" -CA "$d/$ca.pem" -CAkey "$d/$ca.key" \
      -CAcreateserial -out "$d/$name.pem" -days 30 -extfile "$cnf" -extensions "$ext" 2>/dev/null
    rm -f "$d/$name.csr"
  done
  chmod 600 "$d"/*.key
}

free_ports() {
  python3 - "$1" <<'EOF'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
EOF
}

write_nginx_conf() {
  local d="$1" root="$2" p1="$3" p2="$4" p3="$5"
  local user group
  user="$(id -un)"; group="$(id -gn)"
  cat >"$d/nginx.conf" <<EOF
# Written by contenthost.sh; every path is inside the state folder.
daemon on;
# Only takes effect when started by root: the workers then keep the caller's
# identity, so they can read a document root in a private build tree.
user $user $group;
worker_processes 2;
pid $d/nginx.pid;
error_log $d/error.log warn;
events { worker_connections 256; }
http {
  log_format rw '[\$time_local] "\$request" \$status \$body_bytes_sent "\$http_range"';
  access_log off;
  client_body_temp_path $d/tmp/body;
  proxy_temp_path $d/tmp/proxy;
  fastcgi_temp_path $d/tmp/fastcgi;
  uwsgi_temp_path $d/tmp/uwsgi;
  scgi_temp_path $d/tmp/scgi;
  types { text/plain ini txt; application/octet-stream exe bin; }
  default_type application/octet-stream;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 10;
  ssl_protocols TLSv1.2 TLSv1.3;
  server {
    listen 127.0.0.1:$p1 ssl;
    ssl_certificate $d/server.pem;
    ssl_certificate_key $d/server.key;
    root $root;
    access_log $d/access.log rw;
    location /slow/ { limit_rate 1m; }
  }
  server {
    listen 127.0.0.1:$p2 ssl;
    ssl_certificate $d/wrongname.pem;
    ssl_certificate_key $d/wrongname.key;
    root $root;
  }
  server {
    listen 127.0.0.1:$p3 ssl;
    ssl_certificate $d/untrusted.pem;
    ssl_certificate_key $d/untrusted.key;
    root $root;
  }
}
EOF
}

# Waits (bounded) until an https port answers with the test CA trusted.
wait_https() {
  local port="$1" ca="$2" i
  for i in $(seq 1 100); do
    if curl -s -o /dev/null --max-time 2 --cacert "$ca" "https://127.0.0.1:$port/"; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

cmd_start() {
  local root="" state="" faults=0 arg
  for arg in "$@"; do
    case "$arg" in
      --faults) faults=1 ;;
      *) if [ -z "$root" ]; then root="$arg"; elif [ -z "$state" ]; then state="$arg"; else die "too many arguments"; fi ;;
    esac
  done
  [ -n "$root" ] || die "usage: contenthost.sh start <docroot> [<statedir>] [--faults]"
  command -v nginx >/dev/null || die "nginx is not installed (scripts/install-deps.sh installs it)"
  mkdir -p "$root"
  root="$(abspath "$root")"
  [ -n "$state" ] || state="$root.contenthost"
  mkdir -p "$state"
  state="$(abspath "$state")"
  cmd_stop "$state" >/dev/null 2>&1 || true
  mkdir -p "$state/tmp"
  rm -f "$state/state.env"
  make_certs "$state"

  local attempt ports p1 p2 p3 started=0
  for attempt in 1 2 3 4 5; do
    read -r p1 p2 p3 <<<"$(free_ports 3)"
    write_nginx_conf "$state" "$root" "$p1" "$p2" "$p3"
    : >"$state/error.log"
    : >"$state/access.log"
    if nginx -p "$state" -c "$state/nginx.conf" -e "$state/error.log" 2>>"$state/error.log" \
        && wait_https "$p1" "$state/ca.pem"; then
      started=1
      break
    fi
    stop_pidfile "$state/nginx.pid" QUIT
  done
  [ "$started" = 1 ] || { cat "$state/error.log" >&2; die "nginx did not start"; }

  local fport=""
  if [ "$faults" = 1 ]; then
    rm -f "$state/faultserver.port"
    python3 "$faultserver" --root "$root" --cert "$state/server.pem" --key "$state/server.key" \
      --port-file "$state/faultserver.port" >"$state/faultserver.log" 2>&1 </dev/null &
    echo $! >"$state/faultserver.pid"
    local i
    for i in $(seq 1 100); do
      [ -s "$state/faultserver.port" ] && break
      sleep 0.05
    done
    fport="$(cat "$state/faultserver.port" 2>/dev/null || true)"
    [ -n "$fport" ] || { cat "$state/faultserver.log" >&2; die "fault server did not start"; }
  fi

  {
    echo "RW_CONTENTHOST_URL=https://127.0.0.1:$p1"
    echo "RW_CONTENTHOST_PORT=$p1"
    echo "RW_CONTENTHOST_WRONGNAME_PORT=$p2"
    echo "RW_CONTENTHOST_UNTRUSTED_PORT=$p3"
    echo "RW_CONTENTHOST_CA=$state/ca.pem"
    echo "RW_CONTENTHOST_OTHER_CA=$state/other-ca.pem"
    echo "RW_CONTENTHOST_DOCROOT=$root"
    echo "RW_CONTENTHOST_ACCESS_LOG=$state/access.log"
    if [ -n "$fport" ]; then
      echo "RW_FAULTSERVER_PORT=$fport"
      echo "RW_FAULTSERVER_URL=https://127.0.0.1:$fport"
    fi
  } >"$state/state.env.tmp"
  mv "$state/state.env.tmp" "$state/state.env"
  cat "$state/state.env"
}

cmd_stop() {
  local state="${1:-}"
  [ -n "$state" ] || die "usage: contenthost.sh stop <statedir>"
  [ -d "$state" ] || return 0
  stop_pidfile "$state/faultserver.pid" TERM
  stop_pidfile "$state/nginx.pid" QUIT
  rm -f "$state/state.env"
}

cmd_status() {
  local state="${1:-}"
  [ -n "$state" ] || die "usage: contenthost.sh status <statedir>"
  if [ -f "$state/state.env" ] && [ -f "$state/nginx.pid" ] && alive "$(cat "$state/nginx.pid")"; then
    cat "$state/state.env"
  else
    echo "not running"; return 1
  fi
}

# stop and status accept the document root for the default state folder.
resolve_state() {
  local s="${1:-}"
  if [ -n "$s" ] && [ ! -f "$s/nginx.conf" ] && [ -d "$s.contenthost" ]; then s="$s.contenthost"; fi
  echo "$s"
}

case "${1:-}" in
  start) shift; cmd_start "$@" ;;
  stop) cmd_stop "$(resolve_state "${2:-}")" ;;
  status) cmd_status "$(resolve_state "${2:-}")" ;;
  *) die "usage: contenthost.sh start <docroot> [<statedir>] [--faults] | stop <statedir> | status <statedir>" ;;
esac
