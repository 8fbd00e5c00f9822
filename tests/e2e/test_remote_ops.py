"""Working on the server from the remote panel: marking files and whole
trees, delete, mkdir and rename with the server's refusals, saving the
listing, viewing a remote file inside and outside the program, and the
descriptions of an index file on the rows."""
import os
import re
import time

import pytest

import harness

FIRST_ROW = 2
POINTER_ATTRS = {0x30, 0x31, 0x3E, 0x3A}
MARKED_ATTRS = {0x0E, 0x3E, 0x0A, 0x3A}


address = harness.ftp_address
at_path = harness.wait_at_path


def row_name(line):
    """The name on a parsed row ("" when the row holds none)."""
    return line.split("| ", 1)[1].split("  ")[0].strip() if "| " in line else ""


def names(tarn):
    return [row_name(line) for line in tarn.lines()[FIRST_ROW:tarn.rows - 2] if row_name(line)]


def row_of(tarn, name):
    for row in range(FIRST_ROW, tarn.rows - 2):
        if row_name(tarn.lines()[row]) == name:
            return row
    raise AssertionError("%s not shown:\n%s" % (name, tarn.dump()))


def cursor_name(tarn):
    for row in range(FIRST_ROW, tarn.rows - 2):
        if tarn.attr(row, 0) in POINTER_ATTRS:
            return row_name(tarn.lines()[row])
    return None


def shows(tarn, predicate):
    if not harness.wait_until(predicate):
        raise AssertionError(tarn.dump())


def is_marked(tarn, name):
    return tarn.attr(row_of(tarn, name), 0) in MARKED_ATTRS


def move_to(tarn, name):
    tarn.press("home")
    shows(tarn, lambda: cursor_name(tarn) == "..")
    for _ in range(len(names(tarn))):
        if cursor_name(tarn) == name:
            return
        before = cursor_name(tarn)
        tarn.press("down")
        shows(tarn, lambda: cursor_name(tarn) != before)
    shows(tarn, lambda: cursor_name(tarn) == name)


def text_of(messages, name, *args):
    """The lines of a formatted message, without the empty ones."""
    text = re.sub(r"%l+([du])", r"%\1", messages[name]) % args
    return [line.strip() for line in text.split("\n") if line.strip()]


def answer_box(tarn, lines, *keys):
    """Waits for a box showing every line, then presses keys."""
    for line in lines:
        tarn.wait_for_text(line)
    tarn.press(*keys)
    tarn.wait_for_gone(lines[0])


def quiet(server, seconds=0.5):
    time.sleep(seconds)
    return server.lines()


def open_at(start_tarn, server, path, home=None):
    tarn = start_tarn(home, args=[address(server, path)])
    at_path(tarn, path)
    return tarn


def make_files(directory, *names, size=10):
    directory.mkdir(parents=True, exist_ok=True)
    for name in names:
        (directory / name).write_bytes(b"x" * size)


def temporary_files(tarn):
    return sorted(p.name for p in (tarn.home.parent / "tmp").iterdir())


# ---------------------------------------------------------------------------
# Marking

@pytest.mark.list_only
def test_marking_a_tree_walks_it_counts_and_unmarks(start_tarn, ftp_server, messages):
    tree = ftp_server.root / "tree"
    make_files(tree, "top.txt")
    make_files(tree / "a", "f1", size=1000)
    make_files(tree / "a" / "b", "f2", size=2000)
    make_files(tree / "a" / "b" / "c", "f3", size=3000)
    tarn = open_at(start_tarn, ftp_server, "/tree")
    shows(tarn, lambda: names(tarn) == ["..", "a", "top.txt"])
    move_to(tarn, "a")
    tarn.type("M")
    answer_box(tarn, text_of(messages, "M_WALK_TREE", "/tree/a"), "enter")
    statistics = text_of(messages, "M_MARKED_STATISTICS", messages["M_N_FILES"] % 3,
                         messages["M_N_DIRS"] % 3, "      6,000")
    answer_box(tarn, statistics, "enter")
    at_path(tarn, "/tree")
    assert len(ftp_server.args("LIST")) == 4
    shows(tarn, lambda: is_marked(tarn, "a") and not is_marked(tarn, "top.txt"))
    assert cursor_name(tarn) == "top.txt"  # moved down

    # Inside, files and directories of the tree are marked; from the cache.
    ftp_server.clear_log()
    move_to(tarn, "a")
    tarn.press("enter")
    at_path(tarn, "/tree/a")
    shows(tarn, lambda: is_marked(tarn, "b") and is_marked(tarn, "f1") and not is_marked(tarn, ".."))
    tarn.type("[")
    at_path(tarn, "/tree")

    # Marked: select unmarks the whole tree; again, the cached tree is marked
    # without a question.  Neither asks the server anything.
    move_to(tarn, "a")
    tarn.type("M")
    shows(tarn, lambda: not is_marked(tarn, "a"))
    move_to(tarn, "a")
    tarn.type("M")
    shows(tarn, lambda: is_marked(tarn, "a"))
    assert tarn.find(statistics[0]) is None
    assert quiet(ftp_server) == []
    tarn.type("I")  # information counts the marks over the cache
    answer_box(tarn, statistics, "enter")


