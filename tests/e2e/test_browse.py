"""Browsing the server: the directory cache (a cached directory costs no
command), the first directory change, active and passive listings, the
listing forms of other server systems in the parsed and raw views, and a
listing whose data connection breaks."""
import time

import pytest

import harness
from ftpserver import listing_line, unix_listing

# About LIST and its listings: pyftpdlib offers MLSD, which these tarns do not use.
pytestmark = pytest.mark.list_only


def address(server, path="/"):
    return "ftp://127.0.0.1:%d%s" % (server.port, path)


def make_tree(server):
    """/pub with readme.txt and linux/, /pub/linux with kernel.tar."""
    linux = server.root / "pub" / "linux"
    linux.mkdir(parents=True)
    (server.root / "pub" / "readme.txt").write_text("read me\n")
    (linux / "kernel.tar").write_bytes(b"k" * 4321)


def at_path(tarn, path, timeout=None):
    """Waits for the remote panel's bottom line to name path."""
    want = "127.0.0.1:" + path

    def shown():
        lines = tarn.lines()
        return lines[-1].strip() == want
    if not harness.wait_until(shown, timeout):
        raise AssertionError("not at %s:\n%s" % (path, tarn.dump()))


def change_to(tarn, messages, target):
    """The change-directory command with a typed target."""
    tarn.type("C")
    tarn.wait_for_text(messages["M_ENTER_DIRECTORY"].strip())
    tarn.type(target)
    tarn.press("enter")
    tarn.wait_for_gone(messages["M_ENTER_DIRECTORY"].strip())


def quiet_server(server, seconds=0.5):
    """The commands that arrive within a short while."""
    time.sleep(seconds)
    return server.lines()


