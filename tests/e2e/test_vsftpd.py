"""The main paths against a second real server, vsftpd, started standalone
on loopback with a private configuration: an anonymous login in a read-only
tree, and a local-user login (any password, through a private PAM service)
in a writable scratch directory.  Skipped, with the reason, where vsftpd
cannot be started: not installed, or not running as root."""
import os
import pwd
import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

import harness
from test_batch import cc_text, end_text, local_panel, log_line, upload_as_is
from test_faults import settle
from test_remote_ops import answer_box, move_to, row_name, shows, text_of

DIR_ATTRS = {0x02, 0x31}  # a directory's row, and with the cursor on it

# An account every Debian system has, with a home directory that exists
# (vsftpd enters it before the scratch root); its password is not checked.
USER = "daemon"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port):
    try:
        socket.create_connection(("127.0.0.1", port), 0.2).close()
        return True
    except OSError:
        return False


class Vsftpd:
    """A running vsftpd: `port`, `anon_root` (read-only for the client) and
    `user_root` (the local user's writable directory)."""

    def __init__(self, base, options=None):
        self.base = Path(base)
        self.options = options or {}  # vsftpd.conf settings added or replaced
        self.port = free_port()
        self.anon_root = self.base / "anon"
        self.user_root = self.base / "user"
        self.pam_service = "tarn-e2e-%d" % self.port
        self.pam_file = Path("/etc/pam.d") / self.pam_service
        self.process = None

    def start(self):
        self.anon_root.mkdir(parents=True)
        self.user_root.mkdir(parents=True)
        self.anon_root.chmod(0o755)  # vsftpd refuses a writable anonymous root
        os.chown(self.user_root, pwd.getpwnam(USER).pw_uid, -1)
        empty = Path("/var/run/vsftpd/empty")
        empty.mkdir(parents=True, exist_ok=True)
        # Only this server's logins: any password of any account.
        self.pam_file.write_text("auth required pam_permit.so\naccount required pam_permit.so\n"
                                 "session required pam_permit.so\n")
        conf = self.base / "vsftpd.conf"
        conf.write_text("\n".join(self.settings([
            "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1",
            "listen_port=%d" % self.port, "background=NO", "seccomp_sandbox=NO",
            "anonymous_enable=YES", "no_anon_password=YES", "anon_root=%s" % self.anon_root,
            "local_enable=YES", "write_enable=YES", "local_umask=022",
            "local_root=%s" % self.user_root, "chroot_local_user=YES",
            "allow_writeable_chroot=YES", "check_shell=NO",
            "pam_service_name=%s" % self.pam_service, "pasv_address=127.0.0.1",
            "secure_chroot_dir=%s" % empty, "xferlog_enable=NO",
        ]) + [""]))
        self.log = open(self.base / "vsftpd.stderr", "w+")
        self.process = subprocess.Popen(["vsftpd", str(conf)], stdout=self.log, stderr=self.log)
        if not harness.wait_until(lambda: port_open(self.port) or self.process.poll() is not None, 10) \
                or self.process.poll() is not None:
            self.log.seek(0)
            raise AssertionError("vsftpd did not start: %s" % self.log.read())
        return self

    def settings(self, lines):
        kept = [line for line in lines if line.split("=", 1)[0] not in self.options]
        return kept + ["%s=%s" % item for item in self.options.items()]

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.pam_file.unlink(missing_ok=True)
        self.log.close()


def can_run_vsftpd():
    if shutil.which("vsftpd") is None:
        pytest.skip("vsftpd is not installed (scripts/install-deps.sh installs it)")
    if os.geteuid() != 0:
        pytest.skip("vsftpd starts only as root (it changes root and user per session)")


def started_vsftpd(options=None):
    """A started Vsftpd with options in its configuration; stopped and
    removed when the generator is closed."""
    can_run_vsftpd()
    # The local user enters its root as itself: pytest's private tmp_path is
    # closed to it, so the scratch tree lives in a directory it can reach.
    base = Path(tempfile.mkdtemp(prefix="tarn-vsftpd-"))
    base.chmod(0o755)
    server = Vsftpd(base, options)
    try:
        yield server.start()
    finally:
        server.stop()
        shutil.rmtree(base, ignore_errors=True)


@pytest.fixture
def vsftpd():
    yield from started_vsftpd()


address = harness.ftp_address
at_path = harness.wait_at_path
FIRST_ROW = 2


def rows(tarn):
    """{name: (size as shown, directory)} of the parsed view's file rows."""
    out = {}
    for row in range(FIRST_ROW, tarn.rows - 2):
        line = tarn.lines()[row]
        name = row_name(line)
        left = line.split("| ", 1)[0].split()
        if name and left:
            out[name] = (left[-1], tarn.attr(row, 0) in DIR_ATTRS)
    return out


def user_session(start_tarn, make_home, server, messages, passive=False, path="/", local=None):
    """The local user logged in at path; local: {name: data} of the files
    in Tarn's start directory."""
    home = make_home(overrides={"firewalling": {"use-PASV-mode": "yes" if passive else "no"},
                                "options": {"auto-fetch-descriptions": "no"}})
    cwd = home.parent / "cwd"
    cwd.mkdir(exist_ok=True)
    for name, data in (local or {}).items():
        (cwd / name).write_bytes(data)
    tarn = start_tarn(home, ["127.0.0.1:%d%s" % (server.port, path), USER], cwd=cwd)
    tarn.wait_for_text(messages["M_ENTER_PASSWORD"].strip())
    tarn.type("any")
    tarn.press("enter")
    at_path(tarn, path)
    return tarn


