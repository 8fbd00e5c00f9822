"""Fetching one file named on the command line (-f stays, -F ends, with
status 1 when the fetch failed): the file
with the listing's time and a transfer-log line, the failures that leave the
user in the remote panel, resuming an existing file, and the local files a
refused or hostile transfer must leave alone."""
import calendar
import os
import re
import time

import pytest

import harness
from ftpserver import listing_line, unix_listing

UTC = {"TZ": "UTC0"}  # the test server lists in UTC


def address(server, path):
    return "ftp://127.0.0.1:%d%s" % (server.port, path)


def serve_file(server, path, data, age=3 * 86400):
    """A file on the server, dated a few days back on a whole minute (what
    a listing can show); returns that time."""
    target = server.root / path.lstrip("/")
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(data)
    stamp = (int(time.time()) - age) // 60 * 60
    os.utime(target, (stamp, stamp))
    return stamp


def sample(size):
    return bytes((i * 7 + 3) % 251 for i in range(size))


def in_remote_panel(tarn, path):
    want = "127.0.0.1:" + path
    if not harness.wait_until(lambda: tarn.lines()[-1].strip() == want):
        raise AssertionError("not in the remote panel at %s:\n%s" % (path, tarn.dump()))


def answer_box(tarn, messages, name, *values):
    """Waits for the box with the message's first line and presses Enter."""
    first_line = messages[name].split("\n")[0]
    tarn.wait_for_text(first_line % values if values else first_line)
    tarn.press("Enter")


def with_local_file(home, name, data):
    """The working directory Tarn will run in, holding name with data
    (None: nothing); returns the file's path."""
    cwd = home.parent / "cwd"
    cwd.mkdir(exist_ok=True)
    if data is not None:
        (cwd / name).write_bytes(data)
    return cwd / name


def test_capital_f_fetches_with_the_listed_time_and_ends(start_tarn, ftp_server, tmp_path):
    data = sample(200000)
    stamp = serve_file(ftp_server, "/pub/data.bin", data)
    tarn = start_tarn(args=["-F", address(ftp_server, "/pub/data.bin")], env=UTC, stderr=True)
    assert tarn.wait_exit() == 0
    fetched = tarn.cwd / "data.bin"
    assert fetched.read_bytes() == data
    assert int(fetched.stat().st_mtime) == stamp
    assert fetched.stat().st_mode & 0o111 == 0
    log = (tarn.home / ".tarn" / "tarn.fls").read_text()
    assert re.fullmatch(r"\d\d/\d\d/\d\d \d\d:\d\d   200000 \( *\d+ B/s\) - 127\.0\.0\.1:/pub/data\.bin\n",
                        log), log
    assert ftp_server.args("RETR") == ["data.bin"]
    assert "QUIT" in [c.name for c in ftp_server.log()]
    assert "Normal exit." in tarn.stderr()


def test_small_f_fetches_and_stays_in_the_remote_panel(start_tarn, ftp_server):
    data = sample(5000)
    serve_file(ftp_server, "/data.bin", data)
    tarn = start_tarn(args=["-f", address(ftp_server, "/data.bin")], env=UTC)
    fetched = tarn.cwd / "data.bin"
    assert harness.wait_until(lambda: fetched.exists() and fetched.read_bytes() == data)
    in_remote_panel(tarn, "/")
    tarn.wait_for_text("data.bin")
    tarn.press("tab")  # the local panel already lists the fetched file
    assert harness.wait_until(lambda: any(l.rstrip().endswith("| data.bin") for l in tarn.lines())), \
        tarn.dump()
    assert tarn.alive()


@pytest.mark.parametrize("option", ["-f", "-Fetch"])
@pytest.mark.parametrize("path,panel,not_found", [
    ("/pub/nosuch.bin", "/pub", "nosuch.bin"),   # no such entry
    ("/pub/sub", "/pub", "sub"),                 # a directory
    ("/pub/..", "/pub", ".."),
    ("/nodir/data.bin", "/", None),              # CWD refused: not the login directory's file
])
def test_failures_report_and_stay_or_end(start_tarn, ftp_server, messages, option, path, panel, not_found):
    """One box says why (-f), then the panel; -F asks nothing: the reason
    goes to standard error once the screen is left, and the status is 1."""
    serve_file(ftp_server, "/data.bin", b"root file")
    serve_file(ftp_server, "/pub/other.bin", b"x")
    (ftp_server.root / "pub" / "sub").mkdir()
    tarn = start_tarn(args=[option, address(ftp_server, path)], env=UTC, stderr=True)
    why = ("M_FILE_NOT_FOUND", not_found) if not_found else ("M_TRANSFER_FAILED", path.rsplit("/", 1)[1])
    if option == "-f":
        answer_box(tarn, messages, *why)
        in_remote_panel(tarn, panel)
        # Tab reaches the local panel only when no second box waits for a key.
        tarn.press("tab")
        assert harness.wait_until(lambda: str(tarn.cwd) in tarn.lines()[-1]), tarn.dump()
        assert tarn.find(messages["M_TRANSFER_FAILED"].split("\n")[0] % path.rsplit("/", 1)[1]) is None
        assert tarn.alive()
    else:
        assert tarn.wait_exit() == 1  # nobody pressed a key
        err = tarn.stderr()
        assert err.endswith(messages[why[0]] % why[1] + "\n"), err
        assert b"\x1b[?1049l" in tarn.raw and tarn.raw.rindex(b"\x1b[?1049l") > tarn.raw.rindex(b"\x1b[?1049h")
    assert ftp_server.args("RETR") == []
    assert list(tarn.cwd.iterdir()) == []


