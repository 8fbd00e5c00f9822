"""The local panel: the working directory in its own colour, moving between
directories, making, renaming and deleting real files and directories,
marking and sorting."""
import os
import re
import time

import pytest

import harness
from harness import printf_regex, wait_until
from test_commands import settle

STATUS_LOCAL = 0x1F  # default colours
POINTER, POINTER_DIR, POINTER_MARKED = 0x30, 0x31, 0x3E
DIR, MARKED, REGULAR = 0x02, 0x0E, 0x07
FIRST_ROW = 2
POINTERS = (POINTER, POINTER_DIR, POINTER_MARKED)


def row_name(line):
    return line.rsplit("| ", 1)[1].strip() if "| " in line else None


def names(tarn):
    rows = tarn.lines()[FIRST_ROW:tarn.rows - 2]
    return [n for n in map(row_name, rows) if n]


def row_of(tarn, name):
    for row in range(FIRST_ROW, tarn.rows - 2):
        if row_name(tarn.lines()[row]) == name:
            return row
    return None


def cursor_name(tarn):
    for row in range(FIRST_ROW, tarn.rows - 2):
        if tarn.attr(row, 0) in POINTERS:
            return row_name(tarn.lines()[row])
    return None


def shows(tarn, predicate):
    if not wait_until(predicate):
        raise AssertionError(tarn.dump())


def at(tarn, path):
    shows(tarn, lambda: tarn.lines()[-1].rstrip() == str(path))


def open_local(start_tarn, messages, cwd, **kwargs):
    """Tarn started in cwd, showing the local panel."""
    tarn = start_tarn(cwd=cwd, **kwargs)
    settle(tarn, messages)
    tarn.press("tab")
    at(tarn, cwd)  # the local panel is drawn before keys are aimed at its rows
    return tarn


def move_to(tarn, name):
    """Puts the cursor on name by keys, from the first entry down."""
    tarn.press("home")
    shows(tarn, lambda: cursor_name(tarn) == "..")
    tarn.press(*["down"] * names(tarn).index(name))
    shows(tarn, lambda: cursor_name(tarn) == name)


def count_number(messages, phrase):
    """The number of a file count phrase, checked to read as the language
    says that number: "1 file", "2 files"."""
    number = re.match(r"-?\d+", phrase).group(0)
    assert phrase == messages["M_N_FILES1" if number == "1" else "M_N_FILES"] % int(number), phrase
    return number


def status_counts(tarn, messages):
    """Files, KB, type, marked files and marked KB from the status line."""
    regex = printf_regex(messages["M_STATUS"]).pattern.replace(".*?", "(.*?)") + r"\s*$"
    m = re.match(regex, tarn.lines()[0])
    assert m, tarn.lines()[0]
    files, kb, kind, marked, marked_kb = m.groups()
    return count_number(messages, files), kb, kind, count_number(messages, marked), marked_kb


def make_files(base, sizes):
    base.mkdir(parents=True, exist_ok=True)
    for name, size in sizes.items():
        (base / name).write_bytes(b"x" * size)


