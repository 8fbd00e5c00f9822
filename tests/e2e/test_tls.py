"""FTP over TLS against real TLS servers on loopback: explicit AUTH TLS with
protected data connections (passive and active), implicit ftps://, the
use-TLS setting against servers without TLS, and the certificate questions
with the store of always-trusted certificates."""
import os
import pwd
import re
import shutil
import socket
import stat
import subprocess

import pytest

import harness
from ftpserver import FtpServer
from test_batch import local_panel, upload_as_is


@pytest.fixture
def start_tarn(start_tarn):
    return harness.on_tall_screen(start_tarn)


ANON = harness.ANON_PASSWORD
HEADER_SIGN = "Encrypted: TLSv1."


def shown(messages, name, *args):
    text = messages[name] % args if args else messages[name]
    return text[3:] if text.startswith(("[-]", "(-)")) else text


def make_certificate(path, name="localhost"):
    """A self-signed certificate with its key in one PEM; returns its
    SHA-256 fingerprint as openssl writes it."""
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=%s" % name, "-keyout", str(path), "-out", str(path)],
                   check=True, capture_output=True)
    out = subprocess.run(["openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", str(path)],
                         check=True, capture_output=True, text=True).stdout
    return out.strip().split("=", 1)[1]


@pytest.fixture
def certificate(tmp_path):
    path = tmp_path / "server.pem"
    return path, make_certificate(path)


@pytest.fixture
def tls_servers(tmp_path, certificate):
    """start(implicit=False, required=True) -> a started pyftpdlib TLS server."""
    started = []

    def start(implicit=False, required=True, plain_data=False):
        server = FtpServer(tmp_path / ("ftps%d" % len(started)),
                           tls={"certfile": certificate[0], "implicit": implicit,
                                "required": required, "plain_data": plain_data}).start()
        started.append(server)
        return server
    yield start
    for server in started:
        server.stop()


def trusting_home(make_home, server, fingerprint, use_tls="auto", passive=True):
    home = make_home(use_tls=use_tls,
                     overrides={"firewalling": {"use-PASV-mode": "yes" if passive else "no"}})
    if fingerprint:
        known = home / ".tarn" / "known_certs"
        known.write_text("127.0.0.1 %d %s\n" % (server.port, fingerprint))
    return home


def in_remote_panel_then_control_view(tarn, messages):
    tarn.wait_for_text(" 127.0.0.1:/")
    tarn.press("space")
    tarn.wait_for_text(messages["M_CCLINES"].split("%d")[0].strip())


@pytest.mark.parametrize("passive", [True, False])
def test_explicit_tls_login_and_protected_listing(start_tarn, make_home, tls_servers, certificate,
                                                  messages, passive):
    server = tls_servers()
    (server.root / "secret-report.txt").write_text("x" * 1234)
    tarn = start_tarn(trusting_home(make_home, server, certificate[1], passive=passive),
                      ["ftp://127.0.0.1:%d/" % server.port])
    tarn.wait_for_text("secret-report.txt")
    in_remote_panel_then_control_view(tarn, messages)
    assert server.lines()[:5] == ["AUTH TLS", "USER anonymous", "PASS " + ANON, "PBSZ 0", "PROT P"]
    assert ("PASV" if passive else "PORT") in [c.name for c in server.log()]
    tarn.wait_for_text(HEADER_SIGN)
    assert shown(messages, "M_RESP_TLS_STARTED", "TLSv1.3") in tarn.text() or \
        shown(messages, "M_RESP_TLS_STARTED", "TLSv1.2") in tarn.text()


def test_implicit_tls_address(start_tarn, make_home, tls_servers, certificate, messages):
    server = tls_servers(implicit=True)
    (server.root / "over-ftps.bin").write_bytes(b"1")
    # use-TLS no: the ftps:// address alone asks for TLS.
    tarn = start_tarn(trusting_home(make_home, server, certificate[1], use_tls="no"),
                      ["ftps://127.0.0.1:%d/" % server.port])
    tarn.wait_for_text("over-ftps.bin")
    in_remote_panel_then_control_view(tarn, messages)
    assert "AUTH" not in [c.name for c in server.log()]
    assert server.lines()[:4] == ["USER anonymous", "PASS " + ANON, "PBSZ 0", "PROT P"]
    tarn.wait_for_text(HEADER_SIGN)


