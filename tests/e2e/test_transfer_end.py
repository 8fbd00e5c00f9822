"""How transfers end: the end line counts what was done, failed, skipped or
stopped; only a whole file gets the listed time; a resume the server
ignored is caught; the directories of a kept tree; the transfer log's
paths and rates; the status screen on a wide terminal."""
import re

import pytest

import harness
from test_batch import (cc_text, end_text, finish, go_to, local_panel, mark, mark_tree, put,
                        recent_minute, start, upload_as_is, upload_marked, download_marked)

LOG_LINE = re.compile(r"\d\d/\d\d/\d\d \d\d:\d\d +(\d+) \( *(\d+) B/s\) - (.*)")


def log_records(tarn):
    """(bytes, rate, host:path) of each transfer-log line."""
    path = tarn.home / ".tarn" / "tarn.fls"
    if not path.exists():
        return []
    return [(int(m[1]), int(m[2]), m[3]) for m in map(LOG_LINE.fullmatch, path.read_text().splitlines())]


def test_a_refused_and_a_cut_file_fail_and_keep_their_own_time(start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    for name in ("a_cut.bin", "b_refused.bin", "c_ok.txt"):
        put(ftp_server.root, name, name.encode() * 100, when)
    ftp_server.data_fault("RETR", partial=b"partial", then="426")  # the first RETR
    ftp_server.refuse("RETR", "553 Not allowed.", arg="b_refused.bin")
    # About the one-connection order of commands and log lines.
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "1"})
    # A local beginning, newer than the listing: it would be resumed, once
    # read back (no resume here: RETR is refused), and it stays as it was.
    put(tarn.cwd, "b_refused.bin", b"b_")
    download_marked(tarn, messages, "a_cut.bin", "b_refused.bin", "c_ok.txt",
                    end=end_text(messages, done=1, failed=2))
    assert (tarn.cwd / "a_cut.bin").read_bytes() == b"partial"
    assert (tarn.cwd / "b_refused.bin").read_bytes() == b"b_"
    for name in ("a_cut.bin", "b_refused.bin"):
        assert int((tarn.cwd / name).stat().st_mtime) != when, name
    assert int((tarn.cwd / "c_ok.txt").stat().st_mtime) == when
    assert [r[2] for r in log_records(tarn)] == ["127.0.0.1:/c_ok.txt"]
    text = cc_text(tarn, messages)
    for name in ("a_cut.bin", "b_refused.bin"):
        assert messages["M_RESP_TRANSFER_ERROR"][3:] % name in text, text


