"""Uploads onto a smaller file on the server go on after its bytes (REST
and STOR, or APPE), and count as done only when the server then holds the
whole file; a whole upload gives the server's copy the local file's time
(MFMT)."""
import os
import re
import time

import pytest

import harness
from ftpserver import listing_line, unix_listing
from test_batch import (cc_text, end_text, finish, go_to, is_marked, local_panel, log_line, put, recent_minute,
                        shows, upload_marked)

DATA = bytes(range(256)) * 800  # 204800 bytes, several blocks
HALF = 70000
# Before the resume the server's last 64 KiB before HALF are read back.
CHECK_REST = str(HALF - 65536)
# 2020-07-01 12:34:56 UTC: 14:34:56 in Berlin, in summer time.
STAMP = 1593606896
FEAT_WITHOUT_REST = "211-Features:\r\n MDTM\r\n TVFS\r\n211 End"


def start(start_tarn, make_home, server, local, env=None, **options):
    """Tarn logged in to server at "/" with the local panel shown; local:
    {name: (data, mtime)} of files in its start directory."""
    home = make_home(overrides={"options": dict({"login-bell": "no"}, **options)})
    cwd = home.parent / "cwd"
    for name, (data, mtime) in local.items():
        put(cwd, name, data, mtime)
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/" % server.port], cwd=cwd, env=env)
    if not harness.wait_until(lambda: tarn.lines()[-1].strip() == "127.0.0.1:/"):
        raise AssertionError("not logged in:\n%s" % tarn.dump())
    return tarn


def question_line(messages, name, index):
    return messages[name].split("\n")[index].strip()


def log_of(tarn, messages):
    """The control-connection log, seen from the remote panel."""
    tarn.press("tab")
    shows(tarn, lambda: tarn.lines()[-1].strip() == "127.0.0.1:/", "no remote panel")
    return cc_text(tarn, messages)


def upload_one(tarn, messages, name):
    """U on the file under the cursor, its own name taken."""
    go_to(tarn, name)
    tarn.type("U")
    tarn.wait_for_text(messages["M_ENTER_UPLOAD_AS"].strip())
    tarn.press("enter")


@pytest.mark.parametrize("server_kind", ["rest", "appe", "rest refused"])
def test_an_upload_onto_a_smaller_file_resumes(start_tarn, make_home, ftp_server, messages, server_kind):
    if server_kind == "appe":
        ftp_server.refuse("FEAT", FEAT_WITHOUT_REST)  # no REST STREAM, and no SIZE either
    if server_kind == "rest refused":
        ftp_server.refuse("REST", "502 Command not implemented.")
    when = recent_minute()
    put(ftp_server.root, "half.bin", DATA[:HALF], when)
    tarn = start(start_tarn, make_home, ftp_server, {"half.bin": (DATA, when)})
    local_panel(tarn, messages)
    upload_one(tarn, messages, "half.bin")
    tarn.wait_for_text(question_line(messages, "M_UPLOAD_RESUME", -1))
    assert "Resume" in tarn.text() and "Rename" in tarn.text()
    tarn.press("enter")  # resume
    finish(tarn, messages)
    assert (ftp_server.root / "half.bin").read_bytes() == DATA
    sent = ftp_server.wire_uploads()
    if server_kind == "appe":
        assert ftp_server.args("APPE") == ["half.bin"] and ftp_server.args("STOR") == []
        assert ftp_server.args("REST") == [CHECK_REST]
        assert sent == [DATA[HALF:]]
        # Without SIZE the server's listing tells what it holds.
        after = [c.name for c in ftp_server.log()]
        after = after[after.index("APPE"):]
        assert "LIST" in after and "SIZE" not in after
    elif server_kind == "rest":
        assert ftp_server.args("REST") == [CHECK_REST, str(HALF)]
    if server_kind != "appe":
        assert ftp_server.args("STOR") == ["half.bin"] and ftp_server.args("APPE") == []
        assert sent == [DATA if server_kind == "rest refused" else DATA[HALF:]]
    if server_kind == "rest":
        assert "SIZE half.bin" in ftp_server.lines()
    if server_kind == "rest refused":
        # The part on the server cannot be read back: not resumed blindly.
        assert ftp_server.args("REST") == [CHECK_REST]
        log = log_of(tarn, messages)
        assert log_line(messages, "M_RESP_REGET_ISNT_SUPPORTED") in log
        assert messages["M_REASON_UNCHECKED"][:50] in log


