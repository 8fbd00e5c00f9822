"""Commands sent together: after the first transfer of a control
connection, the passive command, REST and the transfer command (with the
file's MDTM ahead where the listing has no exact time) go out in one
packet. A server that loses commands sent so is spoken to one command at a
time after the first loss, and the batch is still whole."""
import time

import harness
from test_batch import (cc_text, download_marked, finish, local_panel, mark_tree, put, recent_minute,
                        upload_marked)
from test_batch import start as batch_start
from test_vsftpd import vsftpd  # noqa: F401  (fixture)

NAMES = ["a.txt", "b.txt", "c.txt", "d.txt"]


def content(name):
    return name.encode() * (300 + 100 * NAMES.index(name))


def serve(root, when):
    for i, name in enumerate(NAMES):
        put(root, name, content(name), when - i * 60)


def start(start_tarn, make_home, port, **network):
    home = make_home(overrides={"options": {"login-bell": "no", "parallel-transfers": "1"},
                                "network": network})
    cwd = home.parent / "cwd"
    cwd.mkdir()
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/" % port], cwd=cwd)
    if not harness.wait_until(lambda: tarn.lines()[-1].strip() == "127.0.0.1:/"):
        raise AssertionError(tarn.dump())
    return tarn


def check_files(tarn, when):
    for i, name in enumerate(NAMES):
        assert (tarn.cwd / name).read_bytes() == content(name), name
        assert int((tarn.cwd / name).stat().st_mtime) == when - i * 60, name


def test_a_server_that_loses_commands_sent_together_gets_them_one_at_a_time(
        start_tarn, make_home, ftp_server, messages):
    when = recent_minute() + 17  # seconds no LIST line shows
    serve(ftp_server.root, when)
    ftp_server.keep_first_command_only()
    tarn = start(start_tarn, make_home, ftp_server.port, **{"network-timeout": "2"})
    download_marked(tarn, messages, *NAMES)
    check_files(tarn, when)
    # One packet lost its tail; after that every command went alone.
    assert len(ftp_server.lost_commands) == 1, ftp_server.lost_commands
    assert ftp_server.lost_commands[0].startswith("RETR a.txt"), ftp_server.lost_commands
    assert sorted(ftp_server.args("RETR")) == NAMES
    lines = [line.strip() for line in cc_text(tarn, messages).splitlines()]
    at = lines.index("RETR d.txt")
    assert lines[at - 2] == "PASV" and lines[at - 1].startswith("227 "), lines


def test_vsftpd_answers_commands_sent_together_with_exact_times(start_tarn, make_home, vsftpd, messages):
    when = recent_minute() + 17  # seconds no LIST line shows
    serve(vsftpd.anon_root, when)
    tarn = start(start_tarn, make_home, vsftpd.port)
    download_marked(tarn, messages, *NAMES)
    # vsftpd lists without seconds: each file's time came from its MDTM,
    # sent in the same packet as the transfer.
    check_files(tarn, when)
    lines = [line.strip() for line in cc_text(tarn, messages).splitlines()]
    at = lines.index("MDTM d.txt")
    assert lines[at:at + 4] == ["MDTM d.txt", "PASV", "RETR d.txt", "213 %s" % utc(when - 3 * 60)], lines


def utc(seconds):
    return time.strftime("%Y%m%d%H%M%S", time.gmtime(seconds))


def test_a_batch_upload_asks_the_sizes_of_unlisted_files_together(start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    tarn = batch_start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "1"})
    # On the server only after its listing was read: SIZE tells of them.
    put(ftp_server.root, "same.txt", b"12345", when)
    put(ftp_server.root, "short.txt", b"abcde", when)
    local = {"new.txt": b"fresh", "same.txt": b"abcde", "short.txt": b"abcdefgh"}
    for name, data in local.items():
        put(tarn.cwd, name, data, when - 600)
    local_panel(tarn, messages)
    tarn.press("ctrl-r")  # read the local directory again
    upload_marked(tarn, messages, *sorted(local), end=messages["M_TALLY_SKIPPED1"] % 1)
    # Kept (the same size, the local file older), resumed, new.
    assert (ftp_server.root / "same.txt").read_bytes() == b"12345"
    assert (ftp_server.root / "short.txt").read_bytes() == b"abcdefgh"
    assert (ftp_server.root / "new.txt").read_bytes() == b"fresh"
    # Each unlisted file asked about once, all before the first transfer.
    # (The resumed file's size is checked afterwards by its own name.)
    sent = [line for line in ftp_server.lines() if line.split(" ")[0] in ("SIZE", "STOR", "APPE", "PASV")]
    sent = sent[sent.index("SIZE /new.txt"):]
    assert sent[:4] == ["SIZE /new.txt", "SIZE /same.txt", "SIZE /short.txt", "PASV"], sent
    assert sum(1 for line in sent if line.startswith("SIZE /")) == 3, sent


def test_a_walk_past_a_refused_directory_logs_in_again_once(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "pub/a/x.txt", b"x")
    put(ftp_server.root, "pub/a/locked/y.txt", b"y")
    put(ftp_server.root, "pub/a/open/z.txt", b"z")
    put(ftp_server.root, "pub/a/open2/w.txt", b"w")
    ftp_server.refuse("CWD", "550 Permission denied.", arg="/pub/a/locked")
    tarn = batch_start(start_tarn, make_home, ftp_server, "/pub", **{"parallel-transfers": "1"})
    # Entered together with its listing, the refused directory costs the
    # connection (the LIST behind it went to another directory); the walk
    # goes on, entering directories alone from then on.
    mark_tree(tarn, messages, "a")
    tarn.press("ctrl-d")
    tarn.wait_for_text(harness.printf_regex(messages["M_KEEP_TREE_INTACT"].split("\n")[0]))
    assert "Marked: 3 files in 3 directories" in tarn.text(), tarn.dump()
    tarn.press("enter")
    finish(tarn, messages)
    got = {str(p.relative_to(tarn.cwd)): p.read_bytes() for p in tarn.cwd.rglob("*") if p.is_file()}
    assert got == {"a/x.txt": b"x", "a/open/z.txt": b"z", "a/open2/w.txt": b"w"}
    assert sum(1 for line in ftp_server.lines() if line.startswith("PASS ")) == 2