def test_tab_shows_the_working_directory_in_its_own_colour(start_tarn, tmp_path, messages):
    work = tmp_path / "work"
    make_files(work, {"notes.txt": 2100, "b.c": 40})
    (work / "src").mkdir()
    (work / "dangling").symlink_to(work / "nowhere")
    tarn = open_local(start_tarn, messages, work)
    at(tarn, work)
    shows(tarn, lambda: names(tarn) == ["..", "src", "b.c", "notes.txt"])
    for row in (0, 1, tarn.rows - 2, tarn.rows - 1):
        assert tarn.attr(row, 0) == STATUS_LOCAL and tarn.attr(row, 79) == STATUS_LOCAL, row
    files, kb, _, marked, marked_kb = status_counts(tarn, messages)
    assert (files, kb, marked, marked_kb) == ("2", "2", "0", "0")
    assert tarn.attr(FIRST_ROW, 0) == POINTER_DIR
    assert tarn.attr(FIRST_ROW + 1, 0) == DIR
    assert tarn.attr(FIRST_ROW + 2, 0) == REGULAR
    # The remote panel's row form: date (a new file's with the time of day),
    # grouped size, name; a directory shows its size as the remote panel does.
    line = tarn.lines()[FIRST_ROW + 3].rstrip()
    assert re.match(r"^\w{3} [ \d]\d [ \d]\d:\d\d       2,100 \| notes\.txt$", line), line
    src_size = "{:,}".format(os.stat(work / "src").st_size).rjust(11)
    assert tarn.lines()[FIRST_ROW + 1][13:].startswith(src_size + " | src"), tarn.lines()[FIRST_ROW + 1]
    # The name moves sideways by one and by ten; never left of its start.
    prefix = line[:line.index("| ") + 2]
    for key, shift in [("right", 1), (">", 11), ("<", 1), ("left", 0), ("left", 0)]:
        tarn.press(key) if len(key) > 1 else tarn.type(key)
        want = (prefix + "notes.txt"[shift:]).rstrip()
        shows(tarn, lambda: tarn.lines()[FIRST_ROW + 3].rstrip() == want)
    # Back to where the panel was entered from; space and Tab bring it back.
    tarn.press("tab")
    tarn.wait_for_text(harness.cc_header_regex(messages))
    tarn.press("tab")
    at(tarn, work)
    tarn.press("space")
    tarn.wait_for_text(harness.cc_header_regex(messages))


@pytest.mark.parametrize("setting, shown, warned", [
    ("dl", "dl", False),
    ("missing", "work", True),
])
def test_start_up_enters_the_download_path(start_tarn, make_home, tmp_path, messages,
                                           setting, shown, warned):
    for d in ("dl", "work"):
        (tmp_path / d).mkdir()
    home = make_home(overrides={"options": {"default-download-path": str(tmp_path / setting)}})
    tarn = start_tarn(home, cwd=tmp_path / "work")
    warning = messages["M_DIRECTORY_DOESNT_EXIST"].split("\n")[0]
    if warned:
        tarn.wait_for_text(warning)
        tarn.press("enter")
        # The start line is already behind the warning: wait for what the
        # start without arguments opens next, or settle() would not see it.
        no_bookmarks = messages["M_NO_BOOKMARKS"].split("\n")[0]
        browser = messages["M_CURRENT_BOOKMARKS"].strip()
        shows(tarn, lambda: tarn.find(no_bookmarks) or tarn.find(browser))
    settle(tarn, messages)
    tarn.press("tab")
    at(tarn, tmp_path / shown)


def test_moving_between_directories(start_tarn, tmp_path, messages):
    work = tmp_path / "work"
    (work / "alpha" / "inner").mkdir(parents=True)
    (work / "beta").mkdir()
    (work / "zeta.txt").write_bytes(b"z")
    tarn = open_local(start_tarn, messages, work)
    at(tarn, work)
    shows(tarn, lambda: cursor_name(tarn) == "..")
    tarn.press("down", "enter")
    at(tarn, work / "alpha")
    shows(tarn, lambda: cursor_name(tarn) == "..")
    tarn.type("]")  # enter-directory on "..": up, the cursor on the directory left
    at(tarn, work)
    shows(tarn, lambda: cursor_name(tarn) == "alpha")
    tarn.press("down", "enter")
    at(tarn, work / "beta")
    tarn.type("[")
    at(tarn, work)
    shows(tarn, lambda: cursor_name(tarn) == "beta")
    tarn.type("ze")  # quick search
    shows(tarn, lambda: cursor_name(tarn) == "zeta.txt")
    tarn.press("enter")  # a file: stays
    tarn.type("\\")
    at(tarn, "/")
    shows(tarn, lambda: names(tarn)[0] == "..")
    # change-directory: typing replaces the offered path.
    for typed, shown in [(str(work / "alpha"), work / "alpha"),
                         ("c:" + str(work / "beta"), work / "beta")]:
        tarn.type("C")
        tarn.wait_for_text(messages["M_ENTER_LOCAL_DIRECTORY"].strip())
        tarn.type(typed)
        tarn.press("enter")
        at(tarn, shown)
    drive = messages["M_CANT_ACCESS_DRIVE"].replace("%c", "d")
    tarn.type("C")
    tarn.wait_for_text(messages["M_ENTER_LOCAL_DIRECTORY"].strip())
    tarn.type("d:/tmp")
    tarn.press("enter")
    tarn.wait_for_text(drive)
    tarn.press("enter")
    tarn.wait_for_gone(drive)
    at(tarn, work / "beta")


