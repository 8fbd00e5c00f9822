"""What a user meets in the first minutes: the quick search after a command
that changed the listing, the histories of the entry fields, the panels
after a resize, at the end and after a sideways scroll, the viewer's line
counts and end mark, windows drawn over a clean screen, and invisible
format characters in names from the server."""
import pytest

import harness
from ftpserver import listing_line

FIRST_ROW = 2
POINTERS = (0x30, 0x31)  # the cursor row's colours (file, directory) in the shipped settings
UTF8 = {"LC_ALL": "C.UTF-8"}

address = harness.ftp_address
at_path = harness.wait_at_path


def shows(tarn, predicate, what=""):
    if not harness.wait_until(predicate):
        raise AssertionError("%s:\n%s" % (what, tarn.dump()))


def row_name(line):
    return line.split("| ", 1)[1].split("  ")[0].strip() if "| " in line else ""


def file_rows(tarn):
    return tarn.lines()[FIRST_ROW:tarn.rows - 2]


def cursor_name(tarn):
    for row in range(FIRST_ROW, tarn.rows - 2):
        if tarn.attr(row, 0) in POINTERS:
            return row_name(tarn.lines()[row])
    return None


def first_line(messages, name):
    return messages[name].split("\n")[0].strip()


def open_at(start_tarn, server, path, **kwargs):
    tarn = start_tarn(args=[address(server, path)], **kwargs)
    at_path(tarn, path)
    return tarn


def make_files(directory, *names, data=b"x"):
    directory.mkdir(parents=True, exist_ok=True)
    for name in names:
        (directory / name).write_bytes(data)


# -- keys and entry fields ----------------------------------------------------

def test_quick_search_starts_afresh_after_a_delete(start_tarn, ftp_server, messages):
    pub = ftp_server.root / "pub"
    make_files(pub, "alpha.txt", "treec.txt", "tree.txt", "zulu.txt")
    (pub / "zzdir").mkdir()
    tarn = open_at(start_tarn, ftp_server, "/pub")
    tarn.type("zz")
    shows(tarn, lambda: cursor_name(tarn) == "zzdir", "no cursor on zzdir")
    tarn.press("f8")
    tarn.wait_for_text(messages["M_REALLY_DELETE_ONE"] % "zzdir")
    tarn.press("enter")
    shows(tarn, lambda: "zzdir" not in tarn.text(), "zzdir still shown")
    assert not (pub / "zzdir").exists()
    tarn.type("treec")
    shows(tarn, lambda: cursor_name(tarn) == "treec.txt"
          and (messages["M_QUICK_SEARCH"] % "treec").strip() in tarn.lines()[-2],
          "the search did not find treec.txt")


def open_field(tarn, keys, prompt):
    for key in keys:
        if len(key) == 1:
            tarn.type(key)
        else:
            tarn.press(key)
    tarn.wait_for_text(prompt.strip())


def test_each_field_has_its_own_history_newest_first(start_tarn, ftp_server, messages):
    for name in ("one", "two"):
        (ftp_server.root / name).mkdir()
    tarn = open_at(start_tarn, ftp_server, "/")
    cd_prompt = messages["M_ENTER_DIRECTORY"]
    for path in ("/one", "/two"):
        open_field(tarn, ["C"], cd_prompt)
        tarn.type(path)
        tarn.press("enter")
        at_path(tarn, path)
    tarn.press("space")  # the control-connection view, where raw commands are typed
    raw_prompt = messages["M_ENTER_VERBATIM_COMMAND"]
    for command in ("NOOP", "pass secret", "SYST"):
        open_field(tarn, ["Q"], raw_prompt)
        tarn.type(command)
        tarn.press("enter")
        tarn.wait_for_gone(raw_prompt.strip())
    shows(tarn, lambda: [c.name for c in ftp_server.log()][-3:] == ["NOOP", "PASS", "SYST"],
          "raw commands not sent")

    def field_row(prompt):
        row, _ = tarn.wait_for_text(prompt.strip())
        return tarn.lines()[row + 1]

    # Up in each field: its own texts, newest first; Up at the oldest stays.
    cases = [(["Q"], raw_prompt, ["SYST", "NOOP", "NOOP"]),
             (["space", "C"], cd_prompt, ["/two", "/one", "/one"])]
    for keys, prompt, seen in cases:
        open_field(tarn, keys, prompt)
        for text in seen:
            tarn.press("up")
            shows(tarn, lambda: field_row(prompt).split("|")[1].strip() == text,
                  "%s: no %s" % (prompt, text))
        tarn.press("esc")
        tarn.wait_for_gone(prompt.strip())


