"""The remote panel: rows and colours, the status line, sort orders that
keep the cursor on its file, cursor movement and scrolling, the views, the
transfer type, and moving between directories by keys."""
import time

import pytest

import harness
from ftpserver import listing_line, unix_listing

POINTER, POINTER_DIR, DIR = 0x30, 0x31, 0x02  # default colours
FIRST_ROW = 2


def address(server, path="/"):
    return "ftp://127.0.0.1:%d%s" % (server.port, path)


def at_path(tarn, path):
    want = "127.0.0.1:" + path
    if not harness.wait_until(lambda: tarn.lines()[-1].strip() == want):
        raise AssertionError("not at %s:\n%s" % (path, tarn.dump()))


def names(tarn):
    """The names on the file rows, top to bottom, in the parsed view."""
    rows = tarn.lines()[FIRST_ROW:tarn.rows - 2]
    return [row.split("| ", 1)[1].strip() for row in rows if "| " in row]


def cursor_name(tarn):
    for row in range(FIRST_ROW, tarn.rows - 2):
        if tarn.attr(row, 0) in (POINTER, POINTER_DIR):
            return tarn.lines()[row].split("| ", 1)[1].strip()
    return None


def shows(tarn, predicate):
    if not harness.wait_until(predicate):
        raise AssertionError(tarn.dump())


def small_listing(server):
    server.raw_listing(unix_listing(
        listing_line("b.c", 300, date="Mar  1  2020"),
        listing_line("zdir", directory=True, date="Mar  1  2020"),
        listing_line("a.h", 100, date="Mar  1  2021"),
        listing_line("c.txt", 2048, date="Mar  1  2019"),
    ))


@pytest.mark.list_only
def test_sort_orders_keep_the_cursor_on_its_file(start_tarn, ftp_server):
    small_listing(ftp_server)
    tarn = start_tarn(args=[address(ftp_server)])
    at_path(tarn, "/")
    shows(tarn, lambda: names(tarn) == ["..", "zdir", "a.h", "b.c", "c.txt"])
    assert tarn.attr(FIRST_ROW + 1, 0) == DIR
    shows(tarn, lambda: cursor_name(tarn) == "..")
    tarn.press("down", "down", "down")
    shows(tarn, lambda: cursor_name(tarn) == "b.c")
    steps = [
        ("S", ["..", "zdir", "c.txt", "b.c", "a.h"]),   # largest first
        ("E", ["..", "zdir", "a.h", "b.c", "c.txt"]),   # reversed
        ("X", ["..", "zdir", "c.txt", "a.h", "b.c"]),   # extensions, still reversed
        ("E", ["..", "zdir", "b.c", "a.h", "c.txt"]),
        ("T", ["..", "zdir", "c.txt", "b.c", "a.h"]),   # oldest first
        ("Y", ["..", "b.c", "zdir", "a.h", "c.txt"]),   # as listed
        ("N", ["..", "zdir", "a.h", "b.c", "c.txt"]),
    ]
    for key, order in steps:
        tarn.type(key)
        shows(tarn, lambda: names(tarn) == order)
        assert cursor_name(tarn) == "b.c", (key, tarn.dump())


@pytest.mark.list_only
def test_status_line_and_transfer_type(start_tarn, ftp_server):
    small_listing(ftp_server)
    tarn = start_tarn(args=[address(ftp_server)])
    tarn.wait_for_text(" 3 files, 2 KB   Type: binary   Marked: 0 files, 0 KB")
    tarn.press("ctrl-t")
    tarn.wait_for_text("Type: ASCII")
    tarn.press("ctrl-t")
    tarn.wait_for_text("Type: binary")
    assert [a for a in ftp_server.args("TYPE")] == ["I", "A", "I"]


