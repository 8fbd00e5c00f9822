"""Listings that fail late: an MLSD refused after its data falls back to
LIST, and the panel says what happened."""
import pytest

import harness
from test_batch import cc_text, go_to, rows, shows


def test_an_mlsd_refused_after_its_data_falls_back_to_list(start_tarn, make_home, hostile, messages):
    server = hostile("mlsd_late_550")
    tarn = start_tarn(make_home(), ["ftp://127.0.0.1:%d/pub" % server.port])
    shows(tarn, lambda: "a.txt" in [n for n, _ in rows(tarn)], "no listing shown")
    assert [c.name for c in server.log() if c.name in ("MLSD", "LIST")] == ["MLSD", "LIST"]
    assert messages["M_RESP_MLSD_REFUSED"][4:] in cc_text(tarn, messages)
    go_to(tarn, "sub")
    tarn.press("enter")  # into sub: LIST at once, MLSD is not tried again
    shows(tarn, lambda: "b.txt" in [n for n, _ in rows(tarn)], "no listing of sub")
    assert [c.name for c in server.log() if c.name in ("MLSD", "LIST")] == ["MLSD", "LIST", "LIST"]
