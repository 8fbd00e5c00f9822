"""A name a NUL byte cuts in a listing (LIST or MLSD): only its start is
known, so it is shown marked and no command sends the shorter name, which
may be another file's."""
import os

import pytest

import harness
from hostile_server import HostileServer
from test_batch import finish, go_to, mark_tree, rows, shows, start


@pytest.fixture(params=["nul_name", "nul_name_mlsd"])
def nul_server(request):
    server = HostileServer(request.param).start()
    yield server
    server.stop()


def cut_name(messages):
    return "nul" + messages["M_NAME_CUT_MARK"]


def refused(tarn, messages, text):
    tarn.wait_for_text(text)
    tarn.press("enter")
    tarn.wait_for_gone(text)


def changes(server):
    return [c.line for c in server.log() if c.name in ("RETR", "DELE", "RNFR", "RNTO")]


def test_a_cut_name_is_shown_marked_and_refused_by_every_command(start_tarn, make_home, nul_server, messages):
    tarn = start(start_tarn, make_home, nul_server)
    cut = cut_name(messages)
    shows(tarn, lambda: [n for n, _ in rows(tarn)].count("nul") == 1 and cut in [n for n, _ in rows(tarn)])
    go_to(tarn, cut)
    why = messages["M_NAME_CUT_REFUSED"]
    for key in ("D", "F8", "R"):
        tarn.press(key) if key == "F8" else tarn.type(key)
        refused(tarn, messages, why[:30])
    assert changes(nul_server) == []
    tarn.press("ctrl-a")
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    tarn.wait_for_text("/%s: %s" % (cut, why[:20]))
    finish(tarn, messages)
    assert sorted(os.listdir(tarn.cwd)) == ["good.txt", "nul"]
    assert (tarn.cwd / "nul").read_bytes() == b"other"
    assert sorted(changes(nul_server)) == ["RETR good.txt", "RETR nul"]


def test_a_tree_download_names_a_cut_name_and_skips_it(start_tarn, make_home, nul_server, messages):
    tarn = start(start_tarn, make_home, nul_server)
    mark_tree(tarn, messages, "sub")
    tarn.press("ctrl-d")
    tarn.wait_for_text(harness.printf_regex(messages["M_KEEP_TREE_INTACT"].split("\n")[0]))
    tarn.press("enter")
    tarn.wait_for_text("/sub/%s: %s" % (cut_name(messages), messages["M_NAME_CUT_REFUSED"][:20]))
    finish(tarn, messages)
    assert (tarn.cwd / "sub" / "in.txt").read_bytes() == b"in"
    assert os.listdir(tarn.cwd / "sub") == ["in.txt"]
    assert changes(nul_server) == ["RETR in.txt"]