def test_mkdir_rename_and_delete_on_disk(start_tarn, tmp_path, messages):
    work = tmp_path / "work"
    make_files(work, {"a.txt": 3, "b.txt": 4, "c.txt": 5})
    (work / "full").mkdir()
    (work / "full" / "keep").write_bytes(b"k")
    tarn = open_local(start_tarn, messages, work)
    shows(tarn, lambda: names(tarn) == ["..", "full", "a.txt", "b.txt", "c.txt"])

    tarn.press("F7")
    tarn.wait_for_text(messages["M_MKDIR_ENTER_NAME"].strip())
    tarn.type("made")
    tarn.press("enter")
    shows(tarn, lambda: cursor_name(tarn) == "made")
    assert (work / "made").is_dir()

    move_to(tarn, "a.txt")
    tarn.type("R")
    tarn.wait_for_text(messages["M_ENTER_NEWNAME"].strip())
    tarn.type("z.txt")
    tarn.press("enter")
    shows(tarn, lambda: cursor_name(tarn) == "z.txt")
    assert not (work / "a.txt").exists() and (work / "z.txt").read_bytes() == b"xxx"

    # A name that exists already is refused: both files stay.
    move_to(tarn, "b.txt")
    tarn.type("R")
    tarn.wait_for_text(messages["M_ENTER_NEWNAME"].strip())
    tarn.type("c.txt")
    tarn.press("enter")
    failed = messages["M_RENAME_FAILED"].split("\n")[0].replace("%s", "b.txt")
    tarn.wait_for_text(failed)
    tarn.press("enter")
    assert (work / "b.txt").read_bytes() == b"xxxx" and (work / "c.txt").read_bytes() == b"xxxxx"

    # The cursor goes to the next entry, or to the one before the last.
    for name, after in [("c.txt", "z.txt"), ("made", "b.txt"), ("z.txt", "b.txt")]:
        move_to(tarn, name)
        tarn.press("F8")
        tarn.wait_for_text(messages["M_REALLY_DELETE_ONE"] % name)
        tarn.press("enter")
        shows(tarn, lambda: name not in names(tarn))
        assert not (work / name).exists()
        assert cursor_name(tarn) == after, tarn.dump()

    move_to(tarn, "full")
    tarn.press("F8")
    tarn.wait_for_text(messages["M_REALLY_DELETE_ONE"] % "full")
    tarn.press("enter")
    tarn.wait_for_text(messages["M_CANT_DELETE"].replace("%s", "full"))
    tarn.press("enter")
    assert (work / "full" / "keep").exists()
    # The cursor is on the entry after the one that stayed.
    shows(tarn, lambda: names(tarn) == ["..", "full", "b.txt"] and cursor_name(tarn) == "b.txt")

    # A reread shows what changed on disk; the cursor stays on its entry.
    (work / "a-new.txt").write_bytes(b"n")
    tarn.press("ctrl-r")
    shows(tarn, lambda: names(tarn) == ["..", "full", "a-new.txt", "b.txt"])
    assert cursor_name(tarn) == "b.txt"


def test_the_parent_entry_is_never_deleted_and_f8_says_what_it_deletes(start_tarn, tmp_path, messages):
    work = tmp_path / "work"
    (work / "sub").mkdir(parents=True)
    for name in ("a.txt", "b.txt"):
        (work / name).write_bytes(b"x")
    tarn = open_local(start_tarn, messages, work)
    shows(tarn, lambda: names(tarn) == ["..", "sub", "a.txt", "b.txt"])
    move_to(tarn, "..")
    tarn.press("F8")
    tarn.type("R")
    move_to(tarn, "a.txt")  # the keys reached the panel: no box was open
    tarn.type("MM")
    tarn.press("F8")
    question = messages["M_REALLY_DELETE_MARKED"] % 2
    tarn.wait_for_text(question)
    tarn.press("esc")
    tarn.wait_for_gone(question)
    assert sorted(os.listdir(work)) == ["a.txt", "b.txt", "sub"] and work.parent.is_dir()


