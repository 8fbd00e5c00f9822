"""Key bindings and the general commands: exit, the bell for keys nobody
takes, the version box, help, editing the settings file, message boxes."""
import re
import time

import harness
from harness import printf_regex, wait_until


def start_line(messages):
    line = messages["M_RESP_INIT_DONE"]
    return line[3:] if line[:3] in ("[-]", "(-)") else line


def settle(tarn, messages):
    """Waits for the control-connection view with the start line, leaving the
    bookmark browser that a start without arguments may open."""
    no_bookmarks = messages["M_NO_BOOKMARKS"].split("\n")[0]
    browser = messages["M_CURRENT_BOOKMARKS"].strip()
    shown = start_line(messages)

    # Without arguments the browser always opens, after the start line is
    # drawn (first with a "no bookmarks" box when there is no file): wait for
    # it rather than race it.
    if not getattr(tarn, "args", None):
        assert wait_until(lambda: tarn.find(no_bookmarks) or tarn.find(browser)), tarn.dump()
        if tarn.find(no_bookmarks):
            tarn.press("Enter")
            tarn.wait_for_text(browser)
        tarn.press("Esc")
        tarn.wait_for_gone(browser)

    def ready():
        return tarn.find(shown) and tarn.find(harness.cc_header_regex(messages))
    assert wait_until(ready), tarn.dump()


def screen_state(tarn):
    """Every character and attribute on the screen."""
    return [(line, [tarn.attr(r, c) for c in range(tarn.cols)])
            for r, line in enumerate(tarn.lines())]


def test_f10_asks_and_yes_ends_normally(start_tarn, messages):
    tarn = start_tarn(stderr=True)
    settle(tarn, messages)
    tarn.press("F10")
    tarn.wait_for_text(messages["M_REALLY_EXIT"])
    tarn.press("Enter")
    assert tarn.wait_exit() == 0
    assert tarn.stderr().endswith("Normal exit.\n")


def test_esc_and_back_quote_keep_the_program_running(start_tarn, messages):
    tarn = start_tarn()
    settle(tarn, messages)
    before = screen_state(tarn)
    for key in (b"\x1b", b"`"):
        tarn.press("F10")
        tarn.wait_for_text(messages["M_REALLY_EXIT"])
        tarn.write(key)
        tarn.wait_for_gone(messages["M_REALLY_EXIT"])
        assert tarn.alive()
        assert screen_state(tarn) == before


def test_exit_rebound_and_unknown_key_name_reported(start_tarn, make_home, messages):
    home = make_home(overrides={"keys": {"exit": "ctrl-e, nosuchkey"}})
    tarn = start_tarn(home, stderr=True)
    wrong = messages["M_WRONG_KEYNAME"].replace("%s", "nosuchkey")
    errors = messages["M_KEYDEF_ERRORS1"].replace("%d", "1")  # one name: the singular text
    assert wait_until(lambda: errors in tarn.stderr()), tarn.stderr()
    assert wrong in tarn.stderr()
    # The program waits for a key before it opens the screen.
    time.sleep(0.3)
    assert tarn.find(start_line(messages)) is None
    tarn.press("Enter")
    settle(tarn, messages)
    tarn.press("ctrl-e")
    tarn.wait_for_text(messages["M_REALLY_EXIT"])
    tarn.press("Esc")
    tarn.wait_for_gone(messages["M_REALLY_EXIT"])
    # The built-in key stays bound too.
    tarn.press("F10")
    tarn.wait_for_text(messages["M_REALLY_EXIT"])
    tarn.press("Enter")
    assert tarn.wait_exit() == 0


def test_key_nobody_takes_rings_the_bell_once(start_tarn, messages):
    tarn = start_tarn()
    settle(tarn, messages)
    before = tarn.bell_count()
    tarn.type("Z")  # unbound; no quick search in the control-connection view
    assert wait_until(lambda: tarn.bell_count() > before), "no bell"
    time.sleep(0.5)
    assert tarn.bell_count() == before + 1
    assert tarn.alive()


