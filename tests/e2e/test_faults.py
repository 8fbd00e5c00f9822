"""Faults at every step of a session, against the fault-injecting test
server: connections dropped at login, at PASV/PORT, after the 150, in the
middle of the data and before the final reply; 421 idle replies; 426 after
part of the data; data connections that never open; stalls; a full local
disk; a listing without end; refused REST and STOR.  Each case must end
within `network-timeout` plus a margin, never crash, never count a partial
file as done, keep what the resume rules keep, and leave the program
usable: the next command works, reconnecting where needed."""
import os
import re
import time

import pytest

import harness
from ftpserver import TIMEOUT_421, listing_line, unix_listing
from test_batch import cc_text, end_text, go_to, is_marked, local_panel, log_line, shows, upload_as_is, upload_marked

NETWORK_TIMEOUT = 3  # seconds, the setting in these tests
# A stall is seen after the timeout; a refused passive connection is tried a
# few times; the rest is start-up and a sanitizer build's slowness.
BOUND = NETWORK_TIMEOUT + 12


def address(server, path="/"):
    return "ftp://127.0.0.1:%d%s" % (server.port, path)


def at_path(tarn, path, timeout=None):
    want = "127.0.0.1:" + path
    if not harness.wait_until(lambda: tarn.lines()[-1].strip() == want, timeout):
        raise AssertionError("not at %s:\n%s" % (path, tarn.dump()))


def home_for(make_home, passive=True, **options):
    return make_home(overrides={
        "network": {"network-timeout": str(NETWORK_TIMEOUT)},
        "firewalling": {"use-PASV-mode": "yes" if passive else "no"},
        "options": dict({"login-retry": "0", "auto-fetch-descriptions": "no"}, **options),
    })


def session(start_tarn, make_home, server, passive=True, **kwargs):
    """Tarn logged in and showing /pub, which holds readme.txt."""
    (server.root / "pub").mkdir(exist_ok=True)
    (server.root / "pub" / "readme.txt").write_text("read me\n")
    home = home_for(make_home, passive)
    tarn = start_tarn(home, [address(server, "/pub")], **kwargs)
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    return tarn


def temp_files(tarn):
    return list((tarn.home.parent / "tmp").iterdir())


def reread_works(tarn, server, name="later.txt"):
    """The program is still usable: a reread shows a new file."""
    (server.root / "pub" / name).write_text("new\n")
    if "127.0.0.1:" not in tarn.lines()[-1]:
        tarn.press("space")  # from the control-connection view to the panel
    at_path(tarn, "/pub")
    tarn.press("ctrl-r")
    tarn.wait_for_text(name)
    at_path(tarn, "/pub")


PARTIAL = unix_listing(*[listing_line("partial%02d.txt" % i, 10) for i in range(30)])
WHOLE = unix_listing(listing_line("readme.txt", 8), listing_line("ghost.txt", 5))


def busy(tarn, messages):
    """A transfer popup is on the screen."""
    texts = [harness.printf_regex(messages[m]) for m in
             ("M_STARTING_TRANSFER", "M_RETRIEVING_FILELIST", "M_BYTES_RECEIVED")]
    return any(tarn.find(t) for t in texts)


def settle(tarn, messages, started, bound=BOUND):
    """Waits for the program to be idle again in the remote panel, within
    bound seconds of started; returns the time taken."""
    def idle():
        return not busy(tarn, messages)

    def idle_for_a_while():  # between two attempts no popup shows either
        return idle() and not harness.wait_until(lambda: not idle(), timeout=1)
    harness.wait_until(idle_for_a_while, timeout=bound + 2)
    taken = time.monotonic() - started - 1
    assert idle() and taken < bound, "busy after %.1fs:\n%s" % (taken, tarn.dump())
    assert tarn.alive()
    return taken