@pytest.mark.list_only
def test_esc_stops_the_tree_walk(start_tarn, ftp_server, messages):
    top = ftp_server.root / "tree" / "top"
    for n in range(4):
        make_files(top / ("d%d" % n), *["file%d" % k for k in range(8)])
    tarn = open_at(start_tarn, ftp_server, "/tree")
    shows(tarn, lambda: "top" in names(tarn))
    lists = len(ftp_server.args("LIST"))
    ftp_server.throttle(200)  # listings take a while
    move_to(tarn, "top")
    tarn.type("M")
    answer_box(tarn, text_of(messages, "M_WALK_TREE", "/tree/top"), "enter")
    ftp_server.wait_for_command("LIST", lists + 2)
    tarn.press("esc")
    at_path(tarn, "/tree")
    ftp_server.throttle(0)
    quiet(ftp_server, 1)
    assert len(ftp_server.args("LIST")) < lists + 5
    assert not is_marked(tarn, "top")
    assert tarn.find(harness.printf_regex(messages["M_MARKED_STATISTICS"].split("\n")[0])) is None
    assert cursor_name(tarn) == "top"


def test_tree_walk_stops_64_levels_down(start_tarn, ftp_server, messages):
    deepest = ftp_server.root.joinpath(*["d"] * 70)
    deepest.mkdir(parents=True)
    make_files(ftp_server.root / "d", "top.txt")
    tarn = open_at(start_tarn, ftp_server, "/")
    move_to(tarn, "d")
    tarn.type("M")
    answer_box(tarn, text_of(messages, "M_WALK_TREE", "/d"), "enter")
    # The walk says that it stopped short before it counts what it found.
    answer_box(tarn, text_of(messages, "M_TREE_DEPTH_LIMIT", 64), "enter")
    answer_box(tarn, text_of(messages, "M_MARKED_STATISTICS", messages["M_N_FILES1"] % 1,
                             messages["M_N_DIRS1"] % 1, "         10"), "enter")
    at_path(tarn, "/")
    entered = [path for path in ftp_server.args("CWD") if path.startswith("/d")]
    assert max(path.count("/") for path in entered) == 64
    assert is_marked(tarn, "d")


# ---------------------------------------------------------------------------
# Delete, mkdir, rename

def delete_question(messages, name=None, marked=0):
    """F8's question: the entry by name, or how many marked ones."""
    if marked:
        return messages["M_REALLY_DELETE_MARKED1" if marked == 1 else "M_REALLY_DELETE_MARKED"] % marked
    return messages["M_REALLY_DELETE_ONE"] % name


def really_delete(tarn, messages, name=None, marked=0):
    tarn.press("f8")
    answer_box(tarn, [delete_question(messages, name, marked)], "enter")


@pytest.mark.list_only
def test_delete_marked_files_the_cursor_entry_and_a_directory(start_tarn, ftp_server, messages):
    pub = ftp_server.root / "pub"
    make_files(pub, "a.txt", "b.txt", "c.txt", "d.txt")
    (pub / "emptydir").mkdir()
    tarn = open_at(start_tarn, ftp_server, "/pub")
    shows(tarn, lambda: names(tarn) == ["..", "emptydir", "a.txt", "b.txt", "c.txt", "d.txt"])
    for name in ("a.txt", "c.txt"):
        move_to(tarn, name)
        tarn.type("M")
    ftp_server.clear_log()
    really_delete(tarn, messages, marked=2)
    shows(tarn, lambda: names(tarn) == ["..", "emptydir", "b.txt", "d.txt"])
    assert ftp_server.lines()[:3] == ["CWD /pub", "DELE a.txt", "DELE c.txt"]
    assert "LIST" in [c.name for c in ftp_server.log()]  # near: reread at once
    assert sorted(p.name for p in pub.iterdir()) == ["b.txt", "d.txt", "emptydir"]
    shows(tarn, lambda: cursor_name(tarn) == "..")

    move_to(tarn, "b.txt")
    ftp_server.clear_log()
    really_delete(tarn, messages, "b.txt")
    shows(tarn, lambda: names(tarn) == ["..", "emptydir", "d.txt"])
    assert ftp_server.args("DELE") == ["b.txt"]
    shows(tarn, lambda: cursor_name(tarn) == "d.txt")  # the next entry

    move_to(tarn, "emptydir")
    really_delete(tarn, messages, "emptydir")
    shows(tarn, lambda: names(tarn) == ["..", "d.txt"])
    assert ftp_server.args("RMD") == ["emptydir"]
    assert not (pub / "emptydir").exists()


