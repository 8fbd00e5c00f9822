"""Batches over several connections where something goes otherwise than
planned: nothing to send, the user's Q, Esc and S, a connection the server
will not take back, a server that loses commands sent together, logins that
never answer, a name listed twice. After each the browsing connection is
still logged in and usable."""
import pytest

import harness
from test_batch import (cc_text, end_text, finish, go_to, local_panel, mark, put, start, upload_marked)


def logins(server):
    return sum(1 for line in server.lines() if line.startswith("PASS "))


def browsing_still_usable(tarn, server, messages, path="/"):
    """The remote panel is logged in, and entering a directory needs no new
    connection."""
    if tarn.lines()[-1].strip() != "127.0.0.1:" + path:
        tarn.press("tab")
        harness.wait_until(lambda: tarn.lines()[-1].strip() == "127.0.0.1:" + path)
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
