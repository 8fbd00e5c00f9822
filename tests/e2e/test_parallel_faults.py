"""Batches over several connections where something goes otherwise than
planned: nothing to send, the user's Q, Esc and S, a connection the server
will not take back, a server that loses commands sent together, logins that
never answer, a name listed twice. After each the browsing connection is
still logged in and usable."""
import pytest

import harness
from ftpserver import FtpServer
from hostile_server import HostileServer
from test_batch import (cc_text, download_marked, end_text, finish, go_to, local_panel, put, start,
                        start_marked_download, upload_marked)


def logins(server):
    return sum(1 for line in server.lines() if line.startswith("PASS "))


def browsing_still_usable(tarn, server, messages, path="/"):
    """The remote panel is logged in, and entering a directory needs no new
    connection."""
    for _ in range(3):  # a key pressed as the batch's end screen goes may be taken by it
        if harness.wait_until(lambda: tarn.lines()[-1].strip() == "127.0.0.1:" + path, timeout=3):
            break
        tarn.press("tab")
    not_connected = messages["M_NOT_CONNECTED_PANEL"].split("   ")[1]
    assert not_connected not in tarn.lines()[0], tarn.dump()
    connections = server.connections()
    go_to(tarn, "sub")
    tarn.press("enter")
    want = "127.0.0.1:" + path.rstrip("/") + "/sub"
    if not harness.wait_until(lambda: tarn.lines()[-1].strip() == want):
        raise AssertionError(tarn.dump())
    tarn.wait_for_text("inside.txt")
    assert server.connections() == connections
    assert not_connected not in tarn.lines()[0], tarn.dump()


def serve_sub(server):
    put(server.root, "sub/inside.txt", b"inside")


def test_uploading_the_same_marked_files_again_ends_calmly_with_nothing_sent(
        start_tarn, make_home, ftp_server, messages):
    serve_sub(ftp_server)
    local = {"u%d.txt" % i: b"upload %d\n" % i * 100 for i in range(3)}
    tarn = start(start_tarn, make_home, ftp_server, local=local, **{"parallel-transfers": "4"})
    local_panel(tarn, messages)
    upload_marked(tarn, messages, *sorted(local))
    stores = len(ftp_server.args("STOR"))
    # Every file is on the server, whole: nothing left to send.
    upload_marked(tarn, messages, *sorted(local), end=end_text(messages, skipped=3))
    assert tarn.alive(), tarn.dump()
    assert len(ftp_server.args("STOR")) == stores
    for name, data in local.items():
        assert (ftp_server.root / name).read_bytes() == data
    browsing_still_usable(tarn, ftp_server, messages)


BIG = {"big%d.bin" % i: bytes([65 + i]) * 120000 for i in range(4)}


def start_four_big(start_tarn, make_home, server, messages, files=BIG, **options):
    """Four big files on their way over four slow connections."""
    serve_sub(server)
    for name, data in files.items():
        put(server.root, name, data)
    server.throttle(20000)
    tarn = start(start_tarn, make_home, server, **dict({"parallel-transfers": "4"}, **options))
    start_marked_download(tarn, messages, *sorted(files))
    server.wait_for_command("RETR", 4)
    harness.wait_until(lambda: all((tarn.cwd / n).exists() and (tarn.cwd / n).stat().st_size > 0
                                   for n in files))
    return tarn


@pytest.mark.parametrize("key,said", [("Q", "M_RESP_BATCH_STOPPED_Q"), ("Esc", "M_RESP_BATCH_STOPPED_ESC")])
def test_a_stopped_batch_keeps_its_parts_and_the_browsing_connection(
        start_tarn, make_home, ftp_server, messages, key, said):
    tarn = start_four_big(start_tarn, make_home, ftp_server, messages)
    if key == "Q":
        tarn.type("Q")
    else:
        tarn.press("esc")
    tarn.wait_for_text(end_text(messages, stopped=4))
    tarn.press("enter")
    for name, data in BIG.items():
        got = (tarn.cwd / name).read_bytes()
        assert 0 < len(got) < len(data) and got == data[:len(got)], name
    text = cc_text(tarn, messages)
    assert messages[said][3:] in text, text
    assert messages["M_RESP_REPLY_ABORTED"][3:] not in text, text
    assert logins(ftp_server) == 4
    ftp_server.throttle(0)
    browsing_still_usable(tarn, ftp_server, messages)