def test_cached_directories_cost_no_command(start_tarn, ftp_server, messages):
    make_tree(ftp_server)
    tarn = start_tarn(args=[address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    assert ftp_server.args("CWD") == ["/pub"]
    assert ftp_server.args("LIST") == ["-lLa"]  # Unix servers get the options

    change_to(tarn, messages, "/pub/linux")
    at_path(tarn, "/pub/linux")
    tarn.wait_for_text("kernel.tar")
    assert ftp_server.args("CWD")[-1] == "/pub/linux"

    ftp_server.clear_log()
    change_to(tarn, messages, "..")
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    change_to(tarn, messages, "linux")
    at_path(tarn, "/pub/linux")
    tarn.wait_for_text("kernel.tar")
    assert quiet_server(ftp_server) == []


def test_refused_cwd_keeps_the_panel(start_tarn, ftp_server, messages):
    make_tree(ftp_server)
    tarn = start_tarn(args=[address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    change_to(tarn, messages, "nosuchdir")
    ftp_server.wait_for_command("CWD", 2)
    assert ftp_server.args("CWD")[-1] == "/pub/nosuchdir"
    quiet_server(ftp_server)
    assert len(ftp_server.args("LIST")) == 1
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")


def test_keys_of_no_use_change_nothing(start_tarn, ftp_server, messages):
    """F2 in an entry field keeps its text; Z, shown nowhere, and Ctrl-U,
    a key of the local panel, do nothing in the remote panel."""
    make_tree(ftp_server)
    tarn = start_tarn(args=[address(ftp_server, "/pub/linux")])
    at_path(tarn, "/pub/linux")
    tarn.press("ctrl-u")
    tarn.type("Z")
    tarn.type("C")
    tarn.wait_for_text(messages["M_ENTER_DIRECTORY"].strip())
    tarn.press("F2", "End")  # the field still holds /pub/linux
    tarn.type("/..")
    tarn.press("enter")
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    assert ftp_server.args("STOR") == []


def test_broken_listing_leaves_the_cache_and_no_temporary_file(start_tarn, make_home,
                                                                ftp_server, messages):
    make_tree(ftp_server)
    home = make_home()
    tarn = start_tarn(home, [address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    ftp_server.abort_list(partial=unix_listing(listing_line("half.txt", 10)))
    change_to(tarn, messages, "/pub/linux")
    ftp_server.wait_for_command("LIST", 2)
    quiet_server(ftp_server)
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    assert "half.txt" not in tarn.text()
    assert list((home.parent / "tmp").iterdir()) == []

    # Not cached: the next visit asks the server again.
    change_to(tarn, messages, "/pub/linux")
    ftp_server.wait_for_command("LIST", 3)
    at_path(tarn, "/pub/linux")
    tarn.wait_for_text("kernel.tar")
    assert list((home.parent / "tmp").iterdir()) == []


def test_relative_first_target_goes_to_the_server(start_tarn, ftp_server, messages):
    make_tree(ftp_server)
    # The login's listing breaks, so no directory has been entered yet.
    ftp_server.abort_list()
    tarn = start_tarn(args=[address(ftp_server, "/")])
    ftp_server.wait_for_command("LIST")
    tarn.wait_for_text("426")
    ftp_server.clear_log()
    change_to(tarn, messages, "pub")
    ftp_server.wait_for_command("LIST")
    names = [c.name for c in ftp_server.log()]
    assert ftp_server.lines()[0] == "CWD pub"
    assert names[1] == "PWD"
    tarn.wait_for_text("226 ")  # keys pressed during the listing are dropped
    tarn.press("space")  # from the control-connection view to the panel
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")


@pytest.mark.parametrize("pasv, command", [("yes", "PASV"), ("no", "PORT")])
def test_listing_over_passive_or_active_connection(start_tarn, make_home, ftp_server,
                                                   pasv, command):
    make_tree(ftp_server)
    home = make_home(overrides={"firewalling": {"use-PASV-mode": pasv}})
    tarn = start_tarn(home, [address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    names = [c.name for c in ftp_server.log()]
    assert names[names.index("LIST") - 1] == command
    assert {"PASV", "PORT"} - {command} - set(names) == {"PASV", "PORT"} - {command}


def test_passive_reply_naming_another_address_still_lists(start_tarn, make_home, ftp_server):
    make_tree(ftp_server)
    ftp_server.pasv_address("127.0.0.2")
    home = make_home(overrides={"firewalling": {"use-PASV-mode": "yes"}})
    tarn = start_tarn(home, [address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    assert "PASV" in [c.name for c in ftp_server.log()]


def columns(*parts):
    """A line with each text placed at its column."""
    line = ""
    for col, text in parts:
        line = line.ljust(col)[:col] + text + line[col + len(text):]
    return line


NT_LINES = [
    columns((0, "06-23-97"), (10, "01:59PM"), (24, "<DIR>"), (39, "Docs")),
    columns((0, "06-23-97"), (10, "10:05AM"), (34, "1024"), (39, "notes.txt")),
]
OS2_LINES = [
    columns((13, "0"), (29, "DIR"), (35, "06-23-97"), (46, "13:59"), (53, "Programs")),
    columns((14, "4096"), (35, "06-23-97"), (46, "09:15"), (53, "config.sys")),
]
UNISYS_LINES = [
    "REPORT FTPDATA 4096 06/23/97 13:59",
    "LEDGER DATA 512 06/22/97 09:15",
]
UNIX_BY_NT_LINES = [
    listing_line("shared", directory=True, date="Jun 23  1997"),
    listing_line("setup.exe", 2048, date="Jun 23  1997"),
]


@pytest.mark.parametrize("syst, lines, rows", [
    ("215 Windows_NT version 4.0", NT_LINES,
     [("Jun 23 ", "Docs"), ("Jun 23 ", "1,024", "notes.txt")]),
    ("215 OS/2 operating system", OS2_LINES,
     [("Jun 23 ", "Programs"), ("Jun 23 ", "4,096", "config.sys")]),
    ("215 A Series FTP version 4", UNISYS_LINES,
     [("Jun 23 ", "4,096", "REPORT"), ("Jun 22 ", "512", "LEDGER")]),
    # A Windows NT server that lists like Unix, owner and group included.
    ("215 Windows_NT version 4.0", UNIX_BY_NT_LINES,
     [("Jun 23 ", "shared"), ("Jun 23 ", "2,048", "setup.exe")]),
], ids=["nt", "os2", "unisys", "nt-unix"])
def test_listing_forms_in_parsed_and_raw_view(start_tarn, ftp_server, syst, lines, rows):
    ftp_server.syst_reply = syst
    ftp_server.raw_listing(unix_listing(*lines))
    tarn = start_tarn(args=[address(ftp_server, "/")])
    at_path(tarn, "/")
    assert ftp_server.args("LIST") == [""]  # options are for Unix servers only
    # Windows NT and OS/2 servers name their directories themselves: PWD
    # follows the CWD.
    names = [c.name for c in ftp_server.log()]
    assert ("PWD" in names) == ("A Series" not in syst)
    assert names.index("CWD") < names.index("LIST")
    for parts in rows:
        row = tarn.wait_for_text(parts[-1])[0]
        shown = tarn.lines()[row]
        for part in parts:
            assert part in shown, tarn.dump()
        assert "1997" in shown, tarn.dump()

    tarn.press("ctrl-p")  # the raw view: the lines as the server sent them
    for line in lines:
        tarn.wait_for_text(line.rstrip()[:tarn.cols])


def test_reread_shows_a_new_file(start_tarn, ftp_server, messages):
    make_tree(ftp_server)
    tarn = start_tarn(args=[address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    (ftp_server.root / "pub" / "later.txt").write_text("new\n")
    tarn.type("F")  # useflags: no more LIST options
    tarn.press("ctrl-r")
    ftp_server.wait_for_command("LIST", 2)
    tarn.wait_for_text("later.txt")
    at_path(tarn, "/pub")
    assert ftp_server.args("LIST") == ["-lLa", ""]


def test_marking_an_unseen_tree_walks_it_once(start_tarn, ftp_server, messages):
    deepest = ftp_server.root / "tree" / "a" / "b" / "c"
    deepest.mkdir(parents=True)
    (ftp_server.root / "tree" / "top.txt").write_text("t\n")
    for directory, name in ((deepest.parent.parent, "f1"), (deepest.parent, "f2"), (deepest, "f3")):
        (directory / name).write_text(name + "\n")
    tarn = start_tarn(args=[address(ftp_server, "/tree")])
    at_path(tarn, "/tree")
    tarn.wait_for_text("top.txt")
    tarn.press("down")  # from ".." to the directory a
    tarn.type("M")
    tarn.wait_for_text(messages["M_WALK_TREE"].split("%s")[0].strip().split("\n")[0])
    tarn.press("enter")
    statistics = harness.printf_regex(messages["M_MARKED_STATISTICS"].split("\n")[0])
    tarn.wait_for_text(statistics)
    tarn.press("enter")
    at_path(tarn, "/tree")
    # Every directory entered once, and back where the walk began.
    assert ftp_server.args("CWD") == ["/tree", "/tree/a", "/tree/a/b", "/tree/a/b/c"]
    assert len(ftp_server.args("LIST")) == 4