@pytest.mark.parametrize("case", ["ascii mode", "feat refused"])
def test_no_resume_offered_where_it_cannot_work(start_tarn, make_home, ftp_server, messages, case):
    if case == "feat refused":
        ftp_server.refuse("FEAT", "500 Unknown command.")
    put(ftp_server.root, "half.txt", b"line\n" * 100)
    tarn = start(start_tarn, make_home, ftp_server, {"half.txt": (b"line\n" * 300, STAMP)})
    if case == "ascii mode":
        tarn.press("ctrl-t")
        tarn.wait_for_text("Type: ASCII")
    local_panel(tarn, messages)
    upload_one(tarn, messages, "half.txt")
    tarn.wait_for_text(question_line(messages, "M_UPLOAD_EXISTS", 2))
    assert "Resume" not in tarn.text() and "Rename" not in tarn.text()
    tarn.press("enter")  # overwrite, as ever
    finish(tarn, messages)
    assert (ftp_server.root / "half.txt").read_bytes() == b"line\n" * 300
    assert ftp_server.args("STOR") == ["half.txt"]
    assert ftp_server.args("REST") == [] and ftp_server.args("APPE") == []
    if case == "feat refused":
        assert ftp_server.args("MFMT") == []


def test_a_resumed_upload_the_server_does_not_hold_whole_has_failed(
        start_tarn, make_home, ftp_server, messages):
    ftp_server.refuse("SIZE", "213 1000")  # whatever the file holds
    when = recent_minute()
    put(ftp_server.root, "half.bin", DATA[:HALF], when)
    tarn = start(start_tarn, make_home, ftp_server, {"half.bin": (DATA, when)})
    local_panel(tarn, messages)
    upload_marked(tarn, messages, "half.bin", end=end_text(messages, failed=1))
    assert ftp_server.args("REST") == [CHECK_REST, str(HALF)]
    assert "SIZE half.bin" in ftp_server.lines()
    shows(tarn, lambda: is_marked(tarn, "half.bin"), "the failed file lost its mark")
    # The listing read straight afterwards tells otherwise: neither is believed.
    said = messages["M_RESP_UPLOAD_SIZE_DISAGREE"][3:].replace("%llu", "%d") % ("/half.bin", 1000, len(DATA))
    assert said[:70] in log_of(tarn, messages)  # the view's width


def test_without_size_the_listing_after_appe_decides(start_tarn, make_home, ftp_server, messages):
    ftp_server.refuse("FEAT", FEAT_WITHOUT_REST)
    when = recent_minute()
    put(ftp_server.root, "half.bin", DATA[:HALF], when)
    tarn = start(start_tarn, make_home, ftp_server, {"half.bin": (DATA, when)})
    # From now on the listing tells of fewer bytes than the server got.
    ftp_server.raw_listing(unix_listing(listing_line("half.bin", len(DATA) - 1)))
    local_panel(tarn, messages)
    upload_marked(tarn, messages, "half.bin", end=end_text(messages, failed=1))
    assert ftp_server.args("APPE") == ["half.bin"]
    assert (ftp_server.root / "half.bin").read_bytes() == DATA
    shows(tarn, lambda: is_marked(tarn, "half.bin"), "the failed file lost its mark")
    said = messages["M_RESP_UPLOAD_SIZE_MISMATCH"][3:].replace("%llu", "%d") % ("/half.bin", len(DATA) - 1, len(DATA))
    assert said[:70] in log_of(tarn, messages)


