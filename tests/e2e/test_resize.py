"""A terminal that changes size: the panels, the control-connection view,
open windows and the transfer status screen are laid out again at once, a
window too small to draw in asks for a larger one, and nothing typed or
transferred is lost on the way."""
import pytest

import harness

POINTERS = (0x30, 0x31)  # the cursor row's colours (file, directory) in the shipped settings
FIRST_ROW = 2


def address(server, path="/"):
    return "ftp://127.0.0.1:%d%s" % (server.port, path)


def many_files(server, count=60):
    pub = server.root / "pub"
    pub.mkdir()
    for i in range(count):
        (pub / ("file%02d.txt" % i)).write_text("x" * i)


def shows(tarn, predicate, what):
    if not harness.wait_until(predicate):
        raise AssertionError("%s:\n%s" % (what, tarn.dump()))


def panel_fits(tarn, bottom):
    """Frame lines across the whole width at rows 1 and rows - 2, and the
    bottom line as given (cut at the screen's edge)."""
    lines = tarn.lines()
    return (len(lines) == tarn.rows and lines[1] == "-" * tarn.cols
            and lines[-2].startswith("-" * 4) and lines[-1].strip() == bottom[:tarn.cols].strip())


def cursor_name(tarn):
    for row in range(FIRST_ROW, tarn.rows - 2):
        if tarn.attr(row, 0) in POINTERS:
            return tarn.lines()[row].split("| ", 1)[1].strip()
    return None


def resize_panel(tarn, rows, cols, bottom):
    tarn.resize(rows, cols)
    shows(tarn, lambda: panel_fits(tarn, bottom), "panel not laid out for %dx%d" % (cols, rows))


def box_is_centred(tarn, text):
    """The framed box holding text has as much room left as right."""
    row, col = tarn.wait_for_text(text)
    line = tarn.lines()[row]
    left, right = line.rfind("|", 0, col), line.find("|", col)
    return left >= 0 and right > left and abs(left - (tarn.cols - 1 - right)) <= 1


@pytest.fixture
def in_pub(start_tarn, ftp_server):
    many_files(ftp_server)
    tarn = start_tarn(args=[address(ftp_server, "/pub")])
    tarn.wait_for_text("file00.txt")
    return tarn


def test_remote_panel_keeps_the_cursor_in_view(in_pub):
    tarn = in_pub
    tarn.press(*["down"] * 40)
    shows(tarn, lambda: cursor_name(tarn) == "file39.txt", "cursor not on file39.txt")
    for rows, cols, after in [(14, 50, "file40.txt"), (40, 120, "file41.txt"), (25, 80, "file42.txt")]:
        resize_panel(tarn, rows, cols, "127.0.0.1:/pub")
        shows(tarn, lambda: cursor_name(tarn) is not None, "no cursor row at %dx%d" % (cols, rows))
        tarn.press("down")  # the program still answers keys
        shows(tarn, lambda: cursor_name(tarn) == after, "cursor not on %s" % after)
    assert "60 files" in tarn.lines()[0]


@pytest.mark.list_only
def test_local_panel_and_control_view_follow(in_pub, messages):
    tarn = in_pub
    tarn.press("tab")
    cwd = str(tarn.cwd)
    shows(tarn, lambda: tarn.lines()[-1].strip() == cwd, "no local panel")
    resize_panel(tarn, 12, 45, cwd)
    tarn.press("tab")
    resize_panel(tarn, 30, 90, "127.0.0.1:/pub")
    tarn.press("space")
    title = messages["M_CCLINES"].split("%d")[0].strip()
    shows(tarn, lambda: title in tarn.lines()[0], "no control-connection view")
    tarn.resize(20, 70)
    shows(tarn, lambda: tarn.lines()[1] == "-" * 70 and "LIST" in tarn.text(),
          "control-connection view not laid out again")


@pytest.mark.parametrize("keys, marker", [
    (["ctrl-l"], "Log off from 127.0.0.1?"),      # a question box
    (["H"], None),                               # the help window
    (["down"] * 6 + ["ctrl-v"], "xxxxx"),          # the viewer, on file05.txt
])
def test_open_window_is_laid_out_again_and_closes_cleanly(in_pub, messages, keys, marker):
    tarn = in_pub
    if keys == ["ctrl-l"]:
        marker = messages["M_REALLY_LOGOFF"] % "127.0.0.1"
    elif keys == ["H"]:
        marker = messages["M_HELP_ESC_TO_EXIT"].strip()
    for key in keys:
        tarn.type(key) if len(key) == 1 else tarn.press(key)
    tarn.wait_for_text(marker)
    for rows, cols in [(15, 50), (35, 110)]:
        tarn.resize(rows, cols)
        shows(tarn, lambda: tarn.find(marker) and len(tarn.lines()) == rows, "window lost")
        if keys == ["ctrl-l"]:
            shows(tarn, lambda: box_is_centred(tarn, marker), "box not centred")
        elif keys == ["H"]:
            shows(tarn, lambda: tarn.lines()[rows - 2][cols - 3] == "/", "help frame not at the bottom")
    tarn.press("esc")
    shows(tarn, lambda: panel_fits(tarn, "127.0.0.1:/pub") and tarn.find(marker) is None
          and cursor_name(tarn) is not None, "panel not drawn after the window closed")


