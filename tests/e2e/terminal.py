"""A terminal emulator on pyte that shows what a real xterm shows.

ncurses, for TERM=xterm, sends controls that pyte 0.8 ignores or gets wrong:
REP (CSI n b), CBT (CSI n Z), SU (CSI n S), SD (CSI n T), the alternate
screen (CSI ? 1049 h/l), and it relies on back-colour erase (bce) for every
erase, insert, delete and scroll.  XtermScreen and XtermStream fill those gaps.
"""
from collections import defaultdict

import pyte
from pyte.screens import Margins, StaticDefaultDict

# pyte's colour names in ANSI order; index = the colour number of SGR 30-37.
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
# PC attribute colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red,
# 5 magenta, 6 brown, 7 grey) for pyte's colour names.
PC_COLOUR = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4,
             "magenta": 5, "brown": 6, "white": 7}

# C1 controls cannot be shown; xterm in UTF-8 mode shows a replacement
# character for such a byte, and so do we.
_C1_TO_REPLACEMENT = {c: 0xFFFD for c in range(0x80, 0xA0)}

_ALT_SCREEN_MODES = (47, 1047, 1049)


class XtermScreen(pyte.Screen):
    """pyte.Screen plus the xterm behaviour that ncurses relies on."""

    def __init__(self, columns, lines):
        self.last_graphic = None
        self.alt_saved = None  # (main buffer, cursor) while the alternate screen is on
        self.bells = 0
        super().__init__(columns, lines)

    # -- helpers -------------------------------------------------------
    def _blank(self):
        """An erased cell: xterm (bce) erases in the current colours."""
        return self.cursor.attrs._replace(data=" ")

    def _blank_line(self):
        return StaticDefaultDict(self._blank())

    def _new_buffer(self):
        return defaultdict(lambda: StaticDefaultDict(self.default_char))

    def _region(self):
        return self.margins or Margins(0, self.lines - 1)

    def _scroll(self, top, bottom, count):
        """Moves rows top..bottom up by count (down when negative); the rows
        that come in are blank in the current colours."""
        height = bottom - top + 1
        count = max(-height, min(height, count))
        if count == 0:
            return
        old = [self.buffer[y] for y in range(top, bottom + 1)]
        fresh = [self._blank_line() for _ in range(abs(count))]
        new = old[count:] + fresh if count > 0 else fresh + old[:count]
        for offset, line in enumerate(new):
            self.buffer[top + offset] = line
        self.dirty.update(range(top, bottom + 1))

    def _row_cells(self, y):
        line = self.buffer[y]
        return [line[x] for x in range(self.columns)]

    def _set_row(self, y, cells):
        line = StaticDefaultDict(self.buffer[y].default)
        for x, cell in enumerate(cells[:self.columns]):
            line[x] = cell
        self.buffer[y] = line
        self.dirty.add(y)

    # -- text ----------------------------------------------------------
    def draw(self, data):
        data = data.translate(_C1_TO_REPLACEMENT)
        if data:
            self.last_graphic = data[-1]
        super().draw(data)

    def repeat_last(self, count=None, *rest, **kwargs):
        """REP: the last graphic character again, count times."""
        if self.last_graphic is not None:
            self.draw(self.last_graphic * (count or 1))

    def bell(self, *args):
        self.bells += 1

    def cursor_back_tab(self, count=None, *rest, **kwargs):
        """CBT: back to the previous tab stop, count times."""
        for _ in range(count or 1):
            stops = [s for s in self.tabstops if s < self.cursor.x]
            self.cursor.x = max(stops) if stops else 0

    # -- scrolling, insert and delete with back-colour erase -------------
    def index(self):
        top, bottom = self._region()
        if self.cursor.y == bottom:
            self._scroll(top, bottom, 1)
        else:
            self.cursor_down()

    def reverse_index(self):
        top, bottom = self._region()
        if self.cursor.y == top:
            self._scroll(top, bottom, -1)
        else:
            self.cursor_up()

    def scroll_up(self, count=None, *rest, **kwargs):
        """SU: the region's contents move up count rows."""
        top, bottom = self._region()
        self._scroll(top, bottom, count or 1)

    def scroll_down(self, count=None, *rest, **kwargs):
        """SD: the region's contents move down count rows.  With more than
        one parameter CSI T is xterm's mouse highlight tracking: ignored."""
        if rest:
            return
        top, bottom = self._region()
        self._scroll(top, bottom, -(count or 1))

    def insert_lines(self, count=None):
        top, bottom = self._region()
        if top <= self.cursor.y <= bottom:
            self._scroll(self.cursor.y, bottom, -(count or 1))
            self.carriage_return()

    def delete_lines(self, count=None):
        top, bottom = self._region()
        if top <= self.cursor.y <= bottom:
            self._scroll(self.cursor.y, bottom, count or 1)
            self.carriage_return()

    def insert_characters(self, count=None):
        x, n = self.cursor.x, count or 1
        cells = self._row_cells(self.cursor.y)
        self._set_row(self.cursor.y, cells[:x] + [self._blank()] * n + cells[x:])

    def delete_characters(self, count=None):
        x, n = self.cursor.x, count or 1
        cells = self._row_cells(self.cursor.y)
        self._set_row(self.cursor.y, cells[:x] + cells[x + n:] + [self._blank()] * n)

    def erase_in_display(self, how=0, private=False, *rest, **kwargs):
        if how == 3:
            return  # xterm: clears the scroll-back only, not the screen
        rows = {0: range(self.cursor.y + 1, self.lines),
                1: range(self.cursor.y),
                2: range(self.lines)}.get(how, range(0))
        for y in rows:
            self.buffer[y] = self._blank_line()
        self.dirty.update(rows)
        if how in (0, 1):
            self.erase_in_line(how)

    # -- alternate screen ------------------------------------------------
    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and any(m in _ALT_SCREEN_MODES for m in modes):
            if self.alt_saved is None:
                self.alt_saved = (self.buffer, self.cursor.x, self.cursor.y, self.cursor.attrs)
                self.buffer = self._new_buffer()
                self.dirty.update(range(self.lines))
            modes = tuple(m for m in modes if m not in _ALT_SCREEN_MODES)
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and any(m in _ALT_SCREEN_MODES for m in modes):
            if self.alt_saved is not None:
                self.buffer, x, y, attrs = self.alt_saved
                self.alt_saved = None
                if 1049 in modes:
                    self.cursor.x, self.cursor.y, self.cursor.attrs = x, y, attrs
                self.dirty.update(range(self.lines))
            modes = tuple(m for m in modes if m not in _ALT_SCREEN_MODES)
        super().reset_mode(*modes, **kwargs)

    # -- reading ---------------------------------------------------------
    def cell(self, row, col):
        return self.buffer[row][col]

    def colour(self, row, col):
        """(fg, bg, bold) of a cell as pyte names them; reverse video swapped."""
        c = self.cell(row, col)
        fg, bg = (c.bg, c.fg) if c.reverse else (c.fg, c.bg)
        return fg, bg, c.bold

    def attr(self, row, col):
        """The cell's colours as a PC attribute byte; the terminal's default
        colours count as grey on black."""
        fg, bg, bold = self.colour(row, col)
        return (PC_COLOUR.get(fg, 7) | (8 if bold else 0)
                | PC_COLOUR.get(bg, 0) << 4)


class XtermStream(pyte.ByteStream):
    """ByteStream with xterm's extra CSI finals.  By default bytes are read
    as Latin-1, one byte per cell, as the program writes 8-bit text."""

    csi = dict(pyte.ByteStream.csi, b="repeat_last", Z="cursor_back_tab",
               S="scroll_up", T="scroll_down")

    def __init__(self, screen, encoding="latin-1"):
        super().__init__(screen)
        self.latin1 = encoding.lower().replace("_", "-") in ("latin-1", "latin1", "iso-8859-1")
        if self.latin1:
            self.use_utf8 = False

    def feed(self, data):
        if self.latin1:
            pyte.Stream.feed(self, data.decode("latin-1").translate(_C1_TO_REPLACEMENT))
        else:
            super().feed(data)

    def select_other_charset(self, code):
        if not self.latin1:
            super().select_other_charset(code)