# (id, passive, fault set on the server, LIST commands the reread sends,
# connections it makes, whether its listing reaches the panel, whether a box
# says the server ended the connection). A reread sends LIST in the same
# packet as PASV, so the server sees that LIST also when the PASV fails.
# Connections Tarn ends itself (a stall, no data connection) are told only
# in the control-connection log.
LISTING_FAULTS = [
    ("drop-after-150", True, lambda s: s.data_fault("LIST", b"", "drop"), 1, 0, False, True),
    ("drop-mid-data", False, lambda s: s.data_fault("LIST", PARTIAL, "drop"), 1, 0, False, True),
    ("drop-before-final-reply", True, lambda s: s.data_fault("LIST", WHOLE, "drop"), 1, 0, False, True),
    ("426-after-part", False, lambda s: s.data_fault("LIST", PARTIAL, "426"), 1, 0, False, False),
    ("stall-mid-data", True, lambda s: s.data_fault("LIST", PARTIAL, "stall"), 2, 1, True, False),
    ("stall-mid-data-active", False, lambda s: s.data_fault("LIST", PARTIAL, "stall"), 2, 1, True, False),
    ("drop-at-pasv", True, lambda s: s.drop_on("PASV"), 2, 1, True, False),
    ("drop-at-port", False, lambda s: s.drop_on("PORT"), 1, 1, True, False),
    ("421-at-pasv", True, lambda s: s.fail_once("PASV", TIMEOUT_421), 2, 1, True, False),
    # Not repeated on the new connection, which has no data connection:
    # the attempt starts afresh there, with its own PORT.
    ("421-at-list", False, lambda s: s.fail_once("LIST", TIMEOUT_421), 2, 1, True, False),
    ("no-final-reply", True, lambda s: s.data_fault("LIST", WHOLE, "quiet"), 1, 0, False, False),
    # The LIST sent with the PASV is owed a reply: read if it comes within
    # two seconds, else the connection is dropped for a new one.
    ("no-data-connection-passive", True, lambda s: s.no_data_connection(times=None), 1, (0, 1), False, False),
    ("no-data-connection-active", False, lambda s: s.no_data_connection(times=None), 1, 0, False, False),
]


@pytest.mark.list_only
@pytest.mark.parametrize("passive,fault,lists,reconnects,shown,lost",
                         [f[1:] for f in LISTING_FAULTS], ids=[f[0] for f in LISTING_FAULTS])
def test_listing_faults(start_tarn, make_home, ftp_server, messages,
                        passive, fault, lists, reconnects, shown, lost):
    tarn = session(start_tarn, make_home, ftp_server, passive)
    (ftp_server.root / "pub" / "fresh.txt").write_text("fresh\n")
    before, connections = len(ftp_server.args("LIST")), ftp_server.connections()
    fault(ftp_server)
    started = time.monotonic()
    tarn.press("ctrl-r")
    harness.wait_until(lambda: len(ftp_server.args("LIST")) >= before + lists, timeout=BOUND)
    settle(tarn, messages, started)
    box = messages["M_LISTING_CONNECTION_LOST"] % "/pub"
    assert (box in tarn.text()) == lost, tarn.dump()
    if lost:
        tarn.press("enter")
        assert harness.wait_until(lambda: box not in tarn.text()), tarn.dump()
    if "127.0.0.1:" not in tarn.lines()[-1]:
        tarn.press("space")
    assert len(ftp_server.args("LIST")) == before + lists
    made = ftp_server.connections() - connections
    assert made in (reconnects if isinstance(reconnects, tuple) else (reconnects,))
    at_path(tarn, "/pub")
    # Never a half listing: either the whole new one or the old one.
    assert harness.wait_until(lambda: ("fresh.txt" in tarn.text()) == shown), tarn.dump()
    assert "partial" not in tarn.text() and "ghost.txt" not in tarn.text()
    assert temp_files(tarn) == []

    ftp_server.reset_options()
    reread_works(tarn, ftp_server)


@pytest.mark.list_only
def test_a_listing_without_end_stops_at_esc(start_tarn, make_home, ftp_server, messages):
    tarn = session(start_tarn, make_home, ftp_server)
    ftp_server.data_fault("LIST", b"", "endless")
    tarn.press("ctrl-r")
    tarn.wait_for_text(harness.printf_regex(messages["M_BYTES_RECEIVED"]))
    tarn.wait_for_text(re.compile(r"\d{6,} bytes received"))  # still coming
    started = time.monotonic()
    tarn.press("esc")
    settle(tarn, messages, started, bound=5)
    at_path(tarn, "/pub")
    assert "endless" not in tarn.text()
    assert temp_files(tarn) == []
    reread_works(tarn, ftp_server)


