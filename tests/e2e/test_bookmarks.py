"""Bookmarks: the browser a start without arguments opens, logging in to a
bookmark, its rows and colours, editing folders and bookmarks with the file
written afterwards, and bookmarking the current site."""
import stat

import pytest

import harness
from harness import ANON_PASSWORD, wait_until

# Attributes of the shipped settings.
BACKGROUND, POINTER, HOSTPATH, HOSTPATH_POINTER = 0x70, 0x30, 0x74, 0x34
LIST_ROW, LIST_COL = 3, 6


def first_line(messages, name, *args):
    text = messages[name] % args if args else messages[name]
    return text.split("\n")[0].strip()


def bookmark_home(make_home, text=None, **kwargs):
    """A HOME whose bookmark file holds text (none when text is None)."""
    home = make_home(**kwargs)
    path = home / ".tarn" / "tarn.bmk"
    if text is not None:
        path.write_text(text, "latin-1")
        path.chmod(0o644)
    return home, path


def saved(messages, body):
    return messages["M_BOOKMARK_FORMAT"] + body


def wait_for_file(path, expected):
    if not wait_until(lambda: path.exists() and path.read_text("latin-1") == expected):
        actual = path.read_text("latin-1") if path.exists() else None
        raise AssertionError("bookmark file is %r, expected %r" % (actual, expected))


def open_browser(start_tarn, home, messages, **kwargs):
    tarn = start_tarn(home, **kwargs)
    tarn.wait_for_text(first_line(messages, "M_CURRENT_BOOKMARKS"))
    return tarn


def open_folder(tarn, messages, name):
    tarn.press("enter")
    tarn.wait_for_text(first_line(messages, "M_FOLDER_TITLE", name))


def answer(tarn, question, yes):
    """Waits for a Yes/No question and answers it."""
    tarn.wait_for_text(question)
    tarn.press(*(["enter"] if yes else ["right", "enter"]))
    tarn.wait_for_gone(question)


def enter_text(tarn, prompt, text):
    """Waits for an entry field and accepts text typed into it."""
    tarn.wait_for_text(prompt.strip())
    tarn.type(text)
    tarn.press("enter")


def wait_for_start_line(tarn, messages):
    line = messages["M_RESP_INIT_DONE"]
    tarn.wait_for_text(line[3:] if line[:3] in ("[-]", "(-)") else line)


def close_browser(tarn, messages, save):
    """Esc from a folder and from the folder list, then the answer to the
    question about saving."""
    tarn.press("esc")
    tarn.wait_for_text(first_line(messages, "M_CURRENT_BOOKMARKS"))
    tarn.press("esc")
    answer(tarn, first_line(messages, "M_BOOKMARKS_CHANGED"), save)


def row(tarn, r):
    return tarn.lines()[LIST_ROW + r][LIST_COL:tarn.cols - 6].rstrip()


# -- logging in ----------------------------------------------------------------

@pytest.mark.parametrize("login, user, password", [
    ("*/*/", "anonymous", ANON_PASSWORD),
    ("alice/secret/", "alice", "secret"),
])
def test_a_chosen_bookmark_logs_in_and_enters_its_directory(
        start_tarn, make_home, ftp_server, messages, login, user, password):
    (ftp_server.root / "sub").mkdir()
    (ftp_server.alice_home / "sub").mkdir()
    home, _ = bookmark_home(make_home, "[Work]\n127.0.0.1:%d/sub : %s : mine\n"
                            % (ftp_server.port, login))
    tarn = open_browser(start_tarn, home, messages)
    tarn.wait_for_text("-> Work")
    open_folder(tarn, messages, "Work")
    tarn.press("enter")
    tarn.wait_for_text(messages["M_SELECT_DIRECTORY"].strip())
    assert tarn.lines()[tarn.rows - 5][6:].startswith("/sub ")
    tarn.press("enter")
    tarn.wait_for_text(" 127.0.0.1:/sub")  # the remote panel's bottom line
    assert ftp_server.lines()[:2] == ["USER " + user, "PASS " + password]
    assert "CWD /sub" in ftp_server.lines()