def test_the_parent_entry_is_never_deleted_nor_renamed(start_tarn, ftp_server, messages):
    pub = ftp_server.root / "pub"
    make_files(pub, "a.txt")
    (pub / "sub").mkdir()
    tarn = open_at(start_tarn, ftp_server, "/pub")
    shows(tarn, lambda: names(tarn) == ["..", "sub", "a.txt"])
    ftp_server.clear_log()
    move_to(tarn, "..")
    tarn.press("f8")
    tarn.type("R")
    # Keys after them reach the panel: neither opened a box.
    move_to(tarn, "sub")
    tarn.press("f8")
    answer_box(tarn, [delete_question(messages, "sub")], "esc")
    assert ftp_server.args("RMD") == [] and ftp_server.args("RNFR") == []
    assert pub.is_dir() and (pub / "sub").is_dir()


def test_refusals_of_dele_and_cwd_keep_the_marks(start_tarn, ftp_server, messages):
    pub = ftp_server.root / "pub"
    make_files(pub, "a.txt", "b.txt")
    tarn = open_at(start_tarn, ftp_server, "/pub")
    shows(tarn, lambda: names(tarn) == ["..", "a.txt", "b.txt"])
    move_to(tarn, "a.txt")
    tarn.type("MM")
    shows(tarn, lambda: is_marked(tarn, "a.txt") and is_marked(tarn, "b.txt"))
    ftp_server.refuse("DELE", "550 b.txt: Permission denied.", arg="b.txt")
    really_delete(tarn, messages, marked=2)
    answer_box(tarn, text_of(messages, "M_CANT_DELETE", "b.txt"), "enter")
    shows(tarn, lambda: names(tarn) == ["..", "b.txt"])
    assert ftp_server.args("DELE") == ["a.txt", "b.txt"]
    assert is_marked(tarn, "b.txt") and (pub / "b.txt").exists()

    ftp_server.clear_log()
    ftp_server.refuse("CWD", "550 No such directory.")
    really_delete(tarn, messages, marked=1)
    answer_box(tarn, text_of(messages, "M_CANT_DELETE", "b.txt"), "enter")
    assert [c.name for c in ftp_server.log()] == ["CWD"]
    assert is_marked(tarn, "b.txt") and (pub / "b.txt").exists()


def test_mkdir_and_rename_with_refusals(start_tarn, ftp_server, messages):
    pub = ftp_server.root / "pub"
    make_files(pub, "a.txt")
    tarn = open_at(start_tarn, ftp_server, "/pub")
    shows(tarn, lambda: names(tarn) == ["..", "a.txt"])

    tarn.press("f7")
    tarn.wait_for_text(messages["M_MKDIR_ENTER_NAME"].strip())
    tarn.type("newdir")
    tarn.press("enter")
    shows(tarn, lambda: names(tarn) == ["..", "newdir", "a.txt"])
    assert ftp_server.args("MKD") == ["/pub/newdir"] and (pub / "newdir").is_dir()
    shows(tarn, lambda: cursor_name(tarn) == "newdir")

    ftp_server.refuse("MKD")
    tarn.press("f7")
    tarn.wait_for_text(messages["M_MKDIR_ENTER_NAME"].strip())
    tarn.type("other")
    tarn.press("enter")
    answer_box(tarn, text_of(messages, "M_CANT_CREATE_DIRECTORY", "/pub/other"), "enter")

    move_to(tarn, "a.txt")
    ftp_server.clear_log()
    tarn.type("R")
    tarn.wait_for_text(messages["M_ENTER_NEWNAME"].strip())
    tarn.type("b.txt")
    tarn.press("enter")
    shows(tarn, lambda: names(tarn) == ["..", "newdir", "b.txt"])
    assert ftp_server.lines()[:3] == ["CWD /pub", "RNFR a.txt", "RNTO b.txt"]
    assert (pub / "b.txt").exists() and cursor_name(tarn) == "b.txt"

    ftp_server.refuse("RNFR")
    ftp_server.clear_log()
    tarn.type("R")
    tarn.wait_for_text(messages["M_ENTER_NEWNAME"].strip())
    tarn.type("c.txt")
    tarn.press("enter")
    answer_box(tarn, text_of(messages, "M_RENAME_FAILED", "b.txt", "c.txt"), "enter")
    assert ftp_server.args("RNTO") == [] and (pub / "b.txt").exists()


