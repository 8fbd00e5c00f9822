"""Names from a server that are not what they seem: control characters of
C1, bidirectional controls and bytes that are not UTF-8 never become local
names nor reach the transfer log raw."""
import os
import re

import pytest

import harness
from hostile_server import HostileServer
from test_batch import cc_text, end_text, finish, rows, shows

ESCAPED = ["rlo_\\u202etxt.exe", "c1_\\x9b31m", "c1u_\\u009b31m", "cut_\\xe2\\x80"]


@pytest.fixture
def odd_server():
    server = HostileServer("odd_names").start()
    yield server
    server.stop()


def start_at(start_tarn, make_home, server, parallel):
    home = make_home(overrides={"options": {"login-bell": "no", "parallel-transfers": parallel}})
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/" % server.port], cwd=home.parent / "cwd")
    os.makedirs(tarn.cwd, exist_ok=True)
    shows(tarn, lambda: "good.txt" in [n for n, _ in rows(tarn)])
    return tarn, home


def download_all(tarn, messages, end):
    tarn.press("ctrl-a")
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    finish(tarn, messages, end)


@pytest.mark.parametrize("parallel", ["1", "3"])
def test_odd_names_are_refused_and_named_with_the_reason(
        start_tarn, make_home, odd_server, messages, parallel):
    tarn, _ = start_at(start_tarn, make_home, odd_server, parallel)
    download_all(tarn, messages, end_text(messages, done=1, failed=len(ESCAPED)))
    assert os.listdir(tarn.cwd) == ["good.txt"]
    assert [c.arg for c in odd_server.log() if c.name == "RETR"] == ["good.txt"]
    text = cc_text(tarn, messages)
    reasons = [messages[m] for m in ("M_NAME_FAULT_BIDI", "M_NAME_FAULT_NOT_UTF8",
                                     "M_NAME_FAULT_CONTROL", "M_NAME_FAULT_NOT_UTF8")]
    for name, reason in zip(ESCAPED, reasons):
        assert (name + ": " + reason)[:40] in text, text


def test_the_transfer_log_writes_a_bidirectional_control_escaped(
        start_tarn, make_home, odd_server, messages):
    tarn, home = start_at(start_tarn, make_home, odd_server, "1")
    tarn.press("home")
    tarn.press("down")  # the directory follows ".."
    tarn.press("enter")
    shows(tarn, lambda: [n for n, _ in rows(tarn)][-1:] == ["in.txt"])
    download_all(tarn, messages, None)
    assert (tarn.cwd / "in.txt").read_bytes() == b"in"
    log = (home / ".tarn" / "tarn.fls").read_bytes()
    assert b"127.0.0.1:/dir\\u202e/in.txt\n" in log, log
    assert b"\xe2\x80\xae" not in log


def test_a_time_outside_1970_to_2100_is_not_given_to_the_local_file(start_tarn, make_home, ftp_server, messages):
    from test_batch import download_marked, put, start
    # Far past 2100 (the year 2500, or the file system's last date before it).
    put(ftp_server.root, "future.txt", b"f", mtime=16725225600)
    tarn = start(start_tarn, make_home, ftp_server)
    # The panel shows the listed date with its year, not as a time of this year.
    shown = harness.wait_until(lambda: re.search(r"(\d{4}) +1 \| future\.txt", tarn.text()))
    assert shown and int(shown.group(1)) > 2100, tarn.text()
    download_marked(tarn, messages, "future.txt")
    local = tarn.cwd / "future.txt"
    assert local.read_bytes() == b"f"
    assert local.stat().st_mtime < 4133980800, local.stat().st_mtime
