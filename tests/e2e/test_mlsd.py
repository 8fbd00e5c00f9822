"""Machine listings (MLSD) where the server offers MLST, the fallback to
LIST when MLSD fails, downloaded files stamped with the server's time to
the second (MLSD's modify fact, else MDTM), and the keepalive NOOP of an
idle session."""
import calendar
import os
import time

import pytest

import harness
from test_browse import address, make_tree
from test_vsftpd import vsftpd  # noqa: F401 (a fixture)

UTC = {"TZ": "UTC0"}  # pyftpdlib's LIST shows UTC times: both forms agree then
BERLIN = {"TZ": "Europe/Berlin"}
EXACT = calendar.timegm((2020, 7, 1, 12, 34, 56))  # 2020-07-01 12:34:56 UTC
NO_MLSD = {"network": {"use-MLSD": "no"}}
FIRST_ROW = 2


def at_path(tarn, path):
    harness.wait_at_path(tarn, path)


def file_rows(tarn):
    """The parsed view's file rows, as shown."""
    return [line.rstrip() for line in tarn.lines()[FIRST_ROW:tarn.rows - 2] if "| " in line]


def dated_tree(server):
    """make_tree's /pub, with an old file dated to the second and a
    directory dated in the past as well."""
    make_tree(server)
    old = server.root / "pub" / "old.bin"
    old.write_bytes(b"o" * 12345)
    os.utime(old, (EXACT, EXACT))
    os.utime(server.root / "pub" / "linux", (EXACT - 86400, EXACT - 86400))


def cc_view(tarn):
    """The control-connection view's text (the view is left again)."""
    tarn.type(" ")
    tarn.wait_for_text("Control connection")
    text = tarn.text()
    tarn.type(" ")
    return text


def listing_rows(start_tarn, make_home, server, overrides=None):
    tarn = start_tarn(make_home(overrides=overrides), [address(server, "/pub")], env=UTC)
    at_path(tarn, "/pub")
    tarn.wait_for_text("old.bin")
    return file_rows(tarn)


def test_mlsd_and_list_show_the_same_rows(start_tarn, make_home, ftp_server):
    dated_tree(ftp_server)
    by_list = listing_rows(start_tarn, make_home, ftp_server, NO_MLSD)
    assert ftp_server.args("LIST") == ["-lLa"] and ftp_server.args("MLSD") == []
    ftp_server.clear_log()
    by_mlsd = listing_rows(start_tarn, make_home, ftp_server)
    assert ftp_server.args("MLSD") == [""] and ftp_server.args("LIST") == []
    assert by_mlsd == by_list
    assert [row.split("| ")[1] for row in by_mlsd] == ["..", "linux", "old.bin", "readme.txt"]
    assert any("12,345" in row and "Jul  1  2020" in row for row in by_mlsd), by_mlsd


def test_mlsd_in_the_control_view_and_the_raw_view(start_tarn, make_home, ftp_server):
    dated_tree(ftp_server)
    tarn = start_tarn(make_home(), [address(ftp_server, "/pub")], env=UTC)
    at_path(tarn, "/pub")
    tarn.wait_for_text("old.bin")
    assert "MLSD" in cc_view(tarn)
    tarn.wait_for_text("old.bin")
    tarn.press("ctrl-p")  # the raw view: the server's own lines
    tarn.wait_for_text("modify=20200701123456;")
    assert "type=file" in tarn.text()


def test_refused_mlsd_falls_back_to_list_once(start_tarn, make_home, ftp_server, messages):
    dated_tree(ftp_server)
    ftp_server.refuse("MLSD", "500 Unknown command.")
    tarn = start_tarn(make_home(), [address(ftp_server, "/pub")], env=UTC)
    at_path(tarn, "/pub")
    tarn.wait_for_text("old.bin")
    assert ftp_server.args("MLSD") == [""]
    assert ftp_server.args("LIST") == ["-lLa"]
    text = cc_view(tarn)
    assert text.count(messages["M_RESP_MLSD_REFUSED"][4:]) == 1
    tarn.wait_for_text("old.bin")
    # The rest of the session lists with LIST alone.
    tarn.type("C")
    tarn.wait_for_text(messages["M_ENTER_DIRECTORY"].strip())
    tarn.type("linux")
    tarn.press("enter")
    at_path(tarn, "/pub/linux")
    tarn.wait_for_text("kernel.tar")
    tarn.press("ctrl-r")
    ftp_server.wait_for_command("LIST", 3)
    assert ftp_server.args("MLSD") == [""]
    assert messages["M_RESP_MLSD_REFUSED"][4:] not in tarn.text()


def test_unreadable_mlsd_falls_back_to_list(start_tarn, make_home, ftp_server, messages):
    """A server that answers MLSD with a listing of another form."""
    dated_tree(ftp_server)
    listing = b"-rw-r--r--   1 ftp ftp 5 Jul  1  2020 not-machine\r\n"
    ftp_server.raw_listing(listing, path="/pub")
    ftp_server.raw_machine_listing(listing, path="/pub")
    tarn = start_tarn(make_home(), [address(ftp_server, "/pub")], env=UTC)
    at_path(tarn, "/pub")
    ftp_server.wait_for_command("LIST")
    tarn.wait_for_text("not-machine")  # as LIST gave it, read by the LIST reader
    assert ftp_server.args("MLSD") == [""]
    assert cc_view(tarn).count(messages["M_RESP_MLSD_REFUSED"][4:]) == 1


