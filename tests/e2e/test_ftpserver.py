"""The test FTP server does what the end-to-end tests ask of it (checked
with Python's ftplib)."""
import ftplib
import io
import re
import socket

import pytest

from ftpserver import ALICE, ALICE_PASSWORD, TIMEOUT_421, listing_line, unix_listing


def connect(server, user="anonymous", password="me@example.org", login=True):
    ftp = ftplib.FTP()
    ftp.connect(server.host, server.port, timeout=10)
    if login:
        ftp.login(user, password)
    return ftp


def listing(ftp, command="LIST"):
    lines = []
    ftp.retrlines(command, lines.append)
    return lines


def test_logins_listing_with_options_and_record(ftp_server):
    (ftp_server.root / "pub").mkdir()
    (ftp_server.root / "pub" / "a.txt").write_text("hello")
    (ftp_server.alice_home / "mine").write_text("x")
    ftp = connect(ftp_server)
    ftp_server.list_options = "stock"
    with pytest.raises(ftplib.error_perm, match="^550"):  # stock: -lLa is a path
        listing(ftp, "LIST -lLa")
    ftp_server.list_options = "refuse"
    with pytest.raises(ftplib.error_perm, match="^501"):
        listing(ftp, "LIST -l")
    ftp_server.list_options = "unix"
    assert [line.split()[-1] for line in listing(ftp, "LIST -lLa")] == ["pub"]
    assert listing(ftp, "LIST -lLa pub")[0].split()[-1] == "a.txt"
    assert listing(ftp, "NLST -a pub") == ["a.txt"]
    ftp.cwd("pub")
    assert ftp.pwd() == "/pub"
    ftp.quit()
    ftp = connect(ftp_server, ALICE, ALICE_PASSWORD)
    assert listing(ftp, "LIST")[0].split()[-1] == "mine"
    ftp.quit()
    with pytest.raises(ftplib.error_perm):
        connect(ftp_server, ALICE, "wrong")
    lines = ftp_server.lines()
    assert "PASS me@example.org" in lines and "PASS secret" in lines
    assert "LIST -lLa pub" in lines
    assert ftp_server.args("USER") == ["anonymous", ALICE, ALICE]
    assert [c.conn for c in ftp_server.log() if c.name == "USER"] == [1, 2, 3]


def test_syst_reply_and_multiline_replies(ftp_server):
    ftp_server.syst_reply = "215 Windows_NT version 4.0"
    ftp_server.multiline("GREETING", ["Welcome", "  second line", "220-more"])
    ftp_server.multiline("PWD", ["first", "second"], times=1)
    ftp = connect(ftp_server, login=False)
    assert ftp.getwelcome().split("\n") == ["220-Welcome", "  second line",
                                           "220-more", "220 pyftpdlib 1.5.7 ready."]
    ftp.login()
    assert ftp.sendcmd("SYST") == "215 Windows_NT version 4.0"
    assert ftp.sendcmd("PWD").split("\n") == [
        "257-first", "second", '257 "/" is the current directory.']
    assert ftp.sendcmd("PWD") == '257 "/" is the current directory.'


def test_fail_once_with_421_then_normal(ftp_server):
    ftp_server.fail_once("CWD")
    (ftp_server.root / "d").mkdir()
    ftp = connect(ftp_server)
    with pytest.raises(ftplib.error_temp, match="^" + re.escape(TIMEOUT_421)):
        ftp.cwd("d")
    with pytest.raises((EOFError, OSError)):
        ftp.pwd()
    ftp = connect(ftp_server)
    ftp.cwd("d")
    assert ftp.pwd() == "/d"


@pytest.mark.parametrize("user,password,at", [
    ("anonymous", "me@example.org", "PASS"),
    (ALICE, ALICE_PASSWORD, "PASS"),
    (ALICE, ALICE_PASSWORD, "USER"),
])
def test_refuse_first_logins(ftp_server, user, password, at):
    ftp_server.refuse_logins(user, 2, at=at)
    for _ in range(2):
        with pytest.raises(ftplib.error_perm, match="^530"):
            connect(ftp_server, user, password)
    connect(ftp_server, user, password).quit()
    assert len(ftp_server.args("USER")) == 3


def test_drop_after_commands(ftp_server):
    ftp_server.drop_after(3)
    ftp = connect(ftp_server)  # USER, PASS
    ftp.voidcmd("NOOP")
    with pytest.raises((EOFError, OSError)):
        ftp.voidcmd("NOOP")
    assert ftp_server.lines()[-1] == "NOOP"
    ftp = connect(ftp_server)
    ftp.voidcmd("NOOP")
    ftp.voidcmd("NOOP")


def test_raw_listing_everywhere_or_for_one_path(ftp_server):
    (ftp_server.root / "pub").mkdir()
    payload = unix_listing(listing_line("odd name.txt", 12), "total 0", "garbage \x01\xff")
    ftp_server.raw_listing(payload, path="/pub")
    ftp = connect(ftp_server)
    got = []
    ftp.retrbinary("LIST -lLa pub", got.append)
    assert b"".join(got) == payload
    assert [line.split()[-1] for line in listing(ftp)] == ["pub"]
    ftp_server.raw_listing(b"x\r\n")
    got = []
    ftp.retrbinary("LIST", got.append)
    assert b"".join(got) == b"x\r\n"


