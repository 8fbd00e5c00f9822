"""Batch transfers: marked files and whole cached trees downloaded, a file
fetched by its typed path, and marked local files uploaded, against the test
server and a real local directory."""
import os
import time

import pytest

import harness
from ftpserver import listing_line, unix_listing

FIRST_ROW = 2
POINTERS = {0x30, 0x31, 0x3A, 0x3E}  # default cursor colours
MARKED = {0x0E, 0x0A, 0x3E, 0x3A}    # default colours of marked rows


# -- the server's files ----------------------------------------------------

def put(root, path, data, mtime=None):
    """A file under the server's root; mtime in seconds since the epoch."""
    target = root / path.lstrip("/")
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(data)
    if mtime is not None:
        os.utime(target, (mtime, mtime))
    return target


def recent_minute(days_ago=1):
    """A whole minute in the past half year: the listing shows its time."""
    return (int(time.time()) - days_ago * 86400) // 60 * 60


# -- driving the panels ----------------------------------------------------

def start(start_tarn, make_home, server, path="/", local=None, **options):
    """Tarn logged in to server at path; local: {name: data} of files in
    its start directory (the local panel's), made before it starts."""
    home = make_home(overrides={"options": dict({"login-bell": "no"}, **options)})
    cwd = home.parent / "cwd"
    for name, data in (local or {}).items():
        put(cwd, name, data)
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d%s" % (server.port, path)], cwd=cwd)
    want = "127.0.0.1:" + path
    if not harness.wait_until(lambda: tarn.lines()[-1].strip() == want):
        raise AssertionError("not at %s:\n%s" % (path, tarn.dump()))
    return tarn


def rows(tarn):
    """(name, attribute) of the file rows shown, top to bottom."""
    out = []
    for row in range(FIRST_ROW, tarn.rows - 2):
        line = tarn.lines()[row]
        if "| " in line:
            out.append((line.rsplit("| ", 1)[1].strip(), tarn.attr(row, 0)))
    return out


def cursor_name(tarn):
    return next((name for name, attr in rows(tarn) if attr in POINTERS), None)


def is_marked(tarn, name):
    return any(n == name and attr in MARKED for n, attr in rows(tarn))


def shows(tarn, predicate, what=""):
    if not harness.wait_until(predicate):
        raise AssertionError("%s\n%s" % (what, tarn.dump()))


def go_to(tarn, name):
    shows(tarn, lambda: name in [n for n, _ in rows(tarn)], "no row %s" % name)
    tarn.press("home")
    shows(tarn, lambda: cursor_name(tarn) == rows(tarn)[0][0])
    for _ in range([n for n, _ in rows(tarn)].index(name)):
        tarn.press("down")
    shows(tarn, lambda: cursor_name(tarn) == name, "cursor not on %s" % name)


def mark(tarn, *names):
    """select on each plain file name."""
    for name in names:
        go_to(tarn, name)
        tarn.type("M")
        shows(tarn, lambda: is_marked(tarn, name), "%s not marked" % name)


def mark_tree(tarn, messages, name):
    """select on a directory whose tree is not read yet: walk it."""
    go_to(tarn, name)
    tarn.type("M")
    tarn.wait_for_text(messages["M_WALK_TREE"].split("\n")[0])
    tarn.press("enter")
    tarn.wait_for_text(harness.printf_regex(messages["M_MARKED_STATISTICS"].split("\n")[0]))
    tarn.press("enter")
    shows(tarn, lambda: is_marked(tarn, name), "%s not marked" % name)


TALLY = (("done", "DONE"), ("failed", "FAILED"), ("skipped", "SKIPPED"), ("stopped", "STOPPED"),
         ("untried", "UNTRIED"), ("dirs", "DIR_FAILED"))


def end_text(messages, **counts):
    """The end line of a batch that was not whole, up to its key prompt:
    each kind with a count (done always), one file or several."""
    parts = []
    for key, name in TALLY:
        n = counts.get(key, 0)
        if key == "done" or n:
            parts.append(messages["M_TALLY_%s%s" % (name, "1" if n == 1 else "")] % n)
    head = "M_TRANSFER_STOPPED" if counts.get("stopped") else "M_TRANSFER_INCOMPLETE"
    return (messages[head] % ", ".join(parts)).split(". Press")[0].strip()