def test_a_resize_end_and_a_new_directory_lay_the_panel_out_again(start_tarn, ftp_server):
    pub = ftp_server.root / "pub"
    make_files(pub, *["file%02d.txt" % i for i in range(30)])
    (pub / "sub").mkdir()
    make_files(pub / "sub", "inner.txt")
    tarn = open_at(start_tarn, ftp_server, "/pub", rows=24, cols=80)
    tarn.press("end")
    shows(tarn, lambda: cursor_name(tarn) == "file29.txt", "End did not reach file29.txt")
    # End: the last entry on the last file row, no row left empty.
    assert all(row_name(line) for line in file_rows(tarn)), tarn.dump()
    assert row_name(file_rows(tarn)[-1]) == "file29.txt"
    for rows, cols in [(12, 60), (24, 80), (40, 100)]:
        tarn.resize(rows, cols)
        shows(tarn, lambda: len(tarn.lines()) == rows and cursor_name(tarn) == "file29.txt"
              and tarn.lines()[-1].strip() == "127.0.0.1:/pub", "not laid out at %dx%d" % (cols, rows))
        shown = [row_name(line) for line in file_rows(tarn)]
        if rows - 4 <= 32:  # more rows than entries leave rows empty only below the last
            assert all(shown) and shown[-1] == "file29.txt", tarn.dump()
        else:
            assert shown[0] == ".." and shown[31] == "file29.txt" and not any(shown[32:]), tarn.dump()
    tarn.resize(24, 80)
    shows(tarn, lambda: len(tarn.lines()) == 24, "no resize")
    # A sideways scroll ends with the directory.
    tarn.press("home", "right", "right")
    shows(tarn, lambda: cursor_name(tarn) == "", "no scroll")  # ".." shifted out of sight
    tarn.press("down")
    shows(tarn, lambda: cursor_name(tarn) == "b", "cursor not on sub")
    tarn.press("enter")
    at_path(tarn, "/pub/sub")
    shows(tarn, lambda: [row_name(line) for line in file_rows(tarn)][:2] == ["..", "inner.txt"],
          "the new directory is shown scrolled")
    tarn.press("right", "right", "enter")
    at_path(tarn, "/pub")  # a directory already read
    shows(tarn, lambda: row_name(file_rows(tarn)[0]) == "..", "the cached directory is shown scrolled")


@pytest.mark.parametrize("data, lines, count", [
    (b"hello\n", ["hello"], 1),
    (b"a\r\nb", ["a", "b"], 2),
    (b"".join(b"line%02d\n" % i for i in range(40)), None, 40),
])
def test_viewer_counts_lines_and_marks_the_end(start_tarn, ftp_server, messages, data, lines, count):
    (ftp_server.root / "f.txt").write_bytes(data)
    tarn = open_at(start_tarn, ftp_server, "/")
    tarn.type("f")
    shows(tarn, lambda: cursor_name(tarn) == "f.txt", "no cursor on f.txt")
    tarn.press("ctrl-v")
    mark = messages["M_VIEWER_END_MARK"]
    shown = min(count, tarn.rows - 1)
    tarn.wait_for_text("%d/%d +0" % (shown, count))
    if lines is not None:
        assert [line.strip() for line in tarn.lines()[1:len(lines) + 1]] == lines
        assert tarn.lines()[len(lines) + 1].strip() == mark
    tarn.press("end")
    tarn.wait_for_text("%d/%d +0" % (count, count))
    # End: the last line right above the mark, which takes the last row.
    shows(tarn, lambda: tarn.lines()[-1].strip() == mark or count < tarn.rows - 2, "no end mark")
    mark_row = next(r for r, line in enumerate(tarn.lines()) if line.strip() == mark)
    assert tarn.lines()[mark_row - 1].strip() == data.decode().split("\n")[count - 1].strip()
    assert not any(line.strip() for line in tarn.lines()[mark_row + 1:])
    tarn.press("esc")


def test_viewing_a_file_of_the_shown_directory_changes_no_directory(start_tarn, ftp_server):
    make_files(ftp_server.root / "pub", "a.txt", data=b"hello\n")
    tarn = open_at(start_tarn, ftp_server, "/pub")
    tarn.type("a")
    shows(tarn, lambda: cursor_name(tarn) == "a.txt", "no cursor on a.txt")
    changes = ftp_server.args("CWD")
    tarn.press("ctrl-v")
    tarn.wait_for_text("1/1 +0")
    # The server is in /pub already: the file is fetched where it is.
    assert ftp_server.args("RETR") == ["a.txt"]
    assert ftp_server.args("CWD") == changes == ["/pub"]
    tarn.press("esc")


# -- windows over a clean screen ---------------------------------------------

def corner_count(tarn):
    """Frames on the screen: each has two corners drawn as a backslash."""
    return tarn.text().count("\\") // 2