@pytest.mark.list_only
def test_the_status_line_counts_marked_directories(start_tarn, make_home, ftp_server, messages):
    from test_batch import mark, mark_tree, put, start
    for path in ("/pub/d1/f1", "/pub/d2/f2", "/pub/a.txt"):
        put(ftp_server.root, path, b"x")
    tarn = start(start_tarn, make_home, ftp_server, "/pub")
    mark_tree(tarn, messages, "d1")  # its file is below: none marked here
    shown = messages["M_N_DIRS1"] % 1
    harness.wait_until(lambda: "Marked: %s," % shown in tarn.lines()[0])
    assert "Marked: %s," % shown in tarn.lines()[0], tarn.dump()
    mark(tarn, "a.txt")
    both = messages["M_MARKED_FILES_AND_DIRS"] % (messages["M_N_FILES1"] % 1, shown)
    harness.wait_until(lambda: "Marked: %s," % both in tarn.lines()[0])
    assert "Marked: %s," % both in tarn.lines()[0], tarn.dump()


@pytest.mark.list_only
def test_moving_through_a_long_listing(start_tarn, ftp_server):
    ftp_server.raw_listing(unix_listing(
        *[listing_line("file%02d" % i, i, date="Jan  1  2020") for i in range(40)]))
    tarn = start_tarn(args=[address(ftp_server)])
    at_path(tarn, "/")
    shows(tarn, lambda: cursor_name(tarn) == "..")
    for i in range(19):
        tarn.press("down")
        shows(tarn, lambda: cursor_name(tarn) == "file%02d" % i)
    # The cursor never goes below offset 18 of the 21 file rows.
    assert names(tarn)[0] == "file00"
    assert tarn.attr(FIRST_ROW + 18, 0) == POINTER
    tarn.press("end")
    shows(tarn, lambda: cursor_name(tarn) == "file39")
    # At the end of the listing the cursor goes down to the last row: none stays empty.
    assert tarn.attr(FIRST_ROW + 20, 0) == POINTER
    assert names(tarn)[0] == "file19" and len(names(tarn)) == 21
    tarn.press("pgup")
    shows(tarn, lambda: cursor_name(tarn) == "file19" and names(tarn)[0] == "file19")
    tarn.press("right")
    shows(tarn, lambda: names(tarn)[0] == "ile19")
    tarn.type(">")  # names shorter than the offset show as empty
    shows(tarn, lambda: "file19" not in tarn.text() and "ile19" not in tarn.text())
    tarn.type("<")
    shows(tarn, lambda: names(tarn)[0] == "ile19")
    tarn.press("home")
    shows(tarn, lambda: cursor_name(tarn) == ".." and "file00" in tarn.text())


@pytest.mark.list_only
def test_views_and_the_control_connection(start_tarn, ftp_server, messages):
    small_listing(ftp_server)
    tarn = start_tarn(args=[address(ftp_server)])
    tarn.wait_for_text("| a.h")
    tarn.press("ctrl-p")
    tarn.wait_for_text(listing_line("a.h", 100, date="Mar  1  2021"))
    tarn.press("ctrl-p")
    tarn.wait_for_text("| a.h")
    tarn.press("space")
    tarn.wait_for_text(harness.cc_header_regex(messages))
    tarn.press("space")
    tarn.wait_for_text("| a.h")


def test_entering_and_leaving_directories(start_tarn, ftp_server, messages):
    (ftp_server.root / "pub" / "linux").mkdir(parents=True)
    (ftp_server.root / "pub" / "linux" / "kernel.tar").write_bytes(b"k" * 10)
    tarn = start_tarn(args=[address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    tarn.press("down", "enter")
    at_path(tarn, "/pub/linux")
    tarn.wait_for_text("kernel.tar")
    tarn.press("down", "enter")  # a file: nothing happens
    time.sleep(0.3)
    at_path(tarn, "/pub/linux")
    tarn.type("[")
    at_path(tarn, "/pub")
    tarn.type("\\")
    at_path(tarn, "/")
    tarn.wait_for_text("| pub")
    tarn.type("]")  # the cursor is on "..", which in "/" stays in "/"
    at_path(tarn, "/")