def finish(tarn, messages, end=None):
    """Waits for the end of a batch (transfer-pause) and goes on; end: the
    end line expected when not every file was done."""
    text = end or messages["M_TRANSFER_COMPLETED"].strip()
    tarn.wait_for_text(text)
    tarn.press("enter")
    tarn.wait_for_gone(text)


def settle(tarn):
    """Every key pressed so far has been handled: the transfer type toggles
    twice and the status line shows each."""
    for shown in ("Type: ASCII", "Type: binary"):
        tarn.press("ctrl-t")
        tarn.wait_for_text(shown)


def replace_text(tarn, old_length, text):
    """In an entry field pre-filled with old_length characters."""
    for _ in range(old_length):
        tarn.press("backspace")
    tarn.type(text)
    tarn.press("enter")


def steady_text(tarn):
    """The screen's text once the redraw under way has ended (its first rows
    may show before the rest): two reads 0.2 s apart agree."""
    text = tarn.text()
    for _ in range(50):
        time.sleep(0.2)
        before, text = text, tarn.text()
        if text == before:
            break
    return text


def cc_text(tarn, messages, pages=1):
    """The control-connection view's text, then back to the panel; pages:
    how many screens back from the end, the later ones last."""
    tarn.press("space")
    tarn.wait_for_text(harness.cc_header_regex(messages))
    texts = [steady_text(tarn)]
    for _ in range(pages - 1):
        tarn.press("pgup")
        if not harness.wait_until(lambda: tarn.text() != texts[0], timeout=2):
            break  # the log's first line is on screen
        texts.insert(0, steady_text(tarn))
    tarn.press("space")
    tarn.wait_for_gone(harness.cc_header_regex(messages))
    return "\n".join(texts)


def log_line(messages, name, *args):
    """A log message as the view shows it (without its "[-]" marker)."""
    return (messages[name] % args)[3:]


def start_marked_download(tarn, messages, *names):
    """Marks the files and starts their download after the question."""
    mark(tarn, *names)
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")


def download_marked(tarn, messages, *names, end=None):
    """The same, and waits for the end of the batch."""
    start_marked_download(tarn, messages, *names)
    finish(tarn, messages, end)


def upload_marked(tarn, messages, *names, end=None):
    """The same for local files, from the local panel."""
    mark(tarn, *names)
    tarn.type("U")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_TO"])
    tarn.press("enter")
    finish(tarn, messages, end)


def upload_as_is(tarn, messages, name, end=None):
    """The local file name uploaded under its own name; waits for the end."""
    go_to(tarn, name)
    tarn.type("U")
    tarn.wait_for_text(messages["M_ENTER_UPLOAD_AS"].strip())
    tarn.press("enter")
    finish(tarn, messages, end)


def marked_count(tarn):
    line = tarn.lines()[0]
    return int(line.split("Marked:", 1)[1].split("files")[0])


# -- downloads -------------------------------------------------------------

def test_two_marked_files_are_fetched_stamped_logged_and_unmarked(
        start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    put(ftp_server.root, "a.txt", b"alpha\n" * 100, when)
    put(ftp_server.root, "b.txt", b"beta\n" * 7, when - 3600)
    put(ftp_server.root, "c.txt", b"not wanted")
    # About the one-connection order of commands and log lines.
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "1"})
    changes = len(ftp_server.args("CWD"))
    download_marked(tarn, messages, "a.txt", "b.txt")
    # The server is in "/" already: no CWD at all, let alone one a file.
    assert len(ftp_server.args("CWD")) == changes
    shows(tarn, lambda: marked_count(tarn) == 0)
    assert not is_marked(tarn, "a.txt") and not is_marked(tarn, "b.txt")
    assert (tarn.cwd / "a.txt").read_bytes() == b"alpha\n" * 100
    assert (tarn.cwd / "b.txt").read_bytes() == b"beta\n" * 7
    assert not (tarn.cwd / "c.txt").exists()
    assert int((tarn.cwd / "a.txt").stat().st_mtime) == when
    assert int((tarn.cwd / "b.txt").stat().st_mtime) == when - 3600
    assert ftp_server.args("RETR") == ["a.txt", "b.txt"]
    records = (tarn.home / ".tarn" / "tarn.fls").read_text().splitlines()
    assert len(records) == 2 and records[0].endswith("a.txt") and records[1].endswith("b.txt")
    assert harness.printf_regex(messages["M_RESP_TRANSFER_DONE"][3:]).search(cc_text(tarn, messages))