def test_the_bookmarks_command_and_a_changed_directory(start_tarn, make_home, ftp_server,
                                                        messages):
    (ftp_server.root / "other").mkdir()
    home, _ = bookmark_home(make_home, "[Work]\n127.0.0.1:%d/sub : */*/ : \n" % ftp_server.port)
    tarn = open_browser(start_tarn, home, messages)
    tarn.press("esc")
    tarn.wait_for_gone(first_line(messages, "M_CURRENT_BOOKMARKS"))
    tarn.press("ctrl-b")
    tarn.wait_for_text(first_line(messages, "M_CURRENT_BOOKMARKS"))
    open_folder(tarn, messages, "Work")
    tarn.press("enter")
    enter_text(tarn, messages["M_SELECT_DIRECTORY"], "/other")
    tarn.wait_for_text(" 127.0.0.1:/other")
    assert "CWD /sub" not in ftp_server.lines()


def test_esc_on_the_directory_stays_in_the_control_connection_view(
        start_tarn, make_home, ftp_server, messages):
    home, _ = bookmark_home(make_home, "[Work]\n127.0.0.1:%d/ : */*/ : \n" % ftp_server.port)
    tarn = open_browser(start_tarn, home, messages)
    open_folder(tarn, messages, "Work")
    tarn.press("enter")
    tarn.wait_for_text(messages["M_SELECT_DIRECTORY"].strip())
    tarn.press("esc")
    wait_for_start_line(tarn, messages)
    tarn.wait_for_gone(messages["M_SELECT_DIRECTORY"].strip())
    assert ftp_server.connections() == 0


def test_a_bookmark_without_a_host_is_not_chosen(start_tarn, make_home, messages):
    home, _ = bookmark_home(make_home, "[A]\n:/pub : */*/ : nowhere\n")
    tarn = open_browser(start_tarn, home, messages)
    open_folder(tarn, messages, "A")
    tarn.wait_for_text("nowhere")
    bells = tarn.bell_count()
    tarn.press("enter")
    assert wait_until(lambda: tarn.bell_count() > bells)
    assert tarn.find(first_line(messages, "M_FOLDER_TITLE", "A"))
    assert not tarn.find(messages["M_SELECT_DIRECTORY"].strip())


# -- rows and colours -------------------------------------------------------------

@pytest.mark.parametrize("show", ["yes", "no"])
def test_rows_and_colours(start_tarn, make_home, messages, show):
    home, _ = bookmark_home(make_home, "[F]\nh.example:/pub : */*/ : D\n"
                            "h.example:2121/x : bob/*/ : \n",
                            overrides={"options": {"bmk-show-server-info": show}})
    tarn = open_browser(start_tarn, home, messages)
    assert tarn.attr(LIST_ROW, LIST_COL) == POINTER  # the folder row under the cursor
    assert tarn.attr(LIST_ROW + 1, LIST_COL) == BACKGROUND
    open_folder(tarn, messages, "F")
    server = "bob@h.example:2121 - /x"
    tarn.wait_for_text(server)
    width = tarn.cols - 12
    first = "D   [h.example - /pub]" if show == "yes" else "D"
    assert row(tarn, 0) == first
    assert row(tarn, 1) == server
    lit = range(5, len(first) - 1) if show == "yes" else range(0)  # inside the brackets

    def expect(r, pointer, highlight, stretch):
        attrs = [tarn.attr(LIST_ROW + r, LIST_COL + c) for c in range(width)]
        assert attrs == [highlight if c in stretch else pointer for c in range(width)], r
    expect(0, POINTER, HOSTPATH_POINTER, lit)
    expect(1, BACKGROUND, HOSTPATH, range(len(server)))
    tarn.press("down")
    wait_until(lambda: tarn.attr(LIST_ROW + 1, LIST_COL) == HOSTPATH_POINTER)
    expect(0, BACKGROUND, HOSTPATH, lit)
    expect(1, POINTER, HOSTPATH_POINTER, range(len(server)))


@pytest.mark.parametrize("key, level, page", [("f1", 1, "M_HLP_BOOKMARK1"),
                                              ("?", 2, "M_HLP_BOOKMARK2"),
                                              ("f1", 2, "M_HLP_BOOKMARK2")])
def test_help_pages(start_tarn, make_home, messages, key, level, page):
    home, _ = bookmark_home(make_home, "[F]\nh:/ : */*/ : x\n")
    tarn = open_browser(start_tarn, home, messages)
    if level == 2:
        open_folder(tarn, messages, "F")
    tarn.write(key.encode() if key == "?" else harness.key_bytes(key))
    line = messages[page].split("\n")[3].strip()
    tarn.wait_for_text(line)
    tarn.press("esc")
    tarn.wait_for_gone(line)


# -- editing ----------------------------------------------------------------------

