"""UTF-8 names in a UTF-8 locale: the panels draw them by characters (wide
characters two columns, a broken byte one replacement character), cut them
at the panel edge and at the horizontal offset without splitting one, and
the quick search and the viewer's search find them."""
import pytest
from wcwidth import wcwidth

import harness
from ftpserver import listing_line

UTF8 = {"LC_ALL": "C.UTF-8"}
LONG = "長い名前の日本語ファイル名はとても長くて画面の端を越えてしまう.txt"
NAMES = ["café.txt", "中文名.txt", "plain.txt", LONG]
BROKEN = b"bad\xffname.txt"  # shown with a replacement character
FOUND = 0x0C  # the viewer's found-text colour in the shipped settings


def raw_lines():
    lines = [listing_line(n, 100 + i).encode("utf-8") for i, n in enumerate(NAMES)]
    lines.append(listing_line("X", 7).encode("latin-1")[:-1] + BROKEN)
    return lines


def width(text):
    return sum(max(wcwidth(c), 0) for c in text)


def cut(text, columns):
    """text cut to columns without splitting a character, as the panel does."""
    out, used = "", 0
    for c in text:
        if used + width(c) > columns:
            break
        out += c
        used += width(c)
    return out


@pytest.fixture
def tarn(start_tarn, ftp_server):
    ftp_server.raw_listing(b"".join(line + b"\r\n" for line in raw_lines()))
    tarn = start_tarn(args=["ftp://127.0.0.1:%d/" % ftp_server.port], env=UTF8, encoding="utf-8")
    tarn.wait_for_text("plain.txt")
    return tarn


def rows_shown(tarn):
    return tarn.lines()[2:tarn.rows - 2]


def shows(tarn, predicate, what):
    if not harness.wait_until(predicate):
        raise AssertionError("%s:\n%s" % (what, tarn.dump()))


def every_row_fills_the_width(tarn):
    return all(width(line) == tarn.cols for line in tarn.lines())


@pytest.mark.list_only
@pytest.mark.parametrize("offset", [0, 2, 5])
def test_parsed_view_lines_up_at_every_offset(tarn, offset):
    tarn.press(*["right"] * offset)
    names = [n.encode().decode() for n in NAMES] + [BROKEN.decode("utf-8", "replace")]

    def lined_up():
        rows = [r for r in rows_shown(tarn) if " | " in r and r[:12].strip()]  # not "..": no date
        bars = {width(r[:r.index(" | ")]) for r in rows}
        shown = sorted(r.split(" | ", 1)[1].rstrip() for r in rows)
        want = sorted(cut(n[offset:], tarn.cols - 27).rstrip() for n in names)
        return len(rows) == 5 and bars == {24} and shown == want and every_row_fills_the_width(tarn)
    shows(tarn, lined_up, "names not shown by characters at offset %d" % offset)


@pytest.mark.list_only
@pytest.mark.parametrize("offset", [0, 3])
def test_raw_view_shows_the_lines_by_characters(tarn, offset):
    tarn.press("ctrl-p")
    tarn.press(*["right"] * offset)
    want = sorted(cut(line.decode("utf-8", "replace")[offset:], tarn.cols).rstrip() for line in raw_lines())

    def shown():
        rows = sorted(r.rstrip() for r in rows_shown(tarn) if "group" in r)
        return rows == want and every_row_fills_the_width(tarn)
    shows(tarn, shown, "raw lines not shown by characters at offset %d" % offset)


@pytest.mark.list_only
def test_quick_search_finds_a_utf8_name(tarn):
    tarn.write("中".encode())
    row, _ = tarn.wait_for_text("中文名.txt")
    shows(tarn, lambda: tarn.attr(row, 0) == 0x30, "cursor not on the name")
    shows(tarn, lambda: tarn.find("Search: 中"), "search text not shown")


def test_viewer_search_marks_utf8_text(start_tarn, ftp_server, messages):
    (ftp_server.root / "notes.txt").write_text("first line\n価格 café au lait\nlast\n", "utf-8")
    tarn = start_tarn(args=["ftp://127.0.0.1:%d/" % ftp_server.port], env=UTF8, encoding="utf-8")
    tarn.wait_for_text("notes.txt")
    tarn.press("down", "ctrl-v")
    tarn.wait_for_text("first line")
    tarn.press("ctrl-f")
    tarn.wait_for_text(messages["M_ENTER_SEARCHSTRING"].strip())
    tarn.write("café".encode())
    tarn.press("enter")
    # A short file stays where it is; the marked text starts after the five
    # columns of "価格 " and takes the four of "café".
    marked = [False] + [True] * 4 + [False] * 2
    shows(tarn, lambda: [tarn.attr(2, col) == FOUND for col in range(4, 11)] == marked, "text not marked")
    assert tarn.lines()[2].startswith("価格 café")
