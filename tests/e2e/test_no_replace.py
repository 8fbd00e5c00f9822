"""Line ends in ASCII mode, and nothing replaced unasked: an upload or a
rename onto an existing remote name asks first, and a remote name that
holds a control character never becomes a local file."""
import os

from test_batch import (cc_text, finish, go_to, local_panel, log_line, mark, put, recent_minute, shows,
                        start, upload_as_is, upload_marked)

# Lines with a lone CR inside, long enough to take many reads.
LF_TEXT = b"".join(b"line %d\twith a lone \r inside\n" % i for i in range(20000))


def ascii_mode(tarn):
    tarn.press("ctrl-t")
    tarn.wait_for_text("Type: ASCII")


def download_as_is(tarn, messages, name):
    go_to(tarn, name)
    tarn.type("D")
    tarn.wait_for_text(messages["M_ENTER_RETRIEVE_AS"].strip())
    tarn.press("enter")


def question_line(messages, name, index):
    return messages[name].split("\n")[index].strip()


def test_ascii_download_turns_crlf_into_lf_and_binary_keeps_it(
        start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "lf.txt", LF_TEXT)  # the server sends it with CR LF
    put(ftp_server.root, "dos.txt", b"a\r\nb\r\n")
    tarn = start(start_tarn, make_home, ftp_server)
    ascii_mode(tarn)
    for name in ("lf.txt", "dos.txt"):
        download_as_is(tarn, messages, name)
        finish(tarn, messages)
    assert (tarn.cwd / "lf.txt").read_bytes() == LF_TEXT
    assert (tarn.cwd / "dos.txt").read_bytes() == b"a\nb\n"
    tarn.press("ctrl-t")
    tarn.wait_for_text("Type: binary")
    os.unlink(tarn.cwd / "dos.txt")
    download_as_is(tarn, messages, "dos.txt")
    finish(tarn, messages)
    assert (tarn.cwd / "dos.txt").read_bytes() == b"a\r\nb\r\n"
    assert ftp_server.args("TYPE")[-2:] == ["A", "I"]


def test_ascii_mode_outlives_a_reconnection(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "dos.txt", b"a\r\nb\r\n")
    tarn = start(start_tarn, make_home, ftp_server)
    ascii_mode(tarn)
    ftp_server.drop_on("PASV")  # gone without a word: the download logs in again
    download_as_is(tarn, messages, "dos.txt")
    finish(tarn, messages)
    assert ftp_server.connections() == 2
    assert (tarn.cwd / "dos.txt").read_bytes() == b"a\nb\n"
    assert ftp_server.args("TYPE") == ["I", "A", "A"]
    tarn.wait_for_text("Type: ASCII")


def test_ascii_upload_goes_with_crlf(start_tarn, make_home, ftp_server, messages):
    tarn = start(start_tarn, make_home, ftp_server, local={"up.txt": LF_TEXT})
    ascii_mode(tarn)
    local_panel(tarn, messages)
    upload_as_is(tarn, messages, "up.txt")
    assert ftp_server.wire_uploads() == [LF_TEXT.replace(b"\n", b"\r\n")]
    # pyftpdlib stores what it gets in ASCII mode with its own line ends.
    assert (ftp_server.root / "up.txt").read_bytes() == LF_TEXT


def test_ascii_mode_never_resumes(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "grow.txt", LF_TEXT)
    tarn = start(start_tarn, make_home, ftp_server, local={"grow.txt": LF_TEXT[:1000]})
    ascii_mode(tarn)
    download_as_is(tarn, messages, "grow.txt")
    tarn.wait_for_text(question_line(messages, "M_OVERWRITE_RENAME_ASCII", -1))
    assert "Resume" not in tarn.text()
    tarn.press("enter")  # overwrite
    finish(tarn, messages)
    assert (tarn.cwd / "grow.txt").read_bytes() == LF_TEXT
    assert ftp_server.args("REST") == []


def test_upload_onto_an_existing_name_asks(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "shown.txt", b"the server's\n")
    tarn = start(start_tarn, make_home, ftp_server,
                 local={"shown.txt": b"mine", "late.txt": b"mine too"})
    # Made after the listing was read: the server is asked.
    put(ftp_server.root, "late.txt", b"theirs")
    local_panel(tarn, messages)
    exists = question_line(messages, "M_UPLOAD_EXISTS", 2)
    # (Each upload reads the listing again: late.txt goes first.)
    ends = (("late.txt", ("esc",), "M_TALLY_STOPPED1"), ("shown.txt", ("right", "enter"), "M_TALLY_SKIPPED1"))
    for name, keys, end in ends:
        go_to(tarn, name)
        tarn.type("U")
        tarn.wait_for_text(messages["M_ENTER_UPLOAD_AS"].strip())
        tarn.press("enter")
        tarn.wait_for_text(exists)
        assert name in tarn.text()
        tarn.press(*keys)  # Esc, then skip
        finish(tarn, messages, messages[end] % 1)
    assert ftp_server.args("STOR") == []
    assert "SIZE /late.txt" in ftp_server.lines()
    assert (ftp_server.root / "shown.txt").read_bytes() == b"the server's\n"
    assert (ftp_server.root / "late.txt").read_bytes() == b"theirs"
    go_to(tarn, "shown.txt")
    tarn.type("U")
    tarn.wait_for_text(messages["M_ENTER_UPLOAD_AS"].strip())
    tarn.press("enter")
    tarn.wait_for_text(exists)
    tarn.press("enter")  # overwrite
    finish(tarn, messages)
    assert (ftp_server.root / "shown.txt").read_bytes() == b"mine"