def test_an_aborted_file_ends_the_batch_and_keeps_both_marks(
        start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "a.bin", b"a" * 400000)
    put(ftp_server.root, "b.bin", b"b" * 1000)
    ftp_server.throttle(20000)
    # About the one-connection order of commands and log lines.
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "1"})
    mark(tarn, "a.bin", "b.bin")
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    ftp_server.wait_for_command("RETR")
    tarn.type("Q")
    finish(tarn, messages, end_text(messages, stopped=1, untried=1))
    assert ftp_server.args("RETR") == ["a.bin"]
    shows(tarn, lambda: marked_count(tarn) == 2)
    text = cc_text(tarn, messages)
    stopped = text.find(log_line(messages, "M_RESP_TRANSFER_CANCELLED", "a.bin"))
    done = harness.printf_regex(messages["M_RESP_TRANSFER_DONE"][3:]).search(text)
    assert stopped >= 0 and done and stopped < done.start(), text


def test_the_file_under_the_cursor_under_another_name(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "a.txt", b"contents")
    tarn = start(start_tarn, make_home, ftp_server)
    go_to(tarn, "a.txt")
    tarn.type("D")
    tarn.wait_for_text(messages["M_ENTER_RETRIEVE_AS"].strip())
    replace_text(tarn, len("a.txt"), "copy.txt")
    finish(tarn, messages)
    assert (tarn.cwd / "copy.txt").read_bytes() == b"contents"
    assert not (tarn.cwd / "a.txt").exists()
    assert marked_count(tarn) == 0 and not is_marked(tarn, "a.txt")


def test_a_marked_directory_is_never_fetched_as_a_file(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "pub/a/inner.txt", b"x")
    put(ftp_server.root, "pub/top.txt", b"y")
    tarn = start(start_tarn, make_home, ftp_server, "/pub")
    mark_tree(tarn, messages, "a")
    go_to(tarn, "a")
    tarn.type("D")
    # Only a directory is marked: the box points to the tree download.
    tarn.wait_for_text(messages["M_NO_FILES_MARKED"].split("\n")[0])
    tarn.press("enter")
    settle(tarn)
    assert ftp_server.args("RETR") == []
    assert sorted(os.listdir(tarn.cwd)) == []


def tree_server(root):
    put(root, "pub/top.txt", b"top")
    put(root, "pub/skip.txt", b"unmarked")
    put(root, "pub/a/mid.txt", b"middle")
    put(root, "pub/a/b/deep.txt", b"deep")


def test_download_all_dirs_keeping_the_tree(start_tarn, make_home, ftp_server, messages):
    tree_server(ftp_server.root)
    tarn = start(start_tarn, make_home, ftp_server, "/pub")
    mark_tree(tarn, messages, "a")
    mark(tarn, "top.txt")
    tarn.press("ctrl-d")
    tarn.wait_for_text(harness.printf_regex(messages["M_KEEP_TREE_INTACT"].split("\n")[0]))
    assert "Marked: 3 files in 3 directories" in tarn.text()
    tarn.press("enter")
    finish(tarn, messages)
    got = {str(p.relative_to(tarn.cwd)): p.read_bytes() for p in tarn.cwd.rglob("*") if p.is_file()}
    assert got == {"top.txt": b"top", "a/mid.txt": b"middle", "a/b/deep.txt": b"deep"}
    # Every directory was completed: the tree's mark is gone too.
    shows(tarn, lambda: not is_marked(tarn, "a") and not is_marked(tarn, "top.txt"))