def test_a_stopped_file_keeps_its_own_time(start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    put(ftp_server.root, "big.bin", b"x" * 400000, when)
    ftp_server.throttle(20000)
    tarn = start(start_tarn, make_home, ftp_server)
    go_to(tarn, "big.bin")
    tarn.type("D")
    tarn.wait_for_text(messages["M_ENTER_RETRIEVE_AS"].strip())
    tarn.press("enter")
    ftp_server.wait_for_command("RETR")
    assert harness.wait_until(lambda: (tarn.cwd / "big.bin").exists()
                              and (tarn.cwd / "big.bin").stat().st_size > 0)
    tarn.type("Q")
    end = end_text(messages, stopped=1)
    tarn.wait_for_text(end)
    assert "-" not in tarn.lines()[-1]  # nothing of the frame runs on after it
    finish(tarn, messages, end)
    assert 0 < (tarn.cwd / "big.bin").stat().st_size < 400000
    assert int((tarn.cwd / "big.bin").stat().st_mtime) != when
    assert log_records(tarn) == []


def test_a_resume_the_server_ignored_is_a_failure(start_tarn, make_home, ftp_server, messages):
    data = bytes(range(256)) * 4
    put(ftp_server.root, "r.bin", data, recent_minute())
    ftp_server.ignore_rest()
    tarn = start(start_tarn, make_home, ftp_server)
    put(tarn.cwd, "r.bin", data[:100])
    download_marked(tarn, messages, "r.bin", end=end_text(messages, failed=1))
    assert ftp_server.args("REST") == ["100"]
    # Left as it came for the user to judge: the old part, then the whole file.
    assert (tarn.cwd / "r.bin").read_bytes() == data[:100] + data
    assert log_records(tarn) == []
    said = messages["M_RESP_RESUME_IGNORED"][3:].replace("%llu", "%d") % ("/r.bin", 1124, 1024)
    assert said[:70] in cc_text(tarn, messages)  # the view's width


def test_a_kept_tree_makes_empty_directories_and_reports_one_it_cannot(
        start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "pub/t/f.txt", b"file")
    (ftp_server.root / "pub" / "t" / "empty").mkdir()
    put(ftp_server.root, "pub/t/blocked/g.txt", b"never")
    tarn = start(start_tarn, make_home, ftp_server, "/pub")
    put(tarn.cwd, "t/blocked", b"a file where the directory should go")
    mark_tree(tarn, messages, "t")
    tarn.press("ctrl-d")
    tarn.wait_for_text(harness.printf_regex(messages["M_KEEP_TREE_INTACT"].split("\n")[0]))
    tarn.press("enter")
    finish(tarn, messages, end_text(messages, done=1, failed=1, dirs=1))
    assert (tarn.cwd / "t" / "f.txt").read_bytes() == b"file"
    assert (tarn.cwd / "t" / "empty").is_dir()
    assert (tarn.cwd / "t" / "blocked").read_bytes() == b"a file where the directory should go"
    assert ftp_server.args("RETR") == ["f.txt"]
    assert messages["M_RESP_CANT_MAKE_DIR"][3:] % "t/blocked" in cc_text(tarn, messages)


def test_the_screen_counts_a_tree_download_and_the_log_rates_are_each_files_own(
        start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "pub/d/big.bin", b"b" * 3000000)
    put(ftp_server.root, "pub/d/tiny.txt", b"nine byte")
    # About the one-connection order of commands and log lines.
    tarn = start(start_tarn, make_home, ftp_server, "/pub", **{"parallel-transfers": "1"})
    mark_tree(tarn, messages, "d")
    tarn.press("ctrl-d")
    tarn.wait_for_text(harness.printf_regex(messages["M_KEEP_TREE_INTACT"].split("\n")[0]))
    tarn.press("enter")
    tarn.wait_for_text(messages["M_TRANSFER_COMPLETED"].strip())
    # The screen the batch ends on shows both files and all their bytes.
    rows = [line.split(None, 1) for line in tarn.lines() if re.match(r" +[\d,]+ +[a-z]", line)]
    assert ["2", messages["M_TRANSFER_IMAGE02"]] in [[n, label.strip()] for n, label in rows], tarn.dump()
    assert any(n == "3,000,009" and label.startswith(messages["M_TRANSFER_IMAGE07"]) for n, label in rows), \
        tarn.dump()
    tarn.press("enter")
    records = log_records(tarn)
    assert [(r[0], r[2]) for r in records] == [(3000000, "127.0.0.1:/pub/d/big.bin"),
                                               (9, "127.0.0.1:/pub/d/tiny.txt")]
    # Nine bytes are not logged at the big file's rate, nor at 0.
    assert records[1][1] > 0 and records[1][1] != records[0][1]


def test_an_upload_logs_the_directory_it_went_to(start_tarn, make_home, ftp_server, messages):
    (ftp_server.root / "pub").mkdir()
    tarn = start(start_tarn, make_home, ftp_server, "/pub", local={"u1.txt": b"data"})
    local_panel(tarn, messages)
    upload_marked(tarn, messages, "u1.txt")
    assert (ftp_server.root / "pub" / "u1.txt").read_bytes() == b"data"
    assert [(r[0], r[2]) for r in log_records(tarn)] == [(4, "127.0.0.1:/pub/u1.txt")]


def test_the_status_screen_keeps_labels_beside_figures_when_wide(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "big.bin", b"x" * 400000)
    ftp_server.throttle(20000)
    home = make_home(overrides={"options": {"login-bell": "no"}})
    tarn = start_tarn(home, [harness.ftp_address(ftp_server)], cwd=home.parent, cols=200)
    harness.wait_at_path(tarn, "/")
    mark(tarn, "big.bin")
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    tarn.wait_for_text(messages["M_TRANSFER_IMAGE09"])
    for label in ("M_TRANSFER_IMAGE09", "M_TRANSFER_IMAGE10", "M_TRANSFER_IMAGE11", "M_TRANSFER_IMAGE04"):
        line = next(l for l in tarn.lines() if messages[label] in l)
        assert line.index(messages[label]) < 60, tarn.dump()
    # One file reads "1 file in this transfer", none done reads "0 files done".
    for figure, label in [("1", "M_TRANSFER_IMAGE01_ONE"), ("0", "M_TRANSFER_IMAGE02"), ("1", "M_TRANSFER_IMAGE03_ONE")]:
        assert re.search(r"^ +%s %s(  |$)" % (figure, re.escape(messages[label])), "\n".join(tarn.lines()), re.M), \
            tarn.dump()
    time_row = next(l for l in tarn.lines() if messages["M_TRANSFER_IMAGE10"] in l)
    assert re.search(re.escape(messages["M_TRANSFER_IMAGE10"]) + r" +\d+:\d\d", time_row), time_row
    tarn.type("Q")
    finish(tarn, messages, end_text(messages, stopped=1))


THROTTLE = 100000  # bytes a second, each data connection
RATE_FILE = 250000


@pytest.mark.parametrize("direction, connections, names", [
    ("up", "1", ["one.bin"]),                # a single upload
    ("up", "2", ["u1.bin", "u2.bin"]),       # a batch over two connections
    ("down", "1", ["d1.bin", "d2.bin"]),     # a batch over one
])
def test_logged_rates_run_from_the_first_byte_to_the_final_reply(
        start_tarn, make_home, ftp_server, messages, direction, connections, names):
    data = {name: bytes([i]) * RATE_FILE for i, name in enumerate(names)}
    if direction == "up":
        ftp_server.throttle(0, uploads=THROTTLE)
        tarn = start(start_tarn, make_home, ftp_server, local=data, **{"parallel-transfers": connections})
        local_panel(tarn, messages)
        if len(names) == 1:
            upload_as_is(tarn, messages, names[0])
        else:
            upload_marked(tarn, messages, *names)
        for name in names:
            assert (ftp_server.root / name).read_bytes() == data[name]
    else:
        for name in names:
            put(ftp_server.root, name, data[name])
        ftp_server.throttle(THROTTLE)
        tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": connections})
        download_marked(tarn, messages, *names)
    records = log_records(tarn)
    assert sorted(r[2] for r in records) == ["127.0.0.1:/" + name for name in names]
    for size, rate, _ in records:
        # What an upload wrote into the buffers on the way is not yet sent.
        assert size == RATE_FILE and THROTTLE / 2 < rate < THROTTLE * 2, records