def test_a_batch_resumes_a_smaller_remote_file_and_keeps_an_equal_one(
        start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    put(ftp_server.root, "grow.bin", DATA[:HALF], when)
    put(ftp_server.root, "same.bin", b"theirs", when)
    put(ftp_server.root, "older.bin", b"old", when - 600)
    local = {"grow.bin": (DATA, when), "same.bin": (b"mine!!", when), "older.bin": (b"newer data", when)}
    tarn = start(start_tarn, make_home, ftp_server, local)
    local_panel(tarn, messages)
    upload_marked(tarn, messages, *sorted(local), end=end_text(messages, done=2, skipped=1))
    assert (ftp_server.root / "grow.bin").read_bytes() == DATA
    assert (ftp_server.root / "same.bin").read_bytes() == b"theirs"
    # Smaller but older than the local file: sent again whole, as before.
    assert (ftp_server.root / "older.bin").read_bytes() == b"newer data"
    assert ftp_server.args("REST") == [CHECK_REST, str(HALF)]
    assert sorted(ftp_server.args("STOR")) == ["grow.bin", "older.bin"]


def test_rename_sends_the_file_to_a_typed_name(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "half.bin", DATA[:HALF])
    tarn = start(start_tarn, make_home, ftp_server, {"half.bin": (DATA, None)})
    local_panel(tarn, messages)
    upload_one(tarn, messages, "half.bin")
    tarn.wait_for_text(question_line(messages, "M_UPLOAD_RESUME", -1))
    tarn.press("right", "right", "enter")  # rename
    tarn.wait_for_text(messages["M_ENTER_UPLOAD_AS"].strip())
    tarn.press("right")  # keep the name, typing goes after it
    tarn.type("2")
    tarn.press("enter")
    finish(tarn, messages)
    assert (ftp_server.root / "half.bin2").read_bytes() == DATA
    assert (ftp_server.root / "half.bin").read_bytes() == DATA[:HALF]
    assert ftp_server.args("REST") == []


@pytest.mark.parametrize("setting", [None, "no"])
def test_a_whole_upload_carries_the_local_time_in_utc(start_tarn, make_home, ftp_server, messages, setting):
    options = {} if setting is None else {"preserve-upload-times": setting}
    tarn = start(start_tarn, make_home, ftp_server, {"up.bin": (DATA, STAMP)}, env={"TZ": "Europe/Berlin"},
                 **options)
    local_panel(tarn, messages)
    upload_one(tarn, messages, "up.bin")
    finish(tarn, messages)
    assert (ftp_server.root / "up.bin").read_bytes() == DATA
    if setting is None:  # yes as shipped
        assert ftp_server.args("MFMT") == ["20200701123456 up.bin"]
        assert int(os.stat(ftp_server.root / "up.bin").st_mtime) == STAMP
    else:
        assert ftp_server.args("MFMT") == []
        assert int(os.stat(ftp_server.root / "up.bin").st_mtime) != STAMP


def test_a_refused_mfmt_leaves_the_upload_done(start_tarn, make_home, ftp_server, messages):
    ftp_server.refuse("MFMT")
    tarn = start(start_tarn, make_home, ftp_server, {"up.bin": (DATA, STAMP)})
    local_panel(tarn, messages)
    upload_marked(tarn, messages, "up.bin")
    assert ftp_server.args("MFMT") == ["20200701123456 up.bin"]
    assert (ftp_server.root / "up.bin").read_bytes() == DATA
    shows(tarn, lambda: not is_marked(tarn, "up.bin"))


def test_the_rate_counts_from_the_transfer_not_from_the_question(start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    put(ftp_server.root, "half.bin", DATA[:HALF], when)
    tarn = start(start_tarn, make_home, ftp_server, {"half.bin": (DATA, when)})
    local_panel(tarn, messages)
    upload_one(tarn, messages, "half.bin")
    tarn.wait_for_text(question_line(messages, "M_UPLOAD_RESUME", -1))
    time.sleep(3)  # the user thinks before answering
    tarn.press("enter")  # resume
    tarn.wait_for_text(messages["M_TRANSFER_COMPLETED"].strip())
    rate = re.search(r"([\d,]+) %s" % re.escape(messages["M_TRANSFER_IMAGE13"].strip()), tarn.text())
    assert rate, tarn.dump()
    # The bytes went in well under a second; counted from the question they
    # would make less than a third of this.
    assert int(rate.group(1).replace(",", "")) > len(DATA) - HALF, tarn.dump()
    finish(tarn, messages)