def test_download_all_dirs_flat_skips_a_second_file_of_the_same_name(
        start_tarn, make_home, ftp_server, messages):
    tree_server(ftp_server.root)
    put(ftp_server.root, "pub/a/b/top.txt", b"a namesake")
    # About the one-connection order of commands and log lines.
    tarn = start(start_tarn, make_home, ftp_server, "/pub", **{"parallel-transfers": "1"})
    mark_tree(tarn, messages, "a")
    mark(tarn, "top.txt")
    tarn.press("ctrl-d")
    tarn.wait_for_text(harness.printf_regex(messages["M_KEEP_TREE_INTACT"].split("\n")[0]))
    tarn.press("right", "enter")
    finish(tarn, messages, end_text(messages, done=3, skipped=1))
    got = {str(p.relative_to(tarn.cwd)): p.read_bytes() for p in tarn.cwd.rglob("*") if p.is_file()}
    assert got == {"top.txt": b"top", "mid.txt": b"middle", "deep.txt": b"deep"}
    assert ftp_server.args("RETR").count("top.txt") == 1
    assert log_line(messages, "M_RESP_TRANSFER_SKIPPED", "/pub/a/b/top.txt") in cc_text(tarn, messages)
    # The namesake keeps its mark, and so does its directory; a, whose own
    # file came, loses its mark.
    shows(tarn, lambda: not is_marked(tarn, "a"))
    go_to(tarn, "a")
    tarn.press("enter")
    shows(tarn, lambda: is_marked(tarn, "b"))
    go_to(tarn, "b")
    tarn.press("enter")
    shows(tarn, lambda: is_marked(tarn, "top.txt") and not is_marked(tarn, "deep.txt"))


@pytest.mark.list_only
def test_a_hostile_name_in_a_tree_writes_nothing_outside(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "pub/t/ok.txt", b"fine")
    ftp_server.raw_listing(unix_listing(
        listing_line("ok.txt", 4, date="Jan 10  2020"),
        listing_line("../../evil.txt", 4, date="Jan 10  2020"),
    ), path="/pub/t")
    tarn = start(start_tarn, make_home, ftp_server, "/pub")
    mark_tree(tarn, messages, "t")
    tarn.press("ctrl-d")
    tarn.wait_for_text(harness.printf_regex(messages["M_KEEP_TREE_INTACT"].split("\n")[0]))
    tarn.press("enter")
    finish(tarn, messages, end_text(messages, done=1, failed=1))
    assert (tarn.cwd / "t" / "ok.txt").read_bytes() == b"fine"
    base = tarn.cwd.parent
    assert not [p for p in base.rglob("evil.txt")]
    assert ftp_server.args("RETR") == ["ok.txt"]


def test_download_byname_takes_backslashes_as_slashes(start_tarn, make_home, ftp_server, messages):
    put(ftp_server.root, "pub/dir/sub/f.txt", b"by name")
    tarn = start(start_tarn, make_home, ftp_server, "/pub")
    tarn.type("G")
    tarn.wait_for_text(messages["M_FILE_TO_DOWNLOAD"].strip())
    tarn.type("dir\\sub\\f.txt")
    tarn.press("enter")
    tarn.wait_for_text(messages["M_ENTER_RETRIEVE_AS"].strip())
    tarn.press("enter")  # pre-filled with f.txt
    finish(tarn, messages)
    assert (tarn.cwd / "f.txt").read_bytes() == b"by name"
    assert ftp_server.args("RETR") == ["dir/sub/f.txt"]
    assert ftp_server.args("CWD")[-1] == "/pub"