def test_bookmark_edits_are_saved(start_tarn, make_home, messages):
    home, path = bookmark_home(make_home, "[A]\na.example:/one : */*/ : one\n"
                               "b.example:/two : bob/pw/F : two\n[B]\n")
    tarn = open_browser(start_tarn, home, messages)
    open_folder(tarn, messages, "A")
    # Insert: a new bookmark at the end of the folder.
    tarn.press("insert")
    tarn.wait_for_text(messages["M_EDIT1"])
    tarn.type("c.example:2121/three")
    tarn.press("tab")
    tarn.type("carol/*/")
    tarn.press("tab")
    tarn.type("three")
    tarn.press("enter")
    tarn.wait_for_text("three   [carol@c.example:2121 - /three]")
    # U moves it up; ctrl-e edits its description.
    tarn.press("end")
    tarn.type("U")
    wait_until(lambda: row(tarn, 1).startswith("three"))
    tarn.press("ctrl-e")
    tarn.wait_for_text("c.example:2121/three")
    tarn.press("tab", "tab")
    enter_text(tarn, messages["M_EDIT3"], "3")
    tarn.wait_for_text("3   [carol@")
    # Delete the first; D moves the edited one down; < moves it to B.
    tarn.press("home", "delete")
    answer(tarn, messages["M_DELETE_BOOKMARK1"], yes=True)
    wait_until(lambda: row(tarn, 0).startswith("3 "))
    tarn.type("D")
    wait_until(lambda: row(tarn, 1).startswith("3 "))
    tarn.type("<")
    tarn.wait_for_text(messages["M_SELECT_FOLDER"].strip())
    tarn.press("down", "enter")
    tarn.wait_for_gone(messages["M_SELECT_FOLDER"].strip())
    wait_until(lambda: row(tarn, 1) == "")
    close_browser(tarn, messages, save=True)
    wait_for_file(path, saved(messages, "\n[A]\nb.example:/two : bob/pw/F : two\n"
                              "\n[B]\nc.example:2121/three : carol/*/ : 3\n"))
    assert stat.S_IMODE(path.stat().st_mode) == 0o600


def test_folder_edits_are_saved_and_the_last_folder_stays(start_tarn, make_home, messages):
    home, path = bookmark_home(make_home, "[A]\na.example:/ : */*/ : x\n")
    tarn = open_browser(start_tarn, home, messages)
    tarn.press("insert")
    enter_text(tarn, messages["M_NAME_FOLDER"], "Z")
    tarn.wait_for_text("-> Z")
    tarn.press("down", "ctrl-e")
    enter_text(tarn, messages["M_ENTER_FOLDER_TITLE"], "Zed")
    tarn.wait_for_text("-> Zed")
    question = first_line(messages, "M_DELETE_NONEMPTY_FOLDER", "A")
    tarn.press("home", "delete")
    answer(tarn, question, yes=False)
    assert tarn.find("-> A")
    tarn.press("delete")
    answer(tarn, question, yes=True)
    tarn.wait_for_gone("-> A")
    bells = tarn.bell_count()
    tarn.press("delete")  # the last folder is refused
    assert wait_until(lambda: tarn.bell_count() > bells)
    assert tarn.find("-> Zed")
    tarn.press("esc")
    answer(tarn, first_line(messages, "M_BOOKMARKS_CHANGED"), yes=True)
    wait_for_file(path, saved(messages, "\n[Zed]\n"))


def test_declined_changes_leave_the_file_untouched(start_tarn, make_home, messages):
    text = "; mine\n[A]\na.example:/ : */*/ : x\n"
    home, path = bookmark_home(make_home, text)
    before = path.stat()
    tarn = open_browser(start_tarn, home, messages)
    open_folder(tarn, messages, "A")
    tarn.press("delete")
    answer(tarn, messages["M_DELETE_BOOKMARK1"], yes=True)
    tarn.wait_for_gone("a.example")
    close_browser(tarn, messages, save=False)
    wait_for_start_line(tarn, messages)
    assert path.read_text("latin-1") == text
    assert (path.stat().st_mtime_ns, stat.S_IMODE(path.stat().st_mode)) == (before.st_mtime_ns,
                                                                             0o644)