def test_show_version(start_tarn, messages):
    tarn = start_tarn()
    settle(tarn, messages)
    tarn.press("ctrl-w")
    row, _ = tarn.wait_for_text(" 1.20 ")
    assert "Feb 25 1998" in tarn.lines()[row]
    tarn.press("Enter")
    tarn.wait_for_gone(" 1.20 ")
    assert tarn.alive()


def test_main_help_scrolls_and_gives_the_screen_back(start_tarn, messages):
    tarn = start_tarn()
    settle(tarn, messages)
    before = screen_state(tarn)
    lines = messages["M_HLP_MAIN"].split("\n")
    rows, cols = tarn.rows, tarn.cols
    page = rows - 3
    last_top = max(len(lines) - (page - 1), 0)
    width = cols - 7

    def shown_from(top):
        expect = [(lines[top + r - 2] if top + r - 2 < len(lines) else "")[:width].ljust(width)
                  for r in range(2, rows - 2)]
        return wait_until(lambda: [l[4:4 + width] for l in tarn.lines()[2:rows - 2]] == expect, 5)

    tarn.type("H")
    tarn.wait_for_text(messages["M_HELP_ESC_TO_EXIT"])
    assert shown_from(0), tarn.dump()
    tarn.press("PgDn")
    assert shown_from(min(page, last_top)), tarn.dump()
    tarn.press("End")
    assert shown_from(last_top), tarn.dump()
    tarn.press("Esc")
    tarn.wait_for_gone(messages["M_HELP_ESC_TO_EXIT"])
    assert wait_until(lambda: screen_state(tarn) == before, 5), tarn.dump()


def test_f9_edits_the_settings_and_reloads_them(start_tarn, tmp_path, messages):
    # A home whose name holds a blank and a quote reaches the editor as one path.
    editor = tmp_path / "editor.sh"
    # The second time, the file is gone: the run goes on with the settings
    # it had.
    editor.write_text("#!/bin/sh\n"
                      "if [ -e %s ]; then rm \"$1\"; exit; fi\n"
                      "sed -i 's/^controlconn-header *=.*/controlconn-header = 4E/' \"$1\"\n"
                      "echo \"$1\" > %s\n" % (tmp_path / "edited", tmp_path / "edited"))
    editor.chmod(0o755)
    home = harness.make_home(tmp_path / "it's a home",
                             overrides={"colours": {"controlconn-header": "17"},
                                        "options": {"text-editor": str(editor)}})
    tarn = start_tarn(home)
    settle(tarn, messages)
    assert tarn.attr(0, 0) == 0x17
    tarn.press("F9")
    assert wait_until(lambda: tarn.attr(0, 0) == 0x4E and tarn.attr(1, 40) == 0x4E), tarn.dump()
    assert (tmp_path / "edited").read_text() == str(home / ".tarn" / "tarn.ini") + "\n"
    tarn.wait_for_text(start_line(messages))
    tarn.press("F9")
    tarn.wait_for_text(messages["M_SETTINGS_KEPT"].split("\n")[-1])
    tarn.press("Enter")
    tarn.wait_for_text(start_line(messages))
    assert tarn.alive() and tarn.attr(0, 0) == 0x4E


def test_one_line_message_box_is_twenty_wide_and_centred(start_tarn, messages):
    tarn = start_tarn()
    settle(tarn, messages)
    tarn.press("F10")
    text = messages["M_REALLY_EXIT"]
    assert len(text) < 20
    rows, cols = tarn.rows, tarn.cols
    width = 20
    top, left = (rows - 1 - 4) // 2, (cols - width - 2) // 2
    bottom, right = top + 4, left + width + 1
    assert tarn.wait_for_text(text) == (top + 1, left + 1)
    box = tarn.attr(top + 1, left + 1)
    for r in range(top, bottom + 1):
        assert tarn.attr(r, left - 1) != box and tarn.attr(r, right + 1) != box, tarn.dump()
        assert tarn.attr(r, left) == box and tarn.attr(r, right) == box, tarn.dump()
    lines = tarn.lines()
    assert lines[top][left] == messages["M_LU"][0] and lines[bottom][right] == messages["M_RD"][0]
    assert lines[top][left + 1:right] == messages["M_HBAR"][0] * width
    tarn.press("Esc")