def test_a_refusal_box_opens_over_a_clean_screen(start_tarn, ftp_server, messages):
    pub = ftp_server.root / "pub"
    make_files(pub, "a.txt", "b.txt")
    tarn = open_at(start_tarn, ftp_server, "/pub")
    tarn.type("b")
    shows(tarn, lambda: cursor_name(tarn) == "b.txt", "no cursor on b.txt")
    ftp_server.refuse("DELE", "550 b.txt: Permission denied.")
    tarn.press("f8")
    tarn.wait_for_text(messages["M_REALLY_DELETE_ONE"] % "b.txt")
    tarn.press("enter")
    tarn.wait_for_text(messages["M_CANT_DELETE"] % "b.txt")
    assert corner_count(tarn) == 1, tarn.dump()
    assert messages["M_RETRIEVING_FILELIST"][:12] not in tarn.text(), tarn.dump()


def test_a_question_opens_over_a_clean_screen(start_tarn, make_home, ftp_server, messages):
    (ftp_server.root / "big.txt").write_bytes(b"y" * 5000)
    home = make_home()
    cwd = home.parent / "cwd"
    make_files(cwd, "big.txt", data=b"y" * 100)
    tarn = start_tarn(home, [address(ftp_server, "/")], cwd=cwd)
    at_path(tarn, "/")
    tarn.type("b")
    shows(tarn, lambda: cursor_name(tarn) == "big.txt", "no cursor on big.txt")
    tarn.type("D")
    tarn.wait_for_text(messages["M_ENTER_RETRIEVE_AS"].strip())
    tarn.press("enter")
    question = messages["M_REGET_RENAME_CANCEL"].split("\n")[2].strip()
    tarn.wait_for_text(question)
    assert corner_count(tarn) == 1, tarn.dump()
    tarn.press("right", "right", "enter")  # Rename: a prompt at the bottom
    tarn.wait_for_text(messages["M_RENAME_LOCAL_FILE"].strip())
    assert corner_count(tarn) == 1, tarn.dump()
    assert messages["M_STARTING_TRANSFER"] not in tarn.text() and question not in tarn.text(), tarn.dump()
    tarn.press("esc")


def test_transfer_completed_takes_the_whole_bottom_line(start_tarn, make_home, ftp_server, messages):
    make_files(ftp_server.root, "a.txt", "b.txt")
    home = make_home(overrides={"options": {"transfer-pause": "yes"}})
    cwd = home.parent / "cwd"
    cwd.mkdir()
    tarn = start_tarn(home, [address(ftp_server, "/")], cwd=cwd)
    at_path(tarn, "/")
    tarn.type("a")
    shows(tarn, lambda: cursor_name(tarn) == "a.txt", "no cursor on a.txt")
    tarn.type("MM")
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    done = messages["M_TRANSFER_COMPLETED"]
    tarn.wait_for_text(done.strip())
    assert tarn.lines()[-1].rstrip() == done.rstrip(), tarn.dump()
    tarn.press("enter")
    tarn.wait_for_gone(done.strip())


def test_the_bookmark_form_lines_up_with_its_window(start_tarn, make_home, messages):
    home = make_home()
    (home / ".tarn" / "tarn.bmk").write_text("[A]\na.example:/one : */*/ : one\n", "latin-1")
    tarn = start_tarn(home)
    tarn.wait_for_text(first_line(messages, "M_CURRENT_BOOKMARKS"))
    tarn.press("enter")
    tarn.press("insert")
    row, _ = tarn.wait_for_text(messages["M_EDIT1"])
    window_right = tarn.lines()[tarn.rows - 2].rfind("/")  # the window's bottom right corner
    form_top = tarn.lines()[row - 1]
    assert form_top.rstrip().endswith("\\") and len(form_top.rstrip()) - 1 == window_right, tarn.dump()
    tarn.press("esc")


# -- hostile text ------------------------------------------------------------

@pytest.mark.parametrize("name, shown", [
    ("evil\u202etxt.exe", "evil\ufffdtxt.exe"),      # a right-to-left override
    ("a\u2066b\u2069c.txt", "a\ufffdb\ufffdc.txt"),  # an isolate and its end
    ("zero\u200bwidth\ufeff.txt", "zero\ufffdwidth\ufffd.txt"),
])
@pytest.mark.list_only
def test_format_characters_from_the_server_show_as_replacements(start_tarn, ftp_server, name, shown):
    ftp_server.raw_listing(("%s\r\n%s\r\n" % (listing_line("plain.txt", 1), listing_line(name, 2)))
                           .encode("utf-8"))
    tarn = start_tarn(args=[address(ftp_server, "/")], env=UTF8, encoding="utf-8")
    tarn.wait_for_text("plain.txt")
    shows(tarn, lambda: shown in tarn.text(), "no %r" % shown)
    assert not set(tarn.text()) & set("\u202e\u2066\u2069\u200b\ufeff"), tarn.dump()