def test_resume_answer_sends_rest_and_completes_the_file(start_tarn, make_home, ftp_server, messages):
    data = sample(100000)
    serve_file(ftp_server, "/pub/data.bin", data)
    home = make_home()
    local = with_local_file(home, "data.bin", data[:1000])
    tarn = start_tarn(home, ["-f", address(ftp_server, "/pub/data.bin")], env=UTC)
    answer_box(tarn, messages, "M_REGET_RENAME_CANCEL")  # Resume is the first button
    assert harness.wait_until(lambda: local.read_bytes() == data)
    in_remote_panel(tarn, "/pub")
    assert ftp_server.args("REST") == ["1000"]


@pytest.mark.list_only
@pytest.mark.parametrize("existing", [b"precious", None])
def test_refused_retr_leaves_the_local_side_as_it_was(start_tarn, make_home, ftp_server, messages, existing):
    (ftp_server.root / "pub").mkdir()
    ftp_server.raw_listing(unix_listing(listing_line("gone.bin", 5000)), "/pub")  # listed, not there
    home = make_home()
    local = with_local_file(home, "gone.bin", existing)
    tarn = start_tarn(home, ["-f", address(ftp_server, "/pub/gone.bin")], env=UTC)
    if existing:
        # The part here cannot be read back to be checked: no resume offered.
        tarn.wait_for_text(messages["M_REASON_UNCHECKED"])
        tarn.press("Enter")  # Overwrite
    answer_box(tarn, messages, "M_TRANSFER_FAILED", "gone.bin")
    in_remote_panel(tarn, "/pub")
    assert ftp_server.args("RETR") == ["gone.bin"] * (2 if existing else 1)
    if existing:
        assert local.read_bytes() == existing
    else:
        assert not local.exists()


@pytest.mark.list_only
def test_hostile_names_write_nothing_and_send_nothing_extra(start_tarn, make_home, ftp_server, messages):
    (ftp_server.root / "pub").mkdir()
    victim = ftp_server.root / "victim"
    victim.write_bytes(b"keep me")
    # A server that lists ".." as a file.
    ftp_server.raw_listing(unix_listing("-rw-r--r--   1 u g 5 Jan  1  2020 .."), "/pub")
    home = make_home()
    before = sorted(p.name for p in home.parent.iterdir())
    tarn = start_tarn(home, ["-f", address(ftp_server, "/pub/..")], env=UTC)
    answer_box(tarn, messages, "M_TRANSFER_FAILED", "..")
    in_remote_panel(tarn, "/pub")
    tarn.close()
    # A line break in the address never becomes a second command.
    tarn = start_tarn(home, ["-f", address(ftp_server, "/pub\r\nDELE victim/file")], env=UTC)
    answer_box(tarn, messages, "M_TRANSFER_FAILED", "file")
    assert ftp_server.args("RETR") == []
    assert ftp_server.args("DELE") == []
    assert victim.read_bytes() == b"keep me"
    assert list((home.parent / "cwd").iterdir()) == []
    assert sorted(p.name for p in home.parent.iterdir()) == sorted(before + ["cwd", "tmp"])


@pytest.mark.parametrize("then", ["426", "drop"])
def test_capital_f_of_a_cut_transfer_ends_with_status_1(start_tarn, ftp_server, messages, then):
    stamp = serve_file(ftp_server, "/pub/data.bin", sample(50000))
    ftp_server.data_fault("RETR", partial=sample(1000), then=then)
    tarn = start_tarn(args=["-F", address(ftp_server, "/pub/data.bin")], env=UTC, stderr=True)
    assert tarn.wait_exit() == 1  # without a key pressed
    assert tarn.stderr().endswith(messages["M_TRANSFER_FAILED"] % "data.bin" + "\n")
    fetched = tarn.cwd / "data.bin"
    # What came is kept for a later resume, with its own time, not the listed one.
    assert fetched.read_bytes() == sample(1000)
    assert int(fetched.stat().st_mtime) != stamp
    assert not (tarn.home / ".tarn" / "tarn.fls").exists()


def test_the_log_hides_control_characters_of_the_remote_path(start_tarn, ftp_server):
    # A control character cannot be in a local name, but it can be in the
    # directory the file came from: the log line must not carry it.
    serve_file(ftp_server, "/e\x1b[2Jx/nine.txt", b"nine byte")
    tarn = start_tarn(args=["-F", address(ftp_server, "/e\x1b[2Jx/nine.txt")], env=UTC)
    assert tarn.wait_exit() == 0
    assert (tarn.cwd / "nine.txt").read_bytes() == b"nine byte"
    log = (tarn.home / ".tarn" / "tarn.fls").read_text()
    assert re.fullmatch(r"\d\d/\d\d/\d\d \d\d:\d\d        9 \( *[1-9]\d* B/s\) - "
                        r"127\.0\.0\.1:/e\\x1b\[2Jx/nine\.txt\n", log), repr(log)