def test_unattended_conflicts_with_existing_local_files(start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    # name: (remote data, local data, local time against the remote one,
    #        local data afterwards, resumed)
    cases = {
        "same_newer.txt": (b"12345", b"abcde", +600, b"abcde", False),     # skip
        "same_older.txt": (b"12345", b"abcde", -600, b"12345", False),     # overwrite
        "grows.txt": (b"0123456789", b"01234", 0, b"0123456789", True),  # resume
        "grows_old.txt": (b"0123456789", b"xxxxx", -600, b"0123456789", False),  # overwrite
        "shrunk_same.txt": (b"123", b"abcdef", 0, b"123", False),         # overwrite
        "shrunk_newer.txt": (b"123", b"abcdef", +600, b"abcdef", False),  # skip
    }
    for name, (remote, _, _, _, _) in cases.items():
        put(ftp_server.root, name, remote, when)
    tarn = start(start_tarn, make_home, ftp_server)
    for name, (_, local, offset, _, _) in cases.items():
        put(tarn.cwd, name, local, when + offset)
    download_marked(tarn, messages, *sorted(cases), end=end_text(messages, done=4, skipped=2))
    for name, (_, _, _, after, _) in cases.items():
        assert (tarn.cwd / name).read_bytes() == after, name
    assert ftp_server.args("REST") == [str(len(c[1])) for c in cases.values() if c[4]]
    retrieved = set(ftp_server.args("RETR"))
    assert retrieved == {n for n, c in cases.items() if c[1] != c[3]}
    # After the batch a single download asks about an existing file.
    tarn.press("ctrl-x")  # the skipped files kept their marks
    shows(tarn, lambda: marked_count(tarn) == 0)
    go_to(tarn, "same_newer.txt")
    tarn.type("D")
    tarn.wait_for_text(messages["M_ENTER_RETRIEVE_AS"].strip())
    tarn.press("enter")
    tarn.wait_for_text(messages["M_OVERWRITE_RENAME_CANCEL"].split("\n")[2])
    tarn.press("esc")
    finish(tarn, messages, end_text(messages, stopped=1))
    assert (tarn.cwd / "same_newer.txt").read_bytes() == b"abcde"


# -- uploads ---------------------------------------------------------------

def local_panel(tarn, messages):
    tarn.press("tab")
    shows(tarn, lambda: tarn.lines()[-1].strip() == str(tarn.cwd), "no local panel")


def test_upload_of_marked_files_and_of_one_under_a_typed_name(
        start_tarn, make_home, ftp_server, messages):
    tarn = start(start_tarn, make_home, ftp_server,
                 local={n: n.encode() * 3 for n in ("u1.txt", "u2.txt", "u3.txt")})
    local_panel(tarn, messages)
    upload_marked(tarn, messages, "u1.txt", "u2.txt")
    assert (ftp_server.root / "u1.txt").read_bytes() == b"u1.txt" * 3
    assert (ftp_server.root / "u2.txt").read_bytes() == b"u2.txt" * 3
    assert not (ftp_server.root / "u3.txt").exists()
    shows(tarn, lambda: not is_marked(tarn, "u1.txt") and not is_marked(tarn, "u2.txt"))
    go_to(tarn, "u3.txt")
    tarn.type("U")
    tarn.wait_for_text(messages["M_ENTER_UPLOAD_AS"].strip())
    replace_text(tarn, len("u3.txt"), "renamed.txt")
    finish(tarn, messages)
    assert (ftp_server.root / "renamed.txt").read_bytes() == b"u3.txt" * 3
    assert ftp_server.args("STOR") == ["u1.txt", "u2.txt", "renamed.txt"]


def test_a_refused_stor_keeps_its_mark(start_tarn, make_home, ftp_server, messages):
    tarn = start(start_tarn, make_home, ftp_server, local={"u1.txt": b"data", "u2.txt": b"data"})
    ftp_server.refuse("STOR", "553 Not allowed.", arg="u1.txt")
    local_panel(tarn, messages)
    upload_marked(tarn, messages, "u1.txt", "u2.txt", end=end_text(messages, done=1, failed=1))
    assert not (ftp_server.root / "u1.txt").exists()
    assert (ftp_server.root / "u2.txt").read_bytes() == b"data"
    shows(tarn, lambda: is_marked(tarn, "u1.txt") and not is_marked(tarn, "u2.txt"))


def test_an_upload_never_lands_in_another_directory(start_tarn, make_home, ftp_server, messages):
    (ftp_server.root / "pub").mkdir()
    tarn = start(start_tarn, make_home, ftp_server, "/pub", local={"u1.txt": b"data"})
    # A typed command takes the server away from the directory shown.
    tarn.press("space")
    tarn.type("Q")
    tarn.wait_for_text(messages["M_ENTER_VERBATIM_COMMAND"].strip())
    tarn.type("CWD /")
    tarn.press("enter")
    ftp_server.wait_for_command("CWD", 2)
    ftp_server.refuse("CWD", "550 No such directory.", arg="/pub")
    local_panel(tarn, messages)
    upload_marked(tarn, messages, "u1.txt", end=end_text(messages, failed=1))
    assert ftp_server.args("CWD")[-1] == "/pub"
    assert ftp_server.args("STOR") == []
    assert is_marked(tarn, "u1.txt")