def test_s_skips_the_one_file_the_screen_shows(start_tarn, make_home, ftp_server, messages):
    # Long enough to be still coming however slowly the connections start.
    files = {name: data * 2 for name, data in BIG.items()}
    tarn = start_four_big(start_tarn, make_home, ftp_server, messages, files=files)
    # The file the status screen names (it stands alone on its row), once
    # the screen has drawn it: the connections may be ahead of the screen.
    def named():
        return next((line.strip() for line in tarn.lines() if line.strip() in files), None)
    assert harness.wait_until(named), tarn.dump()
    shown = named()
    tarn.type("S")
    finish(tarn, messages, end=end_text(messages, done=3, skipped=1))
    got = (tarn.cwd / shown).read_bytes()
    assert len(got) < len(files[shown]) and got == files[shown][:len(got)], shown
    for name in files:
        if name != shown:
            assert (tarn.cwd / name).read_bytes() == files[name], name
    text = cc_text(tarn, messages)
    assert (messages["M_RESP_TRANSFER_SKIPPED"] % shown)[3:] in text, text
    ftp_server.throttle(0)
    browsing_still_usable(tarn, ftp_server, messages)


@pytest.mark.parametrize("connections", ["1", "4"])
def test_a_name_listed_twice_is_fetched_once_and_the_second_skipped(
        start_tarn, make_home, ftp_server, messages, connections):
    serve_sub(ftp_server)
    dup = b"D" * 300000
    put(ftp_server.root, "dup.bin", dup)
    put(ftp_server.root, "one.txt", b"one")
    stamp = "modify=20250101000000;"
    ftp_server.raw_machine_listing(
        ("type=dir;%s sub\r\n" % stamp +
         "type=file;size=%d;%s dup.bin\r\n" % (len(dup), stamp) * 2 +
         "type=file;size=3;%s one.txt\r\n" % stamp).encode(), path="/")
    ftp_server.throttle(50000)
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": connections})
    tarn.press("ctrl-a")
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    finish(tarn, messages, end=end_text(messages, done=2, skipped=1))
    assert (tarn.cwd / "dup.bin").read_bytes() == dup
    assert ftp_server.args("RETR").count("dup.bin") == 1
    assert not ftp_server.args("REST")
    text = cc_text(tarn, messages)
    assert (messages["M_RESP_FILE_NOTE"] % ("dup.bin", messages["M_NOTE_SAME_TARGET"]))[3:] in text, text
    ftp_server.throttle(0)
    tarn.press("ctrl-x")
    browsing_still_usable(tarn, ftp_server, messages)


def test_an_extra_connection_refused_on_its_way_back_hands_its_file_on(
        start_tarn, make_home, ftp_server, messages):
    serve_sub(ftp_server)
    files = {"r%02d.txt" % i: (b"%02d" % i) * 75000 for i in range(8)}
    for name, data in files.items():
        put(ftp_server.root, name, data)
    # The browsing connection never drops; the second is closed among its
    # first files' commands, and may not log in again.
    ftp_server.drop_after(10 ** 6)
    ftp_server.drop_after(9)
    ftp_server.throttle(50000)
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "2"})
    start_marked_download(tarn, messages, *sorted(files))
    ftp_server.wait_for_command("PASS", 2)
    ftp_server.refuse_logins("anonymous", 100)
    finish(tarn, messages)
    for name, data in files.items():
        assert (tarn.cwd / name).read_bytes() == data, name
    assert logins(ftp_server) >= 3  # the third and any later refused
    # The file the second connection lost was fetched again by the first.
    retrs = ftp_server.args("RETR")
    assert len(retrs) == len(files) + 1 and sorted(set(retrs)) == sorted(files), retrs
    ftp_server.throttle(0)
    browsing_still_usable(tarn, ftp_server, messages)


def test_a_batch_ends_once_done_without_waiting_for_logins_that_never_answer(
        start_tarn, make_home, messages):
    server = HostileServer("silent_extra_logins").start()
    try:
        home = make_home(overrides={"options": {"login-bell": "no", "parallel-transfers": "4"},
                                    "network": {"network-timeout": "300"}})
        cwd = home.parent / "cwd"
        cwd.mkdir()
        tarn = start_tarn(home, ["ftp://127.0.0.1:%d/" % server.port], cwd=cwd)
        harness.wait_until(lambda: tarn.lines()[-1].strip() == "127.0.0.1:/")
        start_marked_download(tarn, messages, "a.txt", "b.txt", "c.txt")
        # Well before network-timeout: the three files came over the one
        # connection that logged in, and the others were given up.
        finish(tarn, messages)
        assert [(cwd / n).read_bytes() for n in ("a.txt", "b.txt", "c.txt")] == [b"a", b"bb", b"ccc"]
        assert server.connections() > 1
        assert messages["M_RESP_PARALLEL_LIMIT"][4:20] not in cc_text(tarn, messages)
        browsing_still_usable(tarn, server, messages)
    finally:
        server.stop()


def start_learning(start_tarn, make_home, server):
    """Tarn on server with three connections and a short network-timeout,
    in a directory of its own: (tarn, that directory)."""
    home = make_home(overrides={"options": {"login-bell": "no", "parallel-transfers": "3"},
                                "network": {"network-timeout": "3"}})
    cwd = home.parent / "cwd"
    cwd.mkdir()
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/" % server.port], cwd=cwd)
    harness.wait_until(lambda: tarn.lines()[-1].strip() == "127.0.0.1:/")
    return tarn, cwd