def test_required_tls_against_a_plain_server_sends_no_password(start_tarn, make_home, ftp_server,
                                                              messages):
    tarn = start_tarn(make_home(use_tls="yes"), ["ftp://127.0.0.1:%d/" % ftp_server.port])
    tarn.wait_for_text(shown(messages, "M_RESP_TLS_REFUSED"))
    assert ftp_server.lines() == ["AUTH TLS"]
    assert tarn.alive()


def test_auto_falls_back_to_clear_with_a_note(start_tarn, make_home, ftp_server, messages):
    tarn = start_tarn(make_home(use_tls="auto"), ["ftp://127.0.0.1:%d/" % ftp_server.port])
    in_remote_panel_then_control_view(tarn, messages)
    tarn.wait_for_text(shown(messages, "M_RESP_TLS_REFUSED_CLEAR"))
    assert ftp_server.lines()[:3] == ["AUTH TLS", "USER anonymous", "PASS " + ANON]
    assert "PBSZ" not in [c.name for c in ftp_server.log()]
    assert HEADER_SIGN not in tarn.text()


def question_line(messages, name):
    return messages[name].split("\n")[0].split("%s")[0].strip()


def test_unknown_certificate_asks_and_always_stores_it(start_tarn, make_home, tls_servers,
                                                       certificate, messages):
    server = tls_servers()
    home = trusting_home(make_home, server, None)
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/" % server.port])
    tarn.wait_for_text(question_line(messages, "M_TLS_CERT_UNVERIFIED"))
    halves = certificate[1][:47], certificate[1][48:]
    assert halves[0] in tarn.text() and halves[1] in tarn.text(), tarn.dump()
    assert "CN = localhost" in tarn.text() or "CN=localhost" in tarn.text()
    assert "USER" not in [c.name for c in server.log()]
    tarn.press("right", "enter")  # Always
    tarn.wait_for_text(" 127.0.0.1:/")
    known = home / ".tarn" / "known_certs"
    assert known.read_text() == "127.0.0.1 %d %s\n" % (server.port, certificate[1])
    assert stat.S_IMODE(known.stat().st_mode) == 0o600


@pytest.mark.parametrize("keys, logged_in", [(["enter"], False), (["esc"], False),
                                             (["right", "enter"], True)])
def test_changed_certificate_warns_and_enter_refuses(start_tarn, make_home, tls_servers,
                                                     messages, keys, logged_in):
    server = tls_servers()
    stored = ":".join(["AB"] * 32)
    home = trusting_home(make_home, server, stored)
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/" % server.port])
    tarn.wait_for_text(question_line(messages, "M_TLS_CERT_CHANGED"))
    tarn.press(*keys)
    if logged_in:
        tarn.wait_for_text(" 127.0.0.1:/")
    else:
        tarn.wait_for_text(shown(messages, "M_RESP_TLS_CERT_REFUSED"))
        assert "USER" not in [c.name for c in server.log()]
    # Accepting once never replaces what the user stored.
    assert stored in (home / ".tarn" / "known_certs").read_text()


def test_command_line_fetch_refuses_an_unknown_certificate(start_tarn, make_home, tls_servers,
                                                          messages):
    server = tls_servers()
    home = trusting_home(make_home, server, None, use_tls="yes")
    tarn = start_tarn(home, ["-F", "ftp://127.0.0.1:%d/pub/file" % server.port])
    tarn.wait_for_text(messages["M_CANT_LOGIN"] % "127.0.0.1")
    assert question_line(messages, "M_TLS_CERT_UNVERIFIED") not in tarn.text()
    assert "USER" not in [c.name for c in server.log()]
    assert not (home / ".tarn" / "known_certs").exists()