@pytest.mark.parametrize("passive", [False, True], ids=["active", "passive"])
def test_anonymous_login_and_the_parsed_listing(start_tarn, make_home, vsftpd, passive):
    pub = vsftpd.anon_root / "pub"
    (pub / "docs").mkdir(parents=True)
    (pub / "readme.txt").write_bytes(b"r" * 1234)
    (pub / "docs" / "guide.txt").write_bytes(b"g" * 10)
    home = make_home(overrides={"firewalling": {"use-PASV-mode": "yes" if passive else "no"}})
    tarn = start_tarn(home, [address(vsftpd, "/pub")])
    at_path(tarn, "/pub")
    shows(tarn, lambda: rows(tarn).get("readme.txt") == ("1,234", False))
    assert rows(tarn)["docs"][1] and set(rows(tarn)) == {"..", "docs", "readme.txt"}
    move_to(tarn, "docs")
    tarn.press("enter")
    at_path(tarn, "/pub/docs")
    shows(tarn, lambda: rows(tarn).get("guide.txt") == ("10", False))


def test_mkdir_rename_and_delete(start_tarn, make_home, vsftpd, messages):
    (vsftpd.user_root / "a.txt").write_bytes(b"a" * 5)
    tarn = user_session(start_tarn, make_home, vsftpd, messages)
    shows(tarn, lambda: "a.txt" in rows(tarn))

    tarn.press("f7")
    tarn.wait_for_text(messages["M_MKDIR_ENTER_NAME"].strip())
    tarn.type("newdir")
    tarn.press("enter")
    shows(tarn, lambda: rows(tarn).get("newdir", (0, False))[1])
    assert (vsftpd.user_root / "newdir").is_dir()

    move_to(tarn, "a.txt")
    tarn.type("R")
    tarn.wait_for_text(messages["M_ENTER_NEWNAME"].strip())
    tarn.type("b.txt")
    tarn.press("enter")
    shows(tarn, lambda: "b.txt" in rows(tarn) and "a.txt" not in rows(tarn))
    assert (vsftpd.user_root / "b.txt").read_bytes() == b"a" * 5

    for name in ("b.txt", "newdir"):
        move_to(tarn, name)
        tarn.press("f8")
        answer_box(tarn, [messages["M_REALLY_DELETE_ONE"] % name], "enter")
        shows(tarn, lambda: name not in rows(tarn))
    assert list(vsftpd.user_root.iterdir()) == []


@pytest.mark.parametrize("passive", [False, True], ids=["active", "passive"])
def test_download_resumes_a_partial_file(start_tarn, make_home, vsftpd, messages, passive):
    data = bytes((i * 13 + 5) % 256 for i in range(200000))
    (vsftpd.anon_root / "pub").mkdir()
    (vsftpd.anon_root / "pub" / "data.bin").write_bytes(data)
    home = make_home(overrides={"firewalling": {"use-PASV-mode": "yes" if passive else "no"}})
    local = home.parent / "cwd" / "data.bin"
    local.parent.mkdir(exist_ok=True)
    local.write_bytes(data[:70000])
    tarn = start_tarn(home, ["-f", address(vsftpd, "/pub/data.bin")])
    tarn.wait_for_text(messages["M_REGET_RENAME_CANCEL"].split("\n")[0].split("%")[0].strip())
    tarn.press("enter")  # Resume
    log = home / ".tarn" / "tarn.fls"
    assert harness.wait_until(lambda: log.exists() and log.read_text().count("\n") == 1)
    assert local.read_bytes() == data
    at_path(tarn, "/pub")
    tarn.press("space")  # the control-connection view: vsftpd agreed to resume
    tarn.wait_for_text("REST 70000")
    tarn.wait_for_text("350 Restart position accepted (70000).")


# (id, passive, directory uploaded to, whether vsftpd lets the user write there)
UPLOADS = [
    ("active", False, "", True),
    ("passive", True, "", True),
    # Made by root: vsftpd refuses the local user (553).
    ("refused", True, "locked", False),
]


@pytest.mark.parametrize("passive,directory,writable", [u[1:] for u in UPLOADS],
                         ids=[u[0] for u in UPLOADS])
def test_upload(start_tarn, make_home, vsftpd, messages, passive, directory, writable):
    data = bytes((i * 29 + 1) % 256 for i in range(1_500_000))  # more than one block
    if directory:
        (vsftpd.user_root / directory).mkdir(mode=0o755)
    tarn = user_session(start_tarn, make_home, vsftpd, messages, passive,
                        path="/" + directory, local={"up.bin": data})
    local_panel(tarn, messages)
    upload_as_is(tarn, messages, "up.bin", None if writable else end_text(messages, failed=1))
    uploaded = vsftpd.user_root / directory / "up.bin"
    log = tarn.home / ".tarn" / "tarn.fls"
    assert (tarn.cwd / "up.bin").read_bytes() == data
    if writable:
        assert uploaded.read_bytes() == data
        assert log.read_text().count("\n") == 1
        return
    assert not uploaded.exists() and not log.exists()
    settle(tarn, messages, time.monotonic())  # the reread after it would eat the space
    text = cc_text(tarn, messages)
    assert "553 Could not create file." in text
    assert log_line(messages, "M_RESP_TRANSFER_ERROR", "up.bin") in text
