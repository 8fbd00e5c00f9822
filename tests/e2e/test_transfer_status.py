"""The transfer status screen as a batch runs and ends: the whole frame
comes back after a reconnection, no stale letters, the end line whole and
in place of the key help, the connections' lines that fit."""
import re

import pytest

import harness
from test_batch import end_text, mark, put, start


def ask_download(tarn, messages, *names):
    mark(tarn, *names)
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")


def file_count_rows(tarn, messages):
    """The file-count rows as (figure, label) pairs."""
    labels = [messages["M_TRANSFER_IMAGE0%d%s" % (i, one)] for i in (1, 2, 3) for one in ("", "_ONE")]
    out = []
    for line in tarn.lines():
        m = re.match(r" +(\d+) (\S.*?)(?:  |$)", line)
        if m and any(m[2].startswith(label) for label in labels):
            out.append((m[1], m[2]))
    return out


@pytest.mark.parametrize("ascii", [False, True])
def test_the_frame_comes_back_whole_after_a_reconnection_mid_batch(
        start_tarn, make_home, ftp_server, messages, ascii):
    for name in ("a.bin", "b.bin", "c.bin"):
        put(ftp_server.root, name, name.encode() * 30000)
    ftp_server.throttle(60000)
    # The control view is shown while commands go out, and the transfer
    # screen comes back over it.
    tarn = start(start_tarn, make_home, ftp_server,
                 **{"parallel-transfers": "1", "auto-switch-to-control": "yes"})
    if ascii:
        tarn.press("ctrl-t")
        tarn.wait_for_text("Type: ASCII")
    ask_download(tarn, messages, "a.bin", "b.bin", "c.bin")
    tarn.wait_for_text(messages["M_TRANSFER_IMAGE09"])
    ftp_server.fail_once("RETR")  # b.bin: 421 and the connection closed
    tarn.wait_for_text(messages["M_TRANSFER_COMPLETED"].strip())
    screen = tarn.dump()
    assert not harness.cc_header_regex(messages).search(tarn.text()), screen
    for label in ("M_TRANSFER_IMAGE05", "M_TRANSFER_IMAGE06", "M_TRANSFER_IMAGE09", "M_TRANSFER_IMAGE12"):
        assert messages[label] in tarn.text(), screen
    assert file_count_rows(tarn, messages) == [
        ("3", messages["M_TRANSFER_IMAGE01"]), ("3", messages["M_TRANSFER_IMAGE02"]),
        ("0", messages["M_TRANSFER_IMAGE03"])], screen
    kind = messages["M_ASCII" if ascii else "M_BINARY"]
    type_line = next(line for line in tarn.lines() if messages["M_TRANSFER_IMAGE04"] in line)
    assert type_line.split(messages["M_TRANSFER_IMAGE04"])[1].strip() == kind, screen
    assert len(ftp_server.args("RETR")) >= 4


def test_a_long_end_line_is_whole_and_takes_the_place_of_the_key_help(
        start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "a_refused.bin", b"a" * 100)
    put(ftp_server.root, "b_ok.bin", b"b" * 100)
    put(ftp_server.root, "c_big.bin", b"c" * 400000)
    put(ftp_server.root, "d_untried.bin", b"d" * 100)
    ftp_server.refuse("RETR", "553 Not allowed.", arg="a_refused.bin")
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "1"})
    ask_download(tarn, messages, "a_refused.bin", "b_ok.bin", "c_big.bin", "d_untried.bin")
    ftp_server.throttle(20000)
    ftp_server.wait_for_command("RETR", 3)
    assert harness.wait_until(lambda: "c_big.bin" in tarn.text())
    tarn.type("Q")
    end = end_text(messages, done=1, failed=1, stopped=1, untried=1)
    hint = messages["M_TRANSFER_STOPPED"].split(". ")[-1].strip()  # "Press any key to continue."
    assert len(end) + len(hint) > 80
    words = lambda: " ".join(tarn.text().split())
    if not harness.wait_until(lambda: (end + ". " + hint) in words()):
        raise AssertionError(tarn.dump())
    # The keys of the running transfer are gone with it.
    assert messages["M_TRANSFER_IMAGE14"] not in tarn.text(), tarn.dump()
    tarn.press("enter")
    tarn.wait_for_gone(hint)


@pytest.mark.parametrize("rows, cols, connections, shown", [
    (30, 100, 4, 4),  # the blocks close up to leave four rows
    (25, 80, 3, 0),   # one row: the count of them
])
def test_the_connections_lines_that_fit_are_shown_and_the_rest_counted(
        start_tarn, make_home, ftp_server, messages, rows, cols, connections, shown):
    names = ["p%d.bin" % i for i in range(2 * connections)]
    for name in names:
        put(ftp_server.root, name, b"p" * 150000)
    ftp_server.throttle(50000)
    home = make_home(overrides={"options": {"login-bell": "no", "parallel-transfers": str(connections)}})
    tarn = start_tarn(home, [harness.ftp_address(ftp_server)], cwd=home.parent, rows=rows, cols=cols)
    harness.wait_at_path(tarn, "/")
    ask_download(tarn, messages, *names)
    lane = re.compile(r"^\| *\[(\d)\] +\d+% p\d\.bin")
    more = harness.printf_regex(messages["M_AND_MORE"] % connections)
    def lanes():
        return {m[1] for m in map(lane.match, ["|" + line for line in tarn.lines()]) if m}
    if shown:
        ok = harness.wait_until(lambda: lanes() == {str(i + 1) for i in range(shown)})
    else:
        ok = harness.wait_until(lambda: more.search(tarn.text()) and not lanes())
    assert ok, tarn.dump()
    # The frame's labels are all there with them.
    # A batch over several connections offers B beside Q and S.
    for label in ("M_TRANSFER_IMAGE05", "M_TRANSFER_IMAGE12", "M_TRANSFER_KEYS_QUEUE"):
        assert messages[label] in tarn.text(), tarn.dump()
    tarn.type("Q")