def test_view_int_shows_a_file_and_never_opens_a_fifo(start_tarn, tmp_path, messages):
    work = tmp_path / "work"
    work.mkdir()
    (work / "hello.txt").write_bytes(b"hello from the viewer\n")
    os.mkfifo(work / "pipe")
    tarn = open_local(start_tarn, messages, work)
    move_to(tarn, "hello.txt")
    tarn.press("F3")
    tarn.wait_for_text("hello from the viewer")
    tarn.press("Esc")
    at(tarn, work)
    move_to(tarn, "pipe")
    tarn.press("F3")  # not a file: nothing opens, nothing blocks
    tarn.press("up")
    shows(tarn, lambda: cursor_name(tarn) == "hello.txt")


def test_marking_and_sorting(start_tarn, tmp_path, messages):
    work = tmp_path / "work"
    make_files(work, {"b.c": 300, "a.h": 100, "c.txt": 2048, "d.c": 5})
    (work / "zdir").mkdir()
    for name, year in [("b.c", 2020), ("a.h", 2021), ("c.txt", 2019), ("d.c", 2022)]:
        t = time.mktime((year, 3, 1, 12, 0, 0, 0, 0, -1))
        os.utime(work / name, (t, t))
    tarn = open_local(start_tarn, messages, work)
    shows(tarn, lambda: names(tarn) == ["..", "zdir", "a.h", "b.c", "c.txt", "d.c"])
    move_to(tarn, "b.c")
    steps = [
        ("S", ["..", "zdir", "c.txt", "b.c", "a.h", "d.c"]),   # largest first
        ("E", ["..", "zdir", "d.c", "a.h", "b.c", "c.txt"]),   # reversed
        ("X", ["..", "zdir", "c.txt", "a.h", "d.c", "b.c"]),   # extensions, still reversed
        ("E", ["..", "zdir", "b.c", "d.c", "a.h", "c.txt"]),
        ("T", ["..", "zdir", "c.txt", "b.c", "a.h", "d.c"]),   # oldest first
        ("N", ["..", "zdir", "a.h", "b.c", "c.txt", "d.c"]),
    ]
    for key, order in steps:
        tarn.type(key)
        shows(tarn, lambda: names(tarn) == order)
        assert cursor_name(tarn) == "b.c", (key, tarn.dump())

    def marked():
        return sorted(n for n in names(tarn) if tarn.attr(row_of(tarn, n), 0) in (MARKED, POINTER_MARKED))

    def marks_become(want):
        shows(tarn, lambda: marked() == want)

    tarn.press("insert")  # marks b.c, moves down
    marks_become(["b.c"])
    shows(tarn, lambda: cursor_name(tarn) == "c.txt")
    tarn.press("ctrl-a")
    marks_become(["a.h", "b.c", "c.txt", "d.c"])
    tarn.press("ctrl-x")
    marks_become([])
    tarn.type("+")
    tarn.wait_for_text(messages["M_ENTER_SELECT_FILTER"].strip())
    tarn.type("*.c")
    tarn.press("enter")
    marks_become(["b.c", "d.c"])
    tarn.type("*")  # invert
    marks_become(["a.h", "c.txt"])
    tarn.type("-")
    tarn.wait_for_text(messages["M_ENTER_SELECT_FILTER"].strip())
    tarn.type("c*")
    tarn.press("enter")
    marks_become(["a.h"])
    # Directories are never marked.
    tarn.press("home", "insert")
    marks_become(["a.h"])
    # The marks count in the status line.
    files, _, _, marked_files, _ = status_counts(tarn, messages)
    assert (files, marked_files) == ("4", "1")