VSFTPD_CONF = """listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port={port}
background=NO
anonymous_enable=YES
local_enable=NO
anon_root={root}
no_anon_password=YES
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
force_local_logins_ssl=YES
require_ssl_reuse=YES
write_enable=YES
anon_upload_enable=YES
ssl_ciphers=HIGH
rsa_cert_file={cert}
rsa_private_key_file={cert}
secure_chroot_dir={empty}
seccomp_sandbox=NO
connect_from_port_20=NO
log_ftp_protocol=YES
xferlog_enable=YES
xferlog_std_format=NO
vsftpd_log_file={log}
"""


class Vsftpd:
    """vsftpd on loopback demanding TLS and the control session's reuse on
    every data connection."""

    def __init__(self, base, cert, more_conf=""):
        self.root, empty, self.log = base / "vroot", base / "vempty", base / "vsftpd.log"
        for d in (self.root, empty):
            d.mkdir(parents=True)
            d.chmod(0o755)
        # Anonymous uploads go here, written as vsftpd's own ftp account.
        (self.root / "incoming").mkdir()
        os.chown(self.root / "incoming", pwd.getpwnam("ftp").pw_uid, -1)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        conf = base / "vsftpd.conf"
        conf.write_text(VSFTPD_CONF.format(port=self.port, root=self.root, cert=cert, empty=empty,
                                           log=self.log) + more_conf)
        self.proc = subprocess.Popen(["vsftpd", str(conf)], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        harness.wait_until(self._listening, 10)

    def _listening(self):
        with socket.socket() as probe:
            return probe.connect_ex(("127.0.0.1", self.port)) == 0

    def commands(self):
        text = self.log.read_text() if self.log.exists() else ""
        return re.findall(r'FTP command: Client "[^"]*", "([^"]*)"', text)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


@pytest.fixture
def vsftpd(tmp_path, certificate):
    if not shutil.which("vsftpd") or os.geteuid() != 0:
        pytest.skip("vsftpd runs as root only")
    server = Vsftpd(tmp_path, certificate[0])
    yield server
    server.stop()


@pytest.mark.parametrize("passive", [True, False])
def test_vsftpd_demanding_session_reuse_lists(start_tarn, make_home, vsftpd, certificate, messages,
                                              passive):
    (vsftpd.root / "from-vsftpd.txt").write_text("hello")
    tarn = start_tarn(trusting_home(make_home, vsftpd, certificate[1], use_tls="yes",
                                    passive=passive),
                      ["ftp://127.0.0.1:%d/" % vsftpd.port])
    tarn.wait_for_text("from-vsftpd.txt")
    in_remote_panel_then_control_view(tarn, messages)
    tarn.wait_for_text(HEADER_SIGN)
    commands = vsftpd.commands()
    # This vsftpd lets anonymous in without asking for a password.
    assert commands[:4] == ["AUTH TLS", "USER anonymous", "PBSZ 0", "PROT P"]
    assert ("PASV" if passive else "PORT") in " ".join(commands)


def test_implicit_tls_to_a_plain_server_fails_in_one_line(start_tarn, make_home, ftp_server,
                                                         messages):
    tarn = start_tarn(make_home(), ["ftps://127.0.0.1:%d/" % ftp_server.port])
    tarn.wait_for_text(shown(messages, "M_RESP_TLS_HANDSHAKE_FAILED", ""))
    assert ftp_server.lines() == []
    assert tarn.alive()


def test_a_silent_server_cannot_hold_the_handshake(start_tarn, make_home, messages):
    with socket.socket() as silent:
        silent.bind(("127.0.0.1", 0))
        silent.listen(1)
        home = make_home(overrides={"network": {"network-timeout": "1"}})
        tarn = start_tarn(home, ["ftps://127.0.0.1:%d/" % silent.getsockname()[1]])
        tarn.wait_for_text(shown(messages, "M_RESP_TLS_HANDSHAKE_FAILED", "timed out"), timeout=10)
        assert tarn.alive()


@pytest.mark.list_only
def test_a_data_connection_without_tls_fails_in_one_line(start_tarn, make_home, tls_servers,
                                                         certificate, messages):
    server = tls_servers(plain_data=True)
    (server.root / "never-shown.txt").write_text("x")
    tarn = start_tarn(trusting_home(make_home, server, certificate[1]),
                      ["ftp://127.0.0.1:%d/" % server.port])
    tarn.wait_for_text(shown(messages, "M_RESP_TLS_DATA_FAILED", ""))
    # The server's own word on the transfer is read (complete, or aborted when
    # the connection went first); the listing is not asked again.
    tarn.wait_for_text(re.compile(r"^(226|426) "))
    assert len(server.args("LIST")) == 1 and "never-shown.txt" not in tarn.text()


def sample(size):
    return bytes((i * 7 + 3) % 251 for i in range(size))


@pytest.mark.parametrize("passive", [True, False])
def test_vsftpd_download_with_session_reuse(start_tarn, make_home, vsftpd, certificate, passive):
    data = sample(200000)
    (vsftpd.root / "big.bin").write_bytes(data)
    home = trusting_home(make_home, vsftpd, certificate[1], use_tls="yes", passive=passive)
    tarn = start_tarn(home, ["-F", "ftp://127.0.0.1:%d/big.bin" % vsftpd.port])
    assert tarn.wait_exit() == 0
    assert (tarn.cwd / "big.bin").read_bytes() == data
    assert "PROT P" in vsftpd.commands()


class Served:
    """A TLS server of either kind as the transfer tests use it: its port,
    root, the commands it received ("CMD arg") and the use-TLS setting."""

    def __init__(self, port, root, commands, use_tls):
        self.port, self.root, self.commands, self.use_tls = port, root, commands, use_tls


@pytest.fixture
def served(request, kind, tls_servers):
    if kind == "vsftpd":  # demands the session's reuse on every data connection
        server = request.getfixturevalue("vsftpd")
        return Served(server.port, server.root, server.commands, "yes")
    server = tls_servers()
    (server.root / "incoming").mkdir()
    return Served(server.port, server.root, server.lines, "auto")


TRANSFERS = [(kind, passive) for kind in ("pyftpdlib", "vsftpd") for passive in (True, False)]
TRANSFER_IDS = ["%s-%s" % (kind, "passive" if passive else "active") for kind, passive in TRANSFERS]


@pytest.mark.parametrize("kind,passive", TRANSFERS, ids=TRANSFER_IDS)
def test_protected_upload(start_tarn, make_home, served, certificate, messages, kind, passive):
    data = sample(1_500_000)  # more than one block of the copy
    home = trusting_home(make_home, served, certificate[1], use_tls=served.use_tls, passive=passive)
    (home.parent / "cwd").mkdir()
    (home.parent / "cwd" / "up.bin").write_bytes(data)
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/incoming" % served.port])
    harness.wait_at_path(tarn, "/incoming")
    local_panel(tarn, messages)
    upload_as_is(tarn, messages, "up.bin")
    assert (served.root / "incoming" / "up.bin").read_bytes() == data
    commands = served.commands()
    assert commands.index("PROT P") < commands.index("STOR up.bin")
    assert ("PASV" if passive else "PORT") in " ".join(commands)
    assert (home / ".tarn" / "tarn.fls").read_text().count("\n") == 1


@pytest.mark.parametrize("kind,passive", TRANSFERS, ids=TRANSFER_IDS)
def test_protected_download_resumes(start_tarn, make_home, served, certificate, messages, kind,
                                    passive):
    data = sample(300000)
    (served.root / "pub").mkdir()
    (served.root / "pub" / "data.bin").write_bytes(data)
    home = trusting_home(make_home, served, certificate[1], use_tls=served.use_tls, passive=passive)
    local = home.parent / "cwd" / "data.bin"
    local.parent.mkdir()
    local.write_bytes(data[:1000])
    tarn = start_tarn(home, ["-f", "ftp://127.0.0.1:%d/pub/data.bin" % served.port])
    tarn.wait_for_text(messages["M_REGET_RENAME_CANCEL"].split("\n")[0])
    tarn.press("enter")  # Resume
    assert harness.wait_until(lambda: local.read_bytes() == data)
    commands = served.commands()
    assert [c for c in commands if c.startswith("REST")] == ["REST 1000"]
    # Data protected from the login on.
    protect = commands.index("PBSZ 0")
    assert commands[protect:protect + 2] == ["PBSZ 0", "PROT P"]
    assert commands.index("USER anonymous") < protect < commands.index("REST 1000")
