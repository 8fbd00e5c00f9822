# Shared by the benchmarks (sourced): packages, vsftpd on loopback, a Tarn
# home, and the figures of /usr/bin/time -v.

# bench_packages PKG...: installs the Debian packages that are missing.
bench_packages() {
  local need=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
  if [ ${#need[@]} -gt 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  fi
}

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# start_vsftpd WORK ROOT [LINES]: anonymous, read-only vsftpd on 127.0.0.1
# serving ROOT, with LINES added to its settings (vsftpd takes the last
# value of a setting, so LINES may also override the ones here); sets $port
# and $ftpd (its pid) and waits until it accepts.
start_vsftpd() {
  local work=$1 root=$2 extra=${3:-}
  mkdir -p /var/run/vsftpd/empty
  port=$(free_port)
  cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
anonymous_enable=YES
no_anon_password=YES
local_enable=NO
write_enable=NO
anon_root=$root
pasv_address=127.0.0.1
seccomp_sandbox=NO
background=NO
secure_chroot_dir=/var/run/vsftpd/empty
xferlog_enable=NO
$extra
CONF
  vsftpd "$work/vsftpd.conf" &
  ftpd=$!
  for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.1; done
}

# tarn_home HOME TOP: the language file and settings that log in without
# asking anything.
tarn_home() {
  mkdir -p "$1/.tarn"
  cp "$2/nls/english.nls" "$1/.tarn/"
  sed -e 's/^anonymous-password *=.*/anonymous-password = bench@example.org/' \
      -e 's/^auto-fetch-descriptions *=.*/auto-fetch-descriptions = no/' \
      -e 's/^login-bell *=.*/login-bell = no/' "$2/etc/tarn.ini" > "$1/.tarn/tarn.ini"
}

# tarn_batch_home HOME TOP CONNECTIONS: tarn_home for the batch benchmarks:
# the transfer bell tells the driver that a batch is over, no pause after
# it, passive mode unless BENCH_PASV=no, and CONNECTIONS parallel transfers.
tarn_batch_home() {
  tarn_home "$1" "$2"
  sed -i -e 's/^transfer-bell *=.*/transfer-bell = yes/' -e 's/^transfer-pause *=.*/transfer-pause = no/' \
      -e "s/^use-PASV-mode *=.*/use-PASV-mode = ${BENCH_PASV:-yes}/" \
      -e "s/^parallel-transfers *=.*/parallel-transfers = $3/" "$1/.tarn/tarn.ini"
}

# start_latency_proxy WORK RTT_MS: when RTT_MS is not 0, puts
# bench/latency_proxy.py in front of the server at $port; sets $proxy (its
# pid) and $port to the proxy's.
start_latency_proxy() {
  [ "$2" != 0 ] || return 0
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/latency_proxy.py" "$2" "$port" > "$1/proxy.port" &
  proxy=$!
  for _ in $(seq 50); do [ -s "$1/proxy.port" ] && break; sleep 0.1; done
  port=$(cat "$1/proxy.port")
}

peak() { awk -F: '/Maximum resident set size/ {gsub(/ /,"",$2); print $2}' "$1"; }
# Wall time of the measured process itself, in milliseconds, from time -v
# ("h:mm:ss" or "m:ss.ss"), so the driver's own start-up does not count.
elapsed() {
  awk '/Elapsed \(wall clock\)/ {n = split($NF, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%d", s * 1000}' "$1"
}
# User and system time in milliseconds, from time -v: on a shared machine
# the wall time also counts the waits for a core.
cpu() { awk -F: '/(User|System) time/ {s += $2} END {printf "%d", s * 1000}' "$1"; }