def test_server_refusing_feat_lists_as_before(start_tarn, make_home, ftp_server):
    dated_tree(ftp_server)
    ftp_server.refuse("FEAT", "500 Unknown command.")
    tarn = start_tarn(make_home(), [address(ftp_server, "/pub")], env=UTC)
    at_path(tarn, "/pub")
    tarn.wait_for_text("old.bin")
    assert ftp_server.args("LIST") == ["-lLa"]
    assert ftp_server.args("MLSD") == []


def fetch(start_tarn, make_home, server, overrides=None):
    """Downloads /pub/old.bin with -F in Berlin time; the local file."""
    tarn = start_tarn(make_home(overrides=overrides), ["-F", address(server, "/pub/old.bin")],
                      env=BERLIN, stderr=True)
    assert tarn.wait_exit() == 0, tarn.stderr()
    fetched = tarn.cwd / "old.bin"
    assert fetched.read_bytes() == b"o" * 12345
    return fetched


def test_download_keeps_the_mlsd_time_to_the_second(start_tarn, make_home, ftp_server):
    dated_tree(ftp_server)
    fetched = fetch(start_tarn, make_home, ftp_server)
    assert int(fetched.stat().st_mtime) == EXACT
    assert ftp_server.args("MLSD") and ftp_server.args("MDTM") == []


def test_download_without_mlsd_asks_mdtm_once(start_tarn, make_home, ftp_server):
    dated_tree(ftp_server)
    fetched = fetch(start_tarn, make_home, ftp_server, NO_MLSD)
    assert int(fetched.stat().st_mtime) == EXACT
    assert ftp_server.args("MDTM") == ["old.bin"]


@pytest.mark.parametrize("reply", ["550 No such file.", "213 garbage"])
def test_refused_mdtm_keeps_the_listed_time(start_tarn, make_home, ftp_server, reply):
    dated_tree(ftp_server)
    ftp_server.refuse("MDTM", reply)
    fetched = fetch(start_tarn, make_home, ftp_server, NO_MLSD)
    # pyftpdlib lists this old file with its date alone, in UTC, which is
    # read as local (Berlin) midnight.
    assert int(fetched.stat().st_mtime) == calendar.timegm((2020, 6, 30, 22, 0, 0))
    assert ftp_server.args("MDTM") == ["old.bin"]


def test_no_stamping_asks_no_mdtm(start_tarn, make_home, ftp_server):
    dated_tree(ftp_server)
    overrides = {"network": {"use-MLSD": "no"}, "options": {"preserve-timestamp": "no"}}
    fetched = fetch(start_tarn, make_home, ftp_server, overrides)
    assert int(fetched.stat().st_mtime) > EXACT + 86400
    assert ftp_server.args("MDTM") == []


def test_keepalive_sends_noop_while_idle(start_tarn, make_home, ftp_server):
    make_tree(ftp_server)
    tarn = start_tarn(make_home(overrides={"network": {"keepalive": "2"}}), [address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    started = time.monotonic()
    ftp_server.wait_for_command("NOOP", 2, timeout=10)
    assert time.monotonic() - started < 8
    # Only the debug log hears of it: the control-connection view does not.
    tarn.type(" ")
    tarn.wait_for_text("Control connection")
    assert "NOOP" not in tarn.text()


def test_no_keepalive_by_default_or_before_a_site(start_tarn, make_home, ftp_server):
    make_tree(ftp_server)
    idle = start_tarn(make_home(overrides={"network": {"keepalive": "1"}}))  # no site
    tarn = start_tarn(make_home(ini={}), [address(ftp_server, "/pub")])  # built-in: 0
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    time.sleep(3)
    assert ftp_server.args("NOOP") == []
    assert idle.alive()


def test_failed_keepalive_reconnects_at_the_next_key(start_tarn, make_home, ftp_server, messages):
    make_tree(ftp_server)
    ftp_server.fail_once("NOOP")  # 421 and the connection closed
    tarn = start_tarn(make_home(overrides={"network": {"keepalive": "1"}}), [address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    ftp_server.wait_for_command("NOOP", timeout=10)
    assert harness.wait_until(lambda: ftp_server.connections() == 1)
    ftp_server.clear_log()
    tarn.type("C")  # into linux/: a new login, back to /pub, then on
    tarn.wait_for_text(messages["M_ENTER_DIRECTORY"].strip())
    tarn.type("linux")
    tarn.press("enter")
    at_path(tarn, "/pub/linux")
    tarn.wait_for_text("kernel.tar")
    assert ftp_server.connections() == 2
    cwds = ftp_server.args("CWD")
    assert cwds[:2] == ["/pub", "/pub/linux"], ftp_server.lines()


def test_connection_dropped_while_idle_comes_back_at_the_next_key(start_tarn, make_home, ftp_server):
    make_tree(ftp_server)
    ftp_server.drop_idle_after(1)
    tarn = start_tarn(make_home(), [address(ftp_server, "/pub")])  # keepalive 60: too late
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    time.sleep(2.5)
    (ftp_server.root / "pub" / "later.txt").write_text("new\n")
    tarn.press("ctrl-r")
    tarn.wait_for_text("later.txt")
    at_path(tarn, "/pub")
    assert ftp_server.connections() == 2
    assert set(ftp_server.args("CWD")) == {"/pub"}  # back where it was


def test_vsftpd_download_gets_the_mdtm_time(start_tarn, make_home, vsftpd):
    """vsftpd offers MDTM and no MLSD: its listing dates this old file to
    the day, MDTM to the second."""
    (vsftpd.anon_root / "pub").mkdir()
    old = vsftpd.anon_root / "pub" / "old.bin"
    old.write_bytes(b"o" * 12345)
    os.utime(old, (EXACT, EXACT))
    fetched = fetch(start_tarn, make_home, vsftpd)
    assert int(fetched.stat().st_mtime) == EXACT
