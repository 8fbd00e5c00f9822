"""The emulated terminal shows what xterm shows, for the controls that
ncurses sends with TERM=xterm; named keys send xterm's bytes."""
import shutil
import subprocess
from pathlib import Path

import pytest

from harness import HERE, Terminal, wait_until
from terminal import ANSI_NAMES, XtermScreen, XtermStream

ESC = b"\x1b"


def screen_after(data, cols=20, rows=5):
    screen = XtermScreen(cols, rows)
    XtermStream(screen).feed(data)
    return screen


def rows_of(screen):
    return [line.rstrip() for line in screen.display]


# Each case: bytes fed, the rows expected (trailing blanks dropped), and
# cells expected as {(row, col): (fg, bg)}.
CONTROL_CASES = {
    "REP repeats the last character":
        (b"ab\x1b[3bc", ["abbbbc"], {}),
    "REP with colours": (b"\x1b[31;44mx\x1b[4b", ["xxxxx"], {(0, 4): ("red", "blue")}),
    "CBT goes back tab stops":
        (b"\x1b[1;20H\x1b[ZA\x1b[1;20H\x1b[2ZB\x1b[1;3H\x1b[Z<", ["<       B       A"], {}),
    "SU scrolls up, new rows in the current background":
        (b"1\r\n2\r\n3\r\n4\r\n5\x1b[41m\x1b[2S", ["3", "4", "5", "", ""], {(4, 7): ("default", "red")}),
    "SD scrolls down": (b"1\r\n2\r\n3\x1b[T", ["", "1", "2", "3"], {}),
    "SU inside margins": (b"1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[S", ["1", "3", "4", "", "5"], {}),
    "SD inside margins": (b"1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[2T", ["1", "", "", "2", "5"], {}),
    "CSI T with five parameters is mouse tracking": (b"1\x1b[1;2;3;4;5T", ["1"], {}),
    "ECH erases in the current background":
        (b"abcdef\x1b[1;2H\x1b[44m\x1b[3X", ["a   ef"], {(0, 2): ("default", "blue"), (0, 4): ("default", "default")}),
    "ED 2 erases every cell in the background": (b"x\x1b[42m\x1b[2J", [""], {(4, 19): ("default", "green")}),
    "ED 3 keeps the screen": (b"x\x1b[3J", ["x"], {}),
    "EL erases to the end": (b"abcdef\x1b[1;3H\x1b[46m\x1b[K", ["ab"], {(0, 19): ("default", "cyan")}),
    "IL inserts rows in the background":
        (b"1\r\n2\r\n3\x1b[2;1H\x1b[45m\x1b[L", ["1", "", "2", "3"], {(1, 0): ("default", "magenta")}),
    "DL deletes rows": (b"1\r\n2\r\n3\x1b[1;1H\x1b[2M", ["3"], {}),
    "ICH inserts blanks": (b"abcdef\x1b[1;2H\x1b[2@", ["a  bcdef"], {}),
    "DCH deletes characters, blanks come in coloured":
        (b"abcdef\x1b[1;2H\x1b[41m\x1b[2P", ["adef"], {(0, 19): ("default", "red")}),
    "index at the bottom scrolls": (b"1\r\n2\r\n3\r\n4\r\n5\n", ["2", "3", "4", "5", ""], {}),
    "reverse index at the top scrolls": (b"1\x1bM", ["", "1"], {}),
    "alternate screen and back": (b"main\x1b[?1049h\x1b[2;1Halt", ["", "alt"], {}),
    "back to the main screen": (b"main\x1b[?1049halt\x1b[?1049l", ["main"], {}),
    "Latin-1 bytes take one cell each": (b"\xe9t\xe9 \x9b", ["\xe9t\xe9 \ufffd"], {}),
    "bold and colours": (b"\x1b[1;33;41mB", ["B"], {(0, 0): ("brown", "red")}),
    "window title stack control is ignored": (b"\x1b[22;0;0tok", ["ok"], {}),
}