def test_ascii_mode_converts_on_the_server_and_uploads_are_kept_as_sent(ftp_server):
    """Stock pyftpdlib in TYPE A: RETR sends LF as CR LF, STOR stores CR LF
    as LF; the bytes of each upload are recorded as they came."""
    (ftp_server.root / "lf.txt").write_bytes(b"a\nb\rc\n")
    ftp = connect(ftp_server)
    ftp.voidcmd("TYPE A")
    got = []
    with ftp.transfercmd("RETR lf.txt") as data:
        got.append(data.makefile("rb").read())
    ftp.voidresp()
    assert got == [b"a\r\nb\rc\r\n"]
    with ftp.transfercmd("STOR up.txt") as data:
        data.sendall(b"x\r\ny\rz\r\n")
    ftp.voidresp()
    ftp.voidcmd("TYPE I")
    ftp.storbinary("STOR bin.txt", io.BytesIO(b"p\r\n"))
    assert (ftp_server.root / "up.txt").read_bytes() == b"x\ny\rz\n"
    assert (ftp_server.root / "bin.txt").read_bytes() == b"p\r\n"
    assert ftp_server.wire_uploads() == [b"x\r\ny\rz\r\n", b"p\r\n"]


@pytest.mark.parametrize("partial", [b"", b"-rw-r--r--   1 a  b  5 Jan 10 12:00 half"])
def test_list_aborted_with_426(ftp_server, partial):
    ftp_server.abort_list(partial)
    ftp = connect(ftp_server)
    got = []
    with pytest.raises(ftplib.error_temp, match="^426"):
        ftp.retrbinary("LIST", got.append)
    assert b"".join(got) == partial
    assert listing(ftp) == []  # the next LIST is normal (empty root)


def test_pasv_names_another_address(ftp_server):
    ftp_server.pasv_address("127.0.0.2")
    (ftp_server.root / "f").write_text("data")
    ftp = connect(ftp_server)
    reply = ftp.sendcmd("PASV")
    assert "(127,0,0,2," in reply
    numbers = [int(n) for n in reply.split("(")[1].split(")")[0].split(",")]
    port = numbers[4] * 256 + numbers[5]
    with pytest.raises(OSError):
        socket.create_connection(("127.0.0.2", port), timeout=2).close()
    data = socket.create_connection(("127.0.0.1", port), timeout=5)
    ftp.sendcmd("RETR f")
    assert data.recv(100) == b"data"
    data.close()
    assert ftp.voidresp().startswith("226")


HOST = "ftp.example.org"
FIREWALL_DIALOGUES = {
    "1: firewall login, SITE host": (1, ["USER fwuser", "PASS fwpass", "SITE " + HOST, "USER alice", "PASS secret"]),
    "2: firewall login, USER user@host": (2, ["USER fwuser", "PASS fwpass", "USER alice@" + HOST, "PASS secret"]),
    "3: USER user@host": (3, ["USER alice@" + HOST, "PASS secret"]),
    "4: OPEN host": (4, ["OPEN " + HOST, "USER alice", "PASS secret"]),
}


@pytest.mark.parametrize("kind,dialogue", FIREWALL_DIALOGUES.values(), ids=list(FIREWALL_DIALOGUES))
def test_firewall_dialogues(ftp_server, kind, dialogue):
    (ftp_server.alice_home / "mine").write_text("x")
    ftp_server.firewall(kind, HOST)
    ftp = connect(ftp_server, login=False)
    replies = [ftp.sendcmd(line) for line in dialogue]
    assert replies[-1].startswith("230")
    assert [r[:3] for r in replies[:-1]] == [
        {"USER fwuser": "331", "PASS fwpass": "230"}.get(line, "220" if " " + HOST in line else "331")
        for line in dialogue[:-1]]
    assert listing(ftp, "NLST") == ["mine"]
    assert ftp_server.firewall_errors == []


@pytest.mark.parametrize("kind,wrong", [
    (1, ["USER alice"]),                                      # no firewall login
    (1, ["USER fwuser", "PASS wrong"]),
    (1, ["USER fwuser", "PASS fwpass", "USER alice"]),        # SITE missing
    (2, ["USER fwuser", "PASS fwpass", "USER alice"]),        # no @host
    (3, ["USER alice@other.host"]),
    (4, ["USER alice"]),                                      # OPEN missing
])
def test_firewall_refuses_other_dialogues(ftp_server, kind, wrong):
    ftp_server.firewall(kind, HOST)
    ftp = connect(ftp_server, login=False)
    for line in wrong[:-1]:
        ftp.sendcmd(line)
    with pytest.raises(ftplib.error_perm, match="^530 Firewall"):
        ftp.sendcmd(wrong[-1])
    assert len(ftp_server.firewall_errors) == 1