def test_in_ascii_mode_a_refused_size_still_finds_the_file(start_tarn, make_home, ftp_server, messages):
    tarn = start(start_tarn, make_home, ftp_server, local={"late.txt": b"mine\n"})
    put(ftp_server.root, "late.txt", b"theirs")  # after the listing was read
    ascii_mode(tarn)
    local_panel(tarn, messages)
    go_to(tarn, "late.txt")
    tarn.type("U")
    tarn.wait_for_text(messages["M_ENTER_UPLOAD_AS"].strip())
    tarn.press("enter")
    tarn.wait_for_text(question_line(messages, "M_UPLOAD_EXISTS_UNSIZED", 2))
    tarn.press("right", "enter")  # skip
    finish(tarn, messages, messages["M_TALLY_SKIPPED1"] % 1)
    assert "MDTM /late.txt" in ftp_server.lines()  # pyftpdlib refuses SIZE in ASCII mode
    assert ftp_server.args("STOR") == []
    assert (ftp_server.root / "late.txt").read_bytes() == b"theirs"


def test_a_batch_upload_decides_by_size_and_time(start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    # name: (remote data, local data, local time against the remote one, remote afterwards)
    cases = {
        "same_older.txt": (b"12345", b"abcde", -600, b"12345"),   # kept
        "same_newer.txt": (b"12345", b"abcde", +600, b"abcde"),   # overwritten
        "larger.txt": (b"abcde", b"abcdefgh", 0, b"abcdefgh"),   # resumed after the server's 5 bytes
        "new.txt": (None, b"fresh", 0, b"fresh"),
    }
    for name, (remote, _, _, _) in cases.items():
        if remote is not None:
            put(ftp_server.root, name, remote, when)
    # About the one-connection order of commands and log lines.
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "1"})
    for name, (_, local, offset, _) in cases.items():
        put(tarn.cwd, name, local, when + offset)
    local_panel(tarn, messages)
    tarn.press("ctrl-r")  # read the local directory again
    upload_marked(tarn, messages, *sorted(cases), end=messages["M_TALLY_SKIPPED1"] % 1)
    for name, (_, _, _, after) in cases.items():
        assert (ftp_server.root / name).read_bytes() == after, name
    assert sorted(ftp_server.args("STOR")) == sorted(n for n, c in cases.items() if c[3] != c[0])
    tarn.press("tab")  # the remote panel, whence the log is shown
    shows(tarn, lambda: tarn.lines()[-1].strip() == "127.0.0.1:/")
    assert log_line(messages, "M_RESP_TRANSFER_SKIPPED", "same_older.txt") in cc_text(tarn, messages)


def rename(tarn, messages, old, new):
    go_to(tarn, old)
    tarn.type("R")
    tarn.wait_for_text(messages["M_ENTER_NEWNAME"].strip())
    tarn.type(new)
    tarn.press("enter")


def test_rename_onto_an_existing_name_asks(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "a.txt", b"aaa")
    put(ftp_server.root, "b.txt", b"bbb")
    tarn = start(start_tarn, make_home, ftp_server)
    ftp_server.clear_log()
    rename(tarn, messages, "a.txt", "b.txt")
    question = question_line(messages, "M_RENAME_EXISTS", 0) % "b.txt"
    for no in ("esc", "enter"):  # Enter alone answers No: nothing is lost by a key pressed once too often
        tarn.wait_for_text(question)
        tarn.press(no)
        tarn.wait_for_gone(question)
        assert ftp_server.args("RNFR") == [] and ftp_server.args("RNTO") == []
        assert (ftp_server.root / "a.txt").read_bytes() == b"aaa"
        assert (ftp_server.root / "b.txt").read_bytes() == b"bbb"
        rename(tarn, messages, "a.txt", "b.txt")
    tarn.wait_for_text(question)
    tarn.press("left", "enter")  # yes
    shows(tarn, lambda: "a.txt" not in tarn.text())
    assert ftp_server.args("RNTO") == ["b.txt"]
    assert (ftp_server.root / "b.txt").read_bytes() == b"aaa"


def test_a_name_with_a_control_character_is_never_a_local_file(
        start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "bad\x1b[2Jname.txt", b"x")
    put(ftp_server.root, "good.txt", b"y")
    # About the one-connection order of commands and log lines.
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "1"})
    mark(tarn, "bad [2Jname.txt", "good.txt")
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    finish(tarn, messages, messages["M_TALLY_FAILED1"] % 1)
    assert os.listdir(tarn.cwd) == ["good.txt"]
    assert ftp_server.args("RETR") == ["good.txt"]
    text = cc_text(tarn, messages)
    assert log_line(messages, "M_RESP_UNSAFE_NAME", "bad\\x1b[2Jname.txt") in text
    # Named again at the end of the batch, with the reason.
    assert "bad\\x1b[2Jname.txt: " + messages["M_NAME_FAULT_CONTROL"] in text
