"""IPv6 servers: the bracket form of an address on the command line and in
the login prompt, listings and downloads through EPSV and EPRT, and an IPv4
server that does not know PASV."""
import pytest

import harness
from ftpserver import FtpServer


@pytest.fixture
def ftp6_server(tmp_path):
    server = FtpServer(tmp_path / "ftp6", host="::1").start()
    yield server
    server.stop()


def make_tree(server):
    (server.root / "pub").mkdir()
    (server.root / "pub" / "readme.txt").write_text("read me\n")


def at_path(tarn, where):
    """Waits for the remote panel's bottom line to be where."""
    if not harness.wait_until(lambda: tarn.lines()[-1].strip() == where):
        raise AssertionError("not at %s:\n%s" % (where, tarn.dump()))


def data_commands(server):
    """The names of the commands that opened data connections."""
    names = [c.name for c in server.log()]
    return [names[i - 1] for i, name in enumerate(names) if name == "LIST"]


@pytest.mark.list_only
@pytest.mark.parametrize("pasv, command", [("yes", "EPSV"), ("no", "EPRT")])
def test_listing_over_ipv6(start_tarn, make_home, ftp6_server, pasv, command):
    make_tree(ftp6_server)
    home = make_home(overrides={"firewalling": {"use-PASV-mode": pasv}})
    tarn = start_tarn(home, ["ftp://[::1]:%d/pub" % ftp6_server.port])
    at_path(tarn, "::1:/pub")
    tarn.wait_for_text("readme.txt")
    assert data_commands(ftp6_server) == [command]
    assert not {"PASV", "PORT"} & {c.name for c in ftp6_server.log()}
    if command == "EPRT":
        assert ftp6_server.args("EPRT")[0].startswith("|2|::1|")


@pytest.mark.parametrize("pasv, command", [("yes", "EPSV"), ("no", "EPRT")])
def test_download_over_ipv6(start_tarn, make_home, ftp6_server, pasv, command):
    data = bytes(range(256)) * 400
    (ftp6_server.root / "pub").mkdir()
    (ftp6_server.root / "pub" / "data.bin").write_bytes(data)
    home = make_home(overrides={"firewalling": {"use-PASV-mode": pasv}})
    tarn = start_tarn(home, ["-F", "ftp://[::1]:%d/pub/data.bin" % ftp6_server.port])
    assert tarn.wait_exit() == 0
    assert (tarn.cwd / "data.bin").read_bytes() == data
    names = [c.name for c in ftp6_server.log()]
    assert names[names.index("RETR") - 1] == command


def test_login_prompt_takes_the_bracket_form(start_tarn, make_home, ftp6_server, messages):
    make_tree(ftp6_server)
    home = make_home(overrides={"options": {"login-retry": "0"}})
    tarn = start_tarn(home, ["ftp://[::1]:%d/" % ftp6_server.port])
    at_path(tarn, "::1:/")
    tarn.press("ctrl-l")
    tarn.wait_for_text(messages["M_REALLY_LOGOFF"] % "::1")
    tarn.press("enter")
    prompt = messages["M_ENTER_HOSTNAME"].strip()
    tarn.wait_for_text(prompt)
    # The prompt starts with the current host; a new text replaces it.
    tarn.type("[::1]:%d/pub" % ftp6_server.port)
    tarn.press("enter")
    at_path(tarn, "::1:/pub")
    tarn.wait_for_text("readme.txt")
    assert ftp6_server.connections() == 2


@pytest.mark.list_only
def test_ipv4_server_without_pasv_lists_through_epsv(start_tarn, make_home, ftp_server):
    make_tree(ftp_server)
    ftp_server.refuse("PASV", "502 Command not implemented.")
    home = make_home(overrides={"firewalling": {"use-PASV-mode": "yes"}})
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/pub" % ftp_server.port])
    at_path(tarn, "127.0.0.1:/pub")
    tarn.wait_for_text("readme.txt")
    names = [c.name for c in ftp_server.log()]
    assert names[names.index("LIST") - 2:names.index("LIST")] == ["PASV", "EPSV"]


def test_refused_ipv6_connection_is_logged(start_tarn, make_home, messages):
    home = make_home(overrides={"options": {"login-retry": "0"}})
    tarn = start_tarn(home, ["ftp://[::1]:1/"])
    tarn.wait_for_text(messages["M_RESP_FAILED_TO_CONNECT"][3:] % 1)


def test_bookmark_of_an_ipv6_site(start_tarn, make_home, ftp6_server, messages):
    make_tree(ftp6_server)
    home = make_home()
    (home / ".tarn" / "tarn.bmk").write_text(
        "[Six]\n[::1]:%d/pub : */*/ : over IPv6\n" % ftp6_server.port)
    tarn = start_tarn(home)
    tarn.wait_for_text("-> Six")
    tarn.press("enter")
    tarn.wait_for_text("over IPv6")
    tarn.press("enter")
    tarn.wait_for_text(messages["M_SELECT_DIRECTORY"].strip())
    tarn.press("enter")
    at_path(tarn, "::1:/pub")
    tarn.wait_for_text("readme.txt")
