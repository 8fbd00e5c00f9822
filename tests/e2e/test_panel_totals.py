"""The status line's totals follow every change of the entries or marks,
while cursor keys leave them alone."""
from test_local_panel import at, make_files, move_to, open_local, shows, status_counts


def test_local_totals_follow_marks_deletes_and_rereads(start_tarn, messages, tmp_path):
    work = tmp_path / "work"
    make_files(work, {"a.bin": 1024, "b.bin": 2048, "c.bin": 4096})
    (work / "sub").mkdir()
    tarn = open_local(start_tarn, messages, work)
    at(tarn, work)

    def counts():
        files, kb, _, marked, marked_kb = status_counts(tarn, messages)
        return files, kb, marked, marked_kb

    # (keys, files, KB, marked files, marked KB) after each step.
    steps = [
        (lambda: None, "3", "7", "0", "0"),
        (lambda: tarn.press("end", "home", "down"), "3", "7", "0", "0"),
        (lambda: (move_to(tarn, "b.bin"), tarn.press("insert")), "3", "7", "1", "2"),
        (lambda: tarn.type("*"), "3", "7", "2", "5"),
        (lambda: tarn.press("ctrl-a"), "3", "7", "3", "7"),
        (lambda: tarn.press("ctrl-x"), "3", "7", "0", "0"),
        (lambda: (move_to(tarn, "c.bin"), tarn.press("insert")), "3", "7", "1", "4"),
        (lambda: (tarn.press("F8"), tarn.press("enter")), "2", "3", "0", "0"),
        (lambda: ((work / "d.bin").write_bytes(b"x" * 8192), tarn.press("ctrl-r")), "3", "11", "0", "0"),
    ]
    for keys, *expected in steps:
        keys()
        shows(tarn, lambda: counts() == tuple(expected))