def test_entry_field_keeps_what_was_typed(in_pub, messages):
    tarn = in_pub
    tarn.type("C")
    prompt = messages["M_ENTER_DIRECTORY"].strip()
    tarn.wait_for_text(prompt)
    tarn.type("/pu")
    tarn.resize(18, 60)
    shows(tarn, lambda: tarn.lines()[18 - 5][6:9] == "/pu" and tarn.find(prompt)
          and tarn.cursor()[:2] == (18 - 5, 9), "field not redrawn")
    tarn.type("b")
    tarn.press("enter")
    shows(tarn, lambda: panel_fits(tarn, "127.0.0.1:/pub"), "panel not back")


def test_bookmark_browser_is_laid_out_again(start_tarn, make_home, messages):
    home = make_home()
    (home / ".tarn" / "tarn.bmk").write_text("[Work]\nh:/a : */*/ : one\n[Play]\nh:/b : */*/ : two\n")
    tarn = start_tarn(home)
    tarn.wait_for_text("-> Work")
    tarn.resize(14, 50)
    shows(tarn, lambda: tarn.find("-> Play") and tarn.lines()[12][4] == "\\", "browser frame not redrawn")
    tarn.press("down", "enter")
    tarn.wait_for_text("two")
    tarn.resize(25, 80)
    shows(tarn, lambda: tarn.find("two") and tarn.lines()[23][4] == "\\", "folder not redrawn")


def test_too_small_window_waits_and_keeps_the_keys(in_pub, messages):
    tarn = in_pub
    notice = messages["M_SCREEN_TOO_SMALL"] % (40, 10)
    tarn.resize(8, 30)
    shows(tarn, lambda: tarn.lines()[4].strip() == notice[:30].strip(), "no notice")
    tarn.press("down", "down", "down")
    tarn.resize(20, 39)
    shows(tarn, lambda: tarn.find(notice), "notice gone at 39 columns")
    assert cursor_name(tarn) is None
    resize_panel(tarn, 24, 80, "127.0.0.1:/pub")
    shows(tarn, lambda: cursor_name(tarn) == "file02.txt", "keys typed while small were lost")


def test_transfer_goes_on_through_resizes(start_tarn, ftp_server, messages):
    data = bytes(range(256)) * 2400  # about ten seconds at the throttled rate
    (ftp_server.root / "big.bin").write_bytes(data)
    ftp_server.throttle(60000)
    tarn = start_tarn(args=["-f", address(ftp_server, "/big.bin")])
    label = messages["M_TRANSFER_IMAGE01_ONE"].strip()  # one file: "1 file in this transfer"
    tarn.wait_for_text(label)
    # 30 rows: the blocks move down one row for every five rows beyond 25.
    tarn.resize(30, 100)
    shows(tarn, lambda: tarn.find(label) == (3, 13) and tarn.lines()[29] == "-" * 100,
          "transfer screen not laid out for 100x30")
    # Lower screens pack the blocks, then keep only the file's block, the rate and the keys.
    help_line = messages["M_TRANSFER_IMAGE14"]
    for rows, cols, label, at, help_row in [(20, 80, label, (1, 13), 17),
                                           (12, 40, messages["M_TRANSFER_IMAGE06"], (3, 13), 8)]:
        tarn.resize(rows, cols)
        shows(tarn, lambda: tarn.find(label) == at and tarn.lines()[-1] == "-" * cols
              and tarn.lines()[help_row][1:cols - 1] == help_line[:cols - 2].ljust(cols - 2),
              "transfer screen not laid out for %dx%d" % (cols, rows))
    assert tarn.find(messages["M_TRANSFER_IMAGE01_ONE"]) is None
    tarn.resize(8, 30)
    shows(tarn, lambda: tarn.find(messages["M_SCREEN_TOO_SMALL"][:10]), "no notice")
    tarn.resize(25, 80)
    fetched = tarn.cwd / "big.bin"
    assert harness.wait_until(lambda: fetched.exists() and fetched.read_bytes() == data, timeout=60)
    assert ftp_server.args("RETR") == ["big.bin"]
    shows(tarn, lambda: panel_fits(tarn, "127.0.0.1:/"), "panel not back after the transfer")