def test_a_bad_line_is_shown_and_dropped_at_the_next_save(start_tarn, make_home, messages):
    # The path is longer than the form is wide: editing keeps it whole.
    entry = "a.example:/%s : */*/ : x\n" % ("p" * 150)
    home, path = bookmark_home(make_home, "[A]\nnot a bookmark\n" + entry)
    tarn = start_tarn(home)
    tarn.wait_for_text("not a bookmark")
    tarn.press("enter")
    tarn.wait_for_text(first_line(messages, "M_CURRENT_BOOKMARKS"))
    open_folder(tarn, messages, "A")
    tarn.type("D")  # nothing below it: no change
    tarn.press("ctrl-e")
    tarn.wait_for_text(messages["M_EDIT3"])
    tarn.press("enter")
    close_browser(tarn, messages, save=True)
    wait_for_file(path, saved(messages, "\n[A]\n" + entry))


@pytest.mark.parametrize("site", ["h.example:/a : b", "h.example:2121", ":/pub"])
def test_a_site_that_cannot_be_stored_keeps_the_form_open(start_tarn, make_home, messages, site):
    text = "[A]\nh:/ : */*/ : x\n"
    home, path = bookmark_home(make_home, text)
    tarn = open_browser(start_tarn, home, messages)
    open_folder(tarn, messages, "A")
    tarn.press("insert")
    tarn.wait_for_text(messages["M_EDIT1"])
    tarn.type(site)
    bells = tarn.bell_count()
    tarn.press("enter")
    assert wait_until(lambda: tarn.bell_count() > bells)
    # The form is drawn again after the bell; wait for it rather than catch it mid-redraw.
    tarn.wait_for_text(messages["M_EDIT1"])
    tarn.wait_for_text(site)
    tarn.press("esc")
    tarn.wait_for_gone(messages["M_EDIT1"])
    tarn.press("esc", "esc")  # nothing changed: no question
    wait_for_start_line(tarn, messages)
    assert path.read_text("latin-1") == text


# -- files that cannot be read or written ------------------------------------------

def test_an_unreadable_file_keeps_the_browser_closed(start_tarn, make_home, messages, tmp_path):
    (tmp_path / "a-file").write_text("")
    blocked = tmp_path / "a-file" / "tarn.bmk"  # below a file: never readable
    home = make_home(overrides={"options": {"bookmarks-file": str(blocked)}})
    tarn = start_tarn(home)
    tarn.wait_for_text(first_line(messages, "M_CANTOPENBOOKMARKS2", blocked), timeout=30)
    tarn.press("enter")
    wait_for_start_line(tarn, messages)
    assert not tarn.find(first_line(messages, "M_CURRENT_BOOKMARKS"))


def test_a_failed_save_keeps_the_old_file(start_tarn, make_home, messages, tmp_path):
    text = "[A]\nh.example:/%s : */*/ : x\n" % ("x" * 2000)
    home, path = bookmark_home(make_home, text)
    # Files may not grow past 1 KiB: the new file fails part way through.
    wrapper = tmp_path / "small-files"
    wrapper.write_text("#!/bin/sh\ntrap '' XFSZ\nulimit -f 1\nexec '%s' \"$@\"\n" % harness.BINARY)
    wrapper.chmod(0o755)
    tarn = open_browser(start_tarn, home, messages, binary=wrapper)
    tarn.press("insert")
    enter_text(tarn, messages["M_NAME_FOLDER"], "B")
    tarn.wait_for_text("-> B")
    tarn.press("esc")
    answer(tarn, first_line(messages, "M_BOOKMARKS_CHANGED"), yes=True)
    tarn.wait_for_text(first_line(messages, "M_CANTOPENBOOKMARKS3"))
    assert tarn.find(str(path)[:60])  # the box is cut at the screen's width
    assert path.read_text("latin-1") == text
    assert sorted(p.name for p in path.parent.iterdir()) == ["english.nls", "tarn.bmk", "tarn.ini"]


# -- bookmarking the current site -------------------------------------------------

def logged_in(tarn, ftp_server, messages, password=None):
    if password:
        enter_text(tarn, messages["M_ENTER_PASSWORD"], password)
    tarn.wait_for_text(" 127.0.0.1:/")