@pytest.mark.list_only
def test_a_full_disk_does_not_stop_a_listing(start_tarn, make_home, ftp_server, messages):
    # A listing is received into memory: a disk that takes no more leaves it whole.
    limit = 64 * 1024
    tarn = session(start_tarn, make_home, ftp_server, file_size_limit=limit)
    big = unix_listing(*[listing_line("big%05d.txt" % i, i) for i in range(3000)])
    assert len(big) > limit
    ftp_server.raw_listing(big, "/pub")
    started = time.monotonic()
    tarn.press("ctrl-r")
    ftp_server.wait_for_command("LIST", 2)
    settle(tarn, messages, started)
    at_path(tarn, "/pub")
    tarn.wait_for_text("big00000.txt")
    assert temp_files(tarn) == []
    ftp_server.reset_options()
    reread_works(tarn, ftp_server)


@pytest.mark.parametrize("count", [0, 1], ids=["at-user", "at-pass"])
def test_a_connection_dropped_at_login_leaves_a_usable_program(start_tarn, make_home, ftp_server,
                                                               messages, count):
    (ftp_server.root / "pub").mkdir()
    (ftp_server.root / "pub" / "readme.txt").write_text("read me\n")
    ftp_server.drop_after(count)
    started = time.monotonic()
    tarn = start_tarn(home_for(make_home), [address(ftp_server, "/pub")])
    tarn.wait_for_text(messages["M_RESP_CLOSING"].replace("[-]", "").strip())
    settle(tarn, messages, started)
    assert ftp_server.connections() == 1
    tarn.press("ctrl-l")  # log in again by hand
    tarn.wait_for_text(messages["M_ENTER_HOSTNAME"].strip())
    tarn.type("127.0.0.1:%d/pub" % ftp_server.port)
    tarn.press("enter")
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")


# ---------------------------------------------------------------------------
# Downloads (the -f fetch, which stays in the remote panel)

def sample(size):
    return bytes((i * 7 + 3) % 251 for i in range(size))


DATA = sample(300000)
HALF = DATA[:100000]

# (id, passive, fault, done: whether the download still ends whole and logged)
RETR_FAULTS = [
    ("drop-after-150", True, lambda s: s.data_fault("RETR", b"", "drop"), False),
    ("drop-mid-data", False, lambda s: s.data_fault("RETR", HALF, "drop"), False),
    ("drop-before-final-reply", True, lambda s: s.data_fault("RETR", DATA, "drop"), False),
    ("426-after-part", False, lambda s: s.data_fault("RETR", HALF, "426"), False),
    ("no-final-reply", True, lambda s: s.data_fault("RETR", DATA, "quiet"), False),
    ("no-data-connection", True, lambda s: s.no_data_connection(times=None, after=1), False),
    ("stall-mid-data", True, lambda s: s.data_fault("RETR", HALF, "stall"), True),
    ("421-at-retr", False, lambda s: s.fail_once("RETR", TIMEOUT_421), True),
    ("drop-at-port", False, lambda s: s.drop_on("PORT", after=1), True),
]


def fetch(start_tarn, home, server, messages, done):
    """-f of /pub/data.bin; waits for its end. Returns the program and the
    local file."""
    started = time.monotonic()
    tarn = start_tarn(home, ["-f", address(server, "/pub/data.bin")], env={"TZ": "UTC0"})
    if not done:
        tarn.wait_for_text(harness.printf_regex(messages["M_TRANSFER_FAILED"].split("\n")[0]),
                           timeout=BOUND)
        tarn.press("enter")
    at_path(tarn, "/pub", timeout=BOUND)
    assert time.monotonic() - started < BOUND + 5 and tarn.alive()
    return tarn, tarn.cwd / "data.bin"


def transfer_log(home):
    path = home / ".tarn" / "tarn.fls"
    return path.read_text().splitlines() if path.exists() else []


@pytest.mark.parametrize("passive,fault,done", [f[1:] for f in RETR_FAULTS],
                         ids=[f[0] for f in RETR_FAULTS])
def test_download_faults(start_tarn, make_home, ftp_server, messages, passive, fault, done):
    (ftp_server.root / "pub").mkdir()
    (ftp_server.root / "pub" / "data.bin").write_bytes(DATA)
    home = home_for(make_home, passive)
    fault(ftp_server)
    tarn, local = fetch(start_tarn, home, ftp_server, messages, done)
    if done:
        assert harness.wait_until(lambda: len(transfer_log(home)) == 1)
        assert local.read_bytes() == DATA
        return
    # Whatever arrived is kept for a later resume, and nothing claims success.
    held = local.read_bytes() if local.exists() else b""
    assert DATA.startswith(held)
    assert transfer_log(home) == []
    ftp_server.reset_options()
    (ftp_server.root / "pub" / "later.txt").write_text("new\n")
    tarn.press("ctrl-r")  # still usable
    tarn.wait_for_text("later.txt")