# ---------------------------------------------------------------------------
# Saving the listing

def save_as(tarn, messages, path):
    tarn.type("L")
    tarn.wait_for_text(messages["M_ENTER_LISTING_FILENAME"].strip())
    tarn.type(path)
    tarn.press("enter")


@pytest.mark.list_only
def test_save_listing_and_a_failed_write(start_tarn, ftp_server, messages, tmp_path):
    pub = ftp_server.root / "pub"
    make_files(pub, "a.txt", size=100)
    make_files(pub, "b.txt", size=23)
    (pub / "sub").mkdir()
    tarn = open_at(start_tarn, ftp_server, "/pub")
    shows(tarn, lambda: names(tarn) == ["..", "sub", "a.txt", "b.txt"])
    saved = tmp_path / "listing.txt"
    save_as(tarn, messages, str(saved))
    answer_box(tarn, text_of(messages, "M_LISTING_SAVED"), "enter")
    lines = saved.read_text("latin-1").split("\n")
    assert lines[0] == messages["M_LISTING_HEADER"].split("\n")[0] % ("127.0.0.1", "/pub")
    body = [line for line in lines[1:] if line.startswith(("d", "-"))]
    assert [line.split()[-1] for line in body[1:]] == ["sub", "a.txt", "b.txt"]
    assert "4 entries, 123 bytes in files" in lines

    save_as(tarn, messages, "/dev/full")  # opens, but no byte can be written
    answer_box(tarn, text_of(messages, "M_CANNOT_OPEN", "/dev/full"), "enter")


# ---------------------------------------------------------------------------
# Viewing

def leave_viewer(tarn, name, text=None):
    """Leaves the internal viewer once it shows the file: titled with its
    name and, when given, showing text on its first text row."""
    assert harness.wait_until(lambda: tarn.lines()[0].startswith(name) and
                              (text is None or tarn.lines()[1].startswith(text))), tarn.dump()
    tarn.press("esc")
    at_path(tarn, "/pub")


def test_view_fetches_once_and_keeps_the_contents(start_tarn, ftp_server, messages):
    (ftp_server.root / "pub").mkdir(parents=True, exist_ok=True)
    (ftp_server.root / "pub" / "readme.txt").write_bytes(b"first line\r\nsecond\tline\n")
    tarn = open_at(start_tarn, ftp_server, "/pub")
    move_to(tarn, "readme.txt")
    ftp_server.clear_log()
    ftp_server.refuse("RETR", times=1)
    tarn.press("ctrl-v")  # refused: nothing kept
    ftp_server.wait_for_command("RETR")
    at_path(tarn, "/pub")
    tarn.press("ctrl-v")
    ftp_server.wait_for_command("RETR", 2)
    assert harness.wait_until(lambda: tarn.lines()[2].startswith("second  line")), tarn.dump()
    leave_viewer(tarn, "readme.txt", "first line")
    # The server is in /pub already: no CWD before either fetch.
    assert [c.line for c in ftp_server.log() if c.name in ("CWD", "RETR")] == \
        ["RETR readme.txt"] * 2
    tarn.press("ctrl-v")  # the third view comes from memory
    leave_viewer(tarn, "readme.txt", "first line")
    assert len(ftp_server.args("RETR")) == 2
    assert temporary_files(tarn) == []


def test_large_file_question_and_esc_during_the_fetch(start_tarn, ftp_server, messages):
    make_files(ftp_server.root / "pub", "big.bin", size=600000)
    tarn = open_at(start_tarn, ftp_server, "/pub")
    move_to(tarn, "big.bin")
    question = text_of(messages, "M_TOO_BIG_FOR_INTVIEWER", "big.bin", 600000)
    tarn.press("ctrl-v")
    answer_box(tarn, question, "esc")  # no: nothing fetched
    assert quiet(ftp_server).count("RETR big.bin") == 0

    ftp_server.throttle(100000)
    tarn.press("ctrl-v")
    answer_box(tarn, question, "enter")
    progress = harness.printf_regex(messages["M_BYTES_REMAIN"])
    tarn.wait_for_text(progress)
    tarn.press("esc")
    tarn.wait_for_gone(progress)
    ftp_server.throttle(0)
    # Nothing was kept: the next view asks and fetches again, then holds it.
    tarn.press("ctrl-v")
    answer_box(tarn, question, "enter")
    ftp_server.wait_for_command("RETR", 2)
    leave_viewer(tarn, "big.bin")
    tarn.press("ctrl-v")
    leave_viewer(tarn, "big.bin")
    assert quiet(ftp_server).count("RETR big.bin") == 2
    assert tarn.find(question[0]) is None
    assert temporary_files(tarn) == []


