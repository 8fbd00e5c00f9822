"""A batch over several connections that must stop or ask while its other
connections go on: Q or Esc ends it at once whichever connection waits on
the server, without spinning, and the program goes on afterwards."""
import os
import time

import pytest

import harness
from test_batch import (cc_text, end_text, go_to, is_marked, log_line, mark, put,
                        shows, start)
from test_hostile import ESC_LIMIT, IDLE_CPU

SMALL = {"s%d.bin" % i: bytes((i * 7 + j) % 251 for j in range(30000)) for i in range(8)}


def records(tarn):
    """The files the transfer log names: the ones done."""
    path = tarn.home / ".tarn" / "tarn.fls"
    lines = path.read_text().splitlines() if path.exists() else []
    return sorted(line.rsplit("/", 1)[1] for line in lines)


def stall_one_retr(server, on_browsing, how):
    """The first RETR on the browsing connection (the first one made), or
    on any other, is left waiting: "silent" never answers it, "no 226"
    sends the whole file and never says that it is complete. Returns
    {"name": the file} once it happened."""
    stalled = {}
    base = server._server.handler

    def ftp_RETR(self, path):
        if stalled or (self.conn == 1) != on_browsing:
            return base.ftp_RETR(self, path)
        stalled["name"] = os.path.basename(path)
        if how == "no 226":
            self.respond("150 File status okay. About to open data connection.")
            with open(path, "rb") as data:
                self._play_data_fault(data.read(), "quiet")
        return None
    server._server.handler = type("Stalling", (base,), {"ftp_RETR": ftp_RETR})
    return stalled


@pytest.mark.parametrize("lane,how,key", [
    ("browsing", "silent", "Esc"),
    ("browsing", "no 226", "Q"),
    ("extra", "silent", "Q"),
    ("extra", "no 226", "Esc"),
])
def test_a_stalled_reply_gives_way_to_the_key_at_once(start_tarn, make_home, ftp_server, messages,
                                                      lane, how, key):
    for name, data in SMALL.items():
        put(ftp_server.root, name, data)
    put(ftp_server.root, "sub/inner.txt", b"inner")
    # Slow enough that every connection takes a file before the first is through.
    ftp_server.throttle(100000)
    stalled = stall_one_retr(ftp_server, lane == "browsing", how)
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "4"})
    mark(tarn, *sorted(SMALL))
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    # The other connections carry the rest of the batch; then only the
    # stalled file is left, and waiting for it costs no CPU.
    shows(tarn, lambda: len(records(tarn)) == len(SMALL) - 1, "the other files not done")
    name = stalled["name"]
    assert name not in records(tarn)
    assert tarn.cpu_use(1.0) < IDLE_CPU
    begun = time.monotonic()
    tarn.press(key) if key == "Esc" else tarn.type(key)
    stopped = end_text(messages, done=len(SMALL) - 1, stopped=1)
    tarn.wait_for_text(stopped)
    assert time.monotonic() - begun < ESC_LIMIT, tarn.dump()
    tarn.press("enter")
    tarn.wait_for_gone(stopped)
    for other, data in SMALL.items():
        if other != name:
            assert (tarn.cwd / other).read_bytes() == data, other
    assert records(tarn) == sorted(n for n in SMALL if n != name)
    # The stalled file keeps its mark, the log says it was stopped.
    shows(tarn, lambda: is_marked(tarn, name) and not any(is_marked(tarn, n) for n in SMALL if n != name))
    # Later lines (the other connections closing) may have pushed it a screen up.
    assert log_line(messages, "M_RESP_TRANSFER_CANCELLED", name) in cc_text(tarn, messages, pages=3)
    # The browsing connection still lists, and the program ends normally.
    tarn.press("ctrl-x")
    shows(tarn, lambda: not is_marked(tarn, name))
    go_to(tarn, "sub")
    tarn.press("enter")
    harness.wait_at_path(tarn, "/sub")
    shows(tarn, lambda: "inner.txt" in tarn.text(), "no listing of /sub")
    tarn.press("F10")
    tarn.wait_for_text(messages["M_REALLY_LOGOFF"] % "127.0.0.1")
    tarn.press("enter")
    assert tarn.wait_exit() == 0
    assert "QUIT" in ftp_server.lines()