@pytest.mark.parametrize("fault", ["drop", "426"])
def test_a_broken_download_resumes_next_time(start_tarn, make_home, ftp_server, messages, fault):
    (ftp_server.root / "pub").mkdir()
    (ftp_server.root / "pub" / "data.bin").write_bytes(DATA)
    home = home_for(make_home)
    ftp_server.data_fault("RETR", HALF, fault)
    tarn, local = fetch(start_tarn, home, ftp_server, messages, False)
    assert local.read_bytes() == HALF
    tarn.close()
    tarn = start_tarn(home, ["-f", address(ftp_server, "/pub/data.bin")], env={"TZ": "UTC0"})
    tarn.wait_for_text(messages["M_REGET_RENAME_CANCEL"].split("\n")[0].split("%")[0].strip())
    tarn.press("enter")  # Resume
    assert harness.wait_until(lambda: len(transfer_log(home)) == 1)
    assert local.read_bytes() == DATA
    # After its last 64 KiB were read back and found the same.
    assert ftp_server.args("REST") == [str(len(HALF) - 65536), str(len(HALF))]


def test_refused_rest_writes_the_file_from_its_start(start_tarn, make_home, ftp_server, messages):
    (ftp_server.root / "pub").mkdir()
    (ftp_server.root / "pub" / "data.bin").write_bytes(DATA)
    home = home_for(make_home)
    local = home.parent / "cwd" / "data.bin"
    local.parent.mkdir(exist_ok=True)
    # The right bytes (checked by reading them back whole, without REST),
    # but the server then cannot go on after them: the file goes whole.
    local.write_bytes(DATA[:5000])
    ftp_server.refuse("REST", "502 Command not implemented.")
    tarn = start_tarn(home, ["-f", address(ftp_server, "/pub/data.bin")], env={"TZ": "UTC0"})
    tarn.wait_for_text(messages["M_REGET_RENAME_CANCEL"].split("\n")[0].split("%")[0].strip())
    tarn.press("enter")  # Resume, which the server cannot do
    assert harness.wait_until(lambda: local.read_bytes() == DATA)
    assert ftp_server.args("REST") == ["5000"]
    tarn.press("space")
    tarn.wait_for_text(messages["M_RESP_REGET_ISNT_SUPPORTED"].replace("[-]", "").strip())


def test_a_full_disk_fails_the_download_and_keeps_what_fits(start_tarn, make_home, ftp_server, messages):
    limit = 64 * 1024
    (ftp_server.root / "pub").mkdir()
    (ftp_server.root / "pub" / "data.bin").write_bytes(DATA)
    home = home_for(make_home)
    started = time.monotonic()
    tarn = start_tarn(home, ["-f", address(ftp_server, "/pub/data.bin")], env={"TZ": "UTC0"},
                      file_size_limit=limit)
    tarn.wait_for_text(harness.printf_regex(messages["M_TRANSFER_FAILED"].split("\n")[0]),
                       timeout=BOUND)
    assert time.monotonic() - started < BOUND and tarn.alive()
    tarn.press("enter")
    local = tarn.cwd / "data.bin"
    assert local.read_bytes() == DATA[:limit]
    assert transfer_log(home) == []
    (ftp_server.root / "pub" / "later.txt").write_text("new\n")
    at_path(tarn, "/pub")
    tarn.press("ctrl-r")
    tarn.wait_for_text("later.txt")


# ---------------------------------------------------------------------------
# Uploads (from the local panel)

LOCAL = {"u1.txt": sample(150000), "u2.txt": sample(7000)[::-1]}
LOCAL_TIME = 1_000_000_000  # 2001: a refused upload must not touch it either

# (id, passive, the server's answer to STOR u1.txt, whether u1 and u2 go marked)
STOR_FAULTS = [
    ("marked-550-passive", True, "550 Permission denied.", True),
    ("marked-553-active", False, "553 Could not create file.", True),
    ("single-553-passive", True, "553 Could not create file.", False),
]


def upload_session(start_tarn, make_home, server, passive, **options):
    """Tarn at /pub, the LOCAL files in its start directory."""
    (server.root / "pub").mkdir()
    home = home_for(make_home, passive, **options)
    cwd = home.parent / "cwd"
    cwd.mkdir()
    for name, data in LOCAL.items():
        (cwd / name).write_bytes(data)
        os.utime(cwd / name, (LOCAL_TIME, LOCAL_TIME))
    tarn = start_tarn(home, [address(server, "/pub")], cwd=cwd)
    at_path(tarn, "/pub")
    return tarn, home