def test_external_viewer_gets_a_private_copy(start_tarn, make_home, ftp_server, tmp_path):
    content = b"line one\nline two\n\x00binary\n"
    (ftp_server.root / "pub").mkdir()
    (ftp_server.root / "pub" / "notes.txt").write_bytes(content)
    record = tmp_path / "record"
    record.mkdir()
    script = tmp_path / "viewer.sh"
    script.write_text('#!/bin/sh\necho "$1" > %s/arg\nstat -c %%a "$1" > %s/mode\ncat "$1" > %s/copy\n'
                      % (record, record, record))
    script.chmod(0o755)
    home = make_home(overrides={"options": {"text-viewer": str(script)}})
    tarn = open_at(start_tarn, ftp_server, "/pub", home)
    move_to(tarn, "notes.txt")
    tarn.type("V")
    shows(tarn, lambda: (record / "copy").exists())
    at_path(tarn, "/pub")
    shows(tarn, lambda: names(tarn) == ["..", "notes.txt"] and "files" in tarn.lines()[0])
    viewed = (record / "arg").read_text().strip()
    assert (record / "mode").read_text().strip() == "600"
    assert (record / "copy").read_bytes() == content
    shows(tarn, lambda: not os.path.exists(viewed))
    assert temporary_files(tarn) == []


# ---------------------------------------------------------------------------
# Descriptions

INDEX = b"readme.txt  Read this first\r\nsub/ DIR Jan 12 12:30 Sub files\r\n"


def description_at(tarn, name):
    return tarn.lines()[row_of(tarn, name)].split("| ", 1)[1][len(name):].strip()


def test_descriptions_from_the_index_file(start_tarn, ftp_server):
    pub = ftp_server.root / "pub"
    make_files(pub, "readme.txt")
    (pub / "sub").mkdir()
    (pub / "00index.txt").write_bytes(INDEX)
    tarn = open_at(start_tarn, ftp_server, "/pub")
    shows(tarn, lambda: description_at(tarn, "readme.txt") == "Read this first")
    assert description_at(tarn, "sub") == "Sub files"
    assert tarn.attr(*tarn.find("Sub files")) == 0x06  # file-description
    assert ftp_server.args("RETR") == ["00index.txt"]

    tarn.press("ctrl-o")  # off, then on again: from memory
    shows(tarn, lambda: description_at(tarn, "readme.txt") == "")
    tarn.press("ctrl-o")
    shows(tarn, lambda: description_at(tarn, "readme.txt") == "Read this first")
    assert quiet(ftp_server).count("RETR 00index.txt") == 1


@pytest.mark.parametrize("keys, loaded, asks_again", [
    (["enter"], True, True),
    (["right", "enter"], False, True),
    (["right", "right", "enter"], False, False),  # descriptions turned off
], ids=["load", "not-now", "never"])
def test_large_index_question(start_tarn, make_home, ftp_server, messages, keys, loaded, asks_again):
    pub = ftp_server.root / "pub"
    padding = b"".join(b"other%04d.txt  padding\r\n" % n for n in range(100))
    make_files(pub, "readme.txt")
    (pub / "00index.txt").write_bytes(INDEX + padding)
    make_files(pub / "sub", "x")
    (pub / "sub" / "00index.txt").write_bytes(b"x  The x file\r\n" + padding)
    home = make_home(overrides={"options": {"desc-size-warn": "1"}})
    tarn = start_tarn(home, args=[address(ftp_server, "/pub")])
    size = (pub / "00index.txt").stat().st_size
    question = text_of(messages, "M_LARGE_INDEX_FILE", "00index.txt", "%11s" % "{:,}".format(size))
    answer_box(tarn, question[:2], *keys)
    at_path(tarn, "/pub")
    shows(tarn, lambda: (description_at(tarn, "readme.txt") == "Read this first") == loaded)
    assert (ftp_server.args("RETR") == ["00index.txt"]) == loaded

    move_to(tarn, "sub")
    tarn.press("enter")
    if asks_again:
        answer_box(tarn, question[:1], "esc")
    at_path(tarn, "/pub/sub")
    quiet(ftp_server)
    assert ftp_server.args("RETR") == (["00index.txt"] if loaded else [])
    assert tarn.find(question[0]) is None
