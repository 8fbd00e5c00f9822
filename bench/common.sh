# Sourced by the benchmarks.
#
# start_vsftpd WORK ROOT [CONFIG-LINE...] starts
# Debian's vsftpd on 127.0.0.1 and a free port, anonymous and read-only with
# ROOT as its root, the extra lines added to its configuration, and waits
# until it answers. Sets port and ftpd (its process id).
start_vsftpd() {
  local work=$1 root=$2; shift 2
  mkdir -p /var/run/vsftpd/empty
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  {
    cat <<CONF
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
CONF
    printf '%s\n' "$@"
  } > "$work/vsftpd.conf"
  vsftpd "$work/vsftpd.conf" &
  ftpd=$!
  for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.1; done
}

# bench_home HOME [SETTING=VALUE...]: a private home for Tarn with the
# language file and the shipped settings, anonymous without a question,
# no descriptions fetched, no login bell, and the given settings changed.
bench_home() {
  local home=$1; shift
  mkdir -p "$home/.tarn"
  cp "$top/nls/english.nls" "$home/.tarn/"
  local edits=(-e 's/^anonymous-password *=.*/anonymous-password = bench@example.org/'
               -e 's/^auto-fetch-descriptions *=.*/auto-fetch-descriptions = no/'
               -e 's/^login-bell *=.*/login-bell = no/')
  local setting
  for setting in "$@"; do
    edits+=(-e "s/^${setting%%=*} *=.*/${setting%%=*} = ${setting#*=}/")
  done
  sed "${edits[@]}" "$top/etc/tarn.ini" > "$home/.tarn/tarn.ini"
}