@pytest.mark.parametrize("args, password, login", [
    ([], None, "*/*/"),
    (["alice"], "secret", "alice/*/"),
])
def test_save_bookmark_writes_a_new_private_file(start_tarn, make_home, ftp_server, messages,
                                                 args, password, login):
    home, path = bookmark_home(make_home)
    tarn = start_tarn(home, ["127.0.0.1:%d" % ftp_server.port] + args)
    logged_in(tarn, ftp_server, messages, password)
    tarn.press("f4")
    tarn.wait_for_text(first_line(messages, "M_NO_BOOKMARKS"))
    tarn.press("enter")
    enter_text(tarn, messages["M_ENTER_DESC"], "mine")
    tarn.wait_for_text(messages["M_SELECT_FOLDER"].strip())
    tarn.press("enter")
    default_folder = messages["M_DEFAULT_BMK_FOLDER"]
    wait_for_file(path, saved(messages, "\n[%s]\n127.0.0.1:%d/ : %s : mine\n"
                              % (default_folder, ftp_server.port, login)))
    assert stat.S_IMODE(path.stat().st_mode) == 0o600
    assert "secret" not in path.read_text("latin-1")


# Bookmarks that differ from the site only in directory, user or port.
NEAR_MISSES = ("127.0.0.1:{port}/old : */*/ : other dir\n"
               "127.0.0.1:{port}/ : bob/*/ : other user\n"
               "127.0.0.1:/ : */*/ : other port\n")


@pytest.mark.parametrize("at_logoff, added", [("no", False), ("no", True), ("yes", None)])
def test_a_site_already_bookmarked(start_tarn, make_home, ftp_server, messages, at_logoff, added):
    # Two bookmarks of the very site: one question all the same.
    text = ("[A]\n" + NEAR_MISSES + "127.0.0.1:{port}/ : */*/ : one\n"
            "127.0.0.1:{port}/ : */*/ : two\n").format(port=ftp_server.port)
    home, path = bookmark_home(make_home, text,
                               overrides={"options": {"save-bookmark-at-logoff": at_logoff}})
    tarn = start_tarn(home, ["127.0.0.1:%d" % ftp_server.port])
    logged_in(tarn, ftp_server, messages)
    tarn.press("f4")
    question = first_line(messages, "M_ALREADY_BOOKMARKED", "127.0.0.1", "/")
    if added is None:
        tarn.type("A")  # the next command runs: nothing was asked
        tarn.wait_for_text(messages["M_CONNECTION_OK"])
        assert question not in tarn.raw.decode("latin-1")
        assert path.read_text("latin-1") == text
        return
    answer(tarn, question, yes=added)
    if not added:
        tarn.type("A")
        tarn.wait_for_text(messages["M_CONNECTION_OK"])
        assert path.read_text("latin-1") == text
        return
    enter_text(tarn, messages["M_ENTER_DESC"], "")
    tarn.wait_for_text(messages["M_SELECT_FOLDER"].strip())
    tarn.press("enter")
    wait_for_file(path, saved(messages, "\n" + text + "127.0.0.1:%d/ : */*/ : \n"
                              % ftp_server.port))


def test_near_misses_are_no_duplicates(start_tarn, make_home, ftp_server, messages):
    text = "[A]\n" + NEAR_MISSES.format(port=ftp_server.port)
    home, path = bookmark_home(make_home, text)
    tarn = start_tarn(home, ["127.0.0.1:%d" % ftp_server.port])
    logged_in(tarn, ftp_server, messages)
    tarn.press("f4")
    enter_text(tarn, messages["M_ENTER_DESC"], "")
    tarn.wait_for_text(messages["M_SELECT_FOLDER"].strip())
    tarn.press("enter")
    wait_for_file(path, saved(messages, "\n" + text + "127.0.0.1:%d/ : */*/ : \n"
                              % ftp_server.port))
    assert messages["M_ALREADY_BOOKMARKED"].split("%")[0].strip() not in tarn.raw.decode("latin-1")


@pytest.mark.parametrize("bad_lines", [1, 40])
def test_bad_lines_make_one_box(start_tarn, make_home, messages, bad_lines):
    bad = ["h:0/pub : */*/ : port zero"] + ["junk %d" % i for i in range(bad_lines - 1)]
    home, _ = bookmark_home(make_home, "[Work]\nh:/a : */*/ : good\n" + "\n".join(bad) + "\n")
    tarn = start_tarn(home)
    if bad_lines == 1:
        tarn.wait_for_text(first_line(messages, "M_BAD_BOOKMARK_ENTRY"))
    else:
        tarn.wait_for_text(first_line(messages, "M_BAD_BOOKMARK_ENTRIES", bad_lines, bad[0]))
    tarn.wait_for_text(bad[0])
    tarn.press("enter")
    tarn.wait_for_text(first_line(messages, "M_CURRENT_BOOKMARKS"))
    assert "junk" not in tarn.text() and bad[0] not in tarn.text()