@pytest.mark.parametrize("data,rows,cells", CONTROL_CASES.values(), ids=list(CONTROL_CASES))
def test_xterm_controls(data, rows, cells):
    screen = screen_after(data)
    got = rows_of(screen)
    assert got[:len(rows)] == rows
    assert all(not line for line in got[len(rows):])
    for (row, col), colours in cells.items():
        assert screen.colour(row, col)[:2] == colours, (row, col)


def test_attribute_byte_and_bell():
    term = screen_after(b"\x1b[1;33;41mY\x1b[0m\x1b[37;44mg\x07\x1b[7mr")
    assert term.attr(0, 0) == 0x4E
    assert term.attr(0, 1) == 0x17
    assert term.attr(0, 2) == 0x71  # reverse video swaps the colours
    assert term.bells == 1


def _read_frame(path, rows):
    lines = Path(path).read_bytes().decode("latin-1").split("\n")
    chars = [lines[2 * r] for r in range(rows)]
    colours = [[tuple(int(d) for d in lines[2 * r + 1][3 * c:3 * c + 3])
                for c in range(len(lines[2 * r + 1]) // 3)] for r in range(rows)]
    return chars, colours


def _differences(term, chars, colours):
    out = []
    lines = term.lines()
    for r, expected in enumerate(chars):
        if lines[r] != expected:
            out.append("row %d text:\n  want |%s|\n  got  |%s|" % (r, expected, lines[r]))
        for c, (fg, bg, bold) in enumerate(colours[r]):
            want = (ANSI_NAMES[fg], ANSI_NAMES[bg], bool(bold))
            got = term.colour(r, c)
            # Pair 0 of the C program is the terminal's default colours.
            got = tuple("white" if x == "default" and i == 0 else
                        "black" if x == "default" else x for i, x in enumerate(got[:2])) + (got[2],)
            if got != want:
                out.append("row %d col %d colour: want %s got %s" % (r, c, want, got))
                break
    return out


@pytest.mark.skipif(shutil.which("cc") is None, reason="no C compiler")
@pytest.mark.parametrize("size", [(25, 80), (30, 100)])
def test_screen_matches_what_ncurses_drew(tmp_path, size):
    exe = tmp_path / "frames"
    build = subprocess.run(["cc", "-o", str(exe), str(HERE / "curses_frames.c"), "-lncurses"],
                           capture_output=True, text=True)
    if build.returncode != 0:
        pytest.skip("cannot build the ncurses probe: " + build.stderr[-300:])
    rows, cols = size
    term = Terminal([str(exe)], env={"TERM": "xterm", "PATH": "/usr/bin:/bin", "LC_ALL": "C"},
                    cwd=str(tmp_path), rows=rows, cols=cols)
    try:
        frame = 0
        while True:
            name = tmp_path / ("frame%02d.txt" % frame)
            if not wait_until(lambda: name.exists() or not term.alive()):
                pytest.fail("frame %d not written" % frame)
            if not name.exists():
                break
            chars, colours = _read_frame(name, rows)
            if not wait_until(lambda: not _differences(term, chars, colours), 10):
                pytest.fail("frame %d differs:\n%s\n%s" % (
                    frame, "\n".join(_differences(term, chars, colours)[:10]), term.dump()))
            term.type(" ")
            frame += 1
        assert term.wait_exit() == 0
        assert frame >= 15
        assert b"\x1b[" in term.raw
    finally:
        term.close()


def test_named_keys_send_xterm_bytes(tmp_path):
    """Keys reach the program as xterm sends them, each escape sequence on
    its own even when the next key follows at once."""
    script = ("stty raw -echo; dd bs=1 count=1 2>/dev/null | od -An -tx1; "
              "dd bs=1 count=17 2>/dev/null | od -An -tx1; sleep 5")
    term = Terminal(["/bin/sh", "-c", script], cwd=str(tmp_path))
    try:
        term.press("Esc")
        term.wait_for_text("1b")
        term.press("F1", "F10", "PgDn", "Up")
        term.type("x")
        term.press("Enter")
        got = term.wait_for_text("0d")
        text = " ".join(term.text().split())
        assert "1b 4f 50 1b 5b 32 31 7e 1b 5b 36 7e 1b 5b 41 78 0d" in text, got
    finally:
        term.close()