def upload(tarn, messages, marked, names=("u1.txt", "u2.txt"), end=None):
    """Marked: names marked after the question; else u1 under its own name."""
    if marked:
        upload_marked(tarn, messages, *names, end=end)
    else:
        upload_as_is(tarn, messages, "u1.txt", end=end)


@pytest.mark.parametrize("passive,reply,marked", [f[1:] for f in STOR_FAULTS],
                         ids=[f[0] for f in STOR_FAULTS])
def test_a_refused_stor(start_tarn, make_home, ftp_server, messages, passive, reply, marked):
    # About the one-connection log: the refusal is among its last lines.
    tarn, home = upload_session(start_tarn, make_home, ftp_server, passive, **{"parallel-transfers": "1"})
    ftp_server.refuse("STOR", reply, arg="u1.txt")
    local_panel(tarn, messages)
    started = time.monotonic()
    # The end line says u1 failed.
    upload(tarn, messages, marked, end=end_text(messages, done=1 if marked else 0, failed=1))
    settle(tarn, messages, started)  # the reread after it too: it would eat the keys below
    pub = ftp_server.root / "pub"
    assert not (pub / "u1.txt").exists()
    for name, data in LOCAL.items():  # the local files as they were
        assert (tarn.cwd / name).read_bytes() == data
        assert (tarn.cwd / name).stat().st_mtime == LOCAL_TIME
    # No "done" for u1; the other marked file goes on.
    assert [line.endswith("/u2.txt") for line in transfer_log(home)] == ([True] if marked else [])
    if marked:
        assert (pub / "u2.txt").read_bytes() == LOCAL["u2.txt"]
        shows(tarn, lambda: is_marked(tarn, "u1.txt") and not is_marked(tarn, "u2.txt"))
    # The user is told why.
    text = cc_text(tarn, messages)
    assert reply in text and log_line(messages, "M_RESP_TRANSFER_ERROR", "u1.txt") in text
    # Still usable: the same upload goes through once the server allows it.
    ftp_server.reset_options()
    local_panel(tarn, messages)
    upload(tarn, messages, marked, names=())
    assert (pub / "u1.txt").read_bytes() == LOCAL["u1.txt"]
    assert transfer_log(home)[-1].endswith("/u1.txt")
    assert ftp_server.args("STOR").count("u1.txt") == 2


@pytest.mark.list_only
@pytest.mark.parametrize("fault", ["drop-after-150", "drop-mid-data", "drop-at-every-list"])
def test_a_connection_lost_while_listing_a_directory_entered_is_said_and_the_panel_stays(
        start_tarn, make_home, ftp_server, messages, fault):
    lost_while_listing(start_tarn, make_home, ftp_server, messages, "LIST", fault)


@pytest.mark.parametrize("fault", ["drop-after-150", "drop-mid-data"])
def test_a_connection_lost_during_mlsd_is_said_and_the_panel_stays(
        start_tarn, make_home, ftp_server, messages, fault):
    lost_while_listing(start_tarn, make_home, ftp_server, messages, "MLSD", fault)


def lost_while_listing(start_tarn, make_home, ftp_server, messages, command, fault):
    (ftp_server.root / "pub" / "sub").mkdir(parents=True)
    (ftp_server.root / "pub" / "sub" / "inner.txt").write_text("in\n")
    tarn = session(start_tarn, make_home, ftp_server)
    if fault == "drop-at-every-list":  # the connections made again at once fare no better
        ftp_server.drop_on(command, times=100)
    else:
        ftp_server.data_fault(command, b"" if fault == "drop-after-150" else PARTIAL, "drop")
    go_to(tarn, "sub")
    tarn.press("enter")
    tarn.wait_for_text(messages["M_LISTING_CONNECTION_LOST"] % "/pub/sub")
    tarn.press("enter")
    at_path(tarn, "/pub")
    assert "readme.txt" in tarn.text() and "partial" not in tarn.text()
    # The next command logs in again and enters the directory.
    ftp_server.reset_options()
    before = ftp_server.connections()
    tarn.press("enter")
    at_path(tarn, "/pub/sub")
    tarn.wait_for_text("inner.txt")
    assert ftp_server.connections() == before + 1
    assert any(line.startswith(command) for line in ftp_server.lines())