def test_what_one_connection_learns_of_a_server_every_later_one_knows(
        start_tarn, make_home, ftp_server, messages):
    serve_sub(ftp_server)
    names = ["t%d.txt" % i for i in range(6)]
    for name in names:
        put(ftp_server.root, name, name.encode() * 3000)
    ftp_server.keep_first_command_only()
    tarn, cwd = start_learning(start_tarn, make_home, ftp_server)
    # The first batch: its connections meet the server's loss of commands
    # sent together.
    download_marked(tarn, messages, *names)
    assert ftp_server.lost_commands
    lost = len(ftp_server.lost_commands)
    connections = ftp_server.connections()
    for name in names:
        (cwd / name).unlink()
    # The next batch's new connections send one command at a time at once.
    download_marked(tarn, messages, *names)
    for name in names:
        assert (cwd / name).read_bytes() == name.encode() * 3000, name
    assert ftp_server.connections() > connections
    assert len(ftp_server.lost_commands) == lost, ftp_server.lost_commands
    browsing_still_usable(tarn, ftp_server, messages)


def log_in_again(tarn, messages, server):
    """Logs off and in anonymously to server, with Ctrl-L."""
    logins = len(server.args("PASS"))
    tarn.press("ctrl-l")
    tarn.wait_for_text("Log off from 127.0.0.1?")
    tarn.press("enter")
    tarn.wait_for_text(messages["M_ENTER_HOSTNAME"].strip())
    tarn.type("127.0.0.1:%d/" % server.port)
    tarn.press("enter")
    server.wait_for_command("PASS", logins + 1)


def test_a_new_site_starts_clean_of_what_the_last_one_taught(
        start_tarn, make_home, ftp_server, messages, tmp_path):
    names = ["t%d.txt" % i for i in range(3)]
    for name in names:
        put(ftp_server.root, name, b"a" * 3000)
    ftp_server.keep_first_command_only()
    other = FtpServer(tmp_path / "other").start()
    try:
        serve_sub(other)
        for name in names:
            put(other.root, name, b"b" * 3000)
        # The second site loses commands sent together too: what it lost
        # shows that it was sent some. It takes one connection only: the
        # browsing one does the batch.
        other.keep_first_command_only()
        other._server.max_cons_per_ip = 1
        tarn, cwd = start_learning(start_tarn, make_home, ftp_server)
        download_marked(tarn, messages, *names)
        assert ftp_server.lost_commands
        log_in_again(tarn, messages, other)
        harness.wait_until(lambda: "| sub" in tarn.text())
        for name in names:
            (cwd / name).unlink()
        download_marked(tarn, messages, *names)
        for name in names:
            assert (cwd / name).read_bytes() == b"b" * 3000, name
        assert other.lost_commands, other.lines()
        browsing_still_usable(tarn, other, messages)
        # Back at the first site, what it taught holds again: one command
        # at a time from the first.
        lost = len(ftp_server.lost_commands)
        log_in_again(tarn, messages, ftp_server)
        harness.wait_until(lambda: "| t0.txt" in tarn.text())
        # A file under the cursor goes over the browsing connection, whose
        # file time and transfer would otherwise go in one packet.
        (cwd / "t0.txt").unlink()
        go_to(tarn, "t0.txt")
        tarn.type("D")
        tarn.wait_for_text(messages["M_ENTER_RETRIEVE_AS"].strip())
        tarn.press("enter")
        finish(tarn, messages)
        assert (cwd / "t0.txt").read_bytes() == b"a" * 3000
        assert len(ftp_server.lost_commands) == lost, ftp_server.lost_commands
    finally:
        other.stop()


def test_a_server_gone_in_the_middle_of_a_batch_fails_its_files(start_tarn, make_home, ftp_server, messages):
    tarn = start_four_big(start_tarn, make_home, ftp_server, messages, **{"login-retry": "0"})
    ftp_server.stop()
    # Whatever was running failed with its connection: nothing counts as
    # skipped or done, and the parts are the files' starts.
    tarn.wait_for_text(end_text(messages, failed=4), timeout=60)
    for name, data in BIG.items():
        got = (tarn.cwd / name).read_bytes()
        assert len(got) < len(data) and got == data[:len(got)], name
    # The status screen the batch ends on is whole: its labels, the type
    # chosen, and no line of the control view under its figures.
    text = tarn.text()
    assert messages["M_TRANSFER_IMAGE01"] in text and messages["M_BINARY"] in text, tarn.dump()
    assert messages["M_ASCII"] not in text, tarn.dump()
    assert "127.0.0.1..." not in text, tarn.dump()
