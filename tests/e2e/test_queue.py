"""The transfer queue: batches that go on in the background while the user
browses, views and starts more; the queue's view and keys; what is left at
F10 taken up at the next start."""
import os
import re
import time

import harness
from test_batch import (cc_text, finish, go_to, mark, put, recent_minute, rows, shows, start,
                        start_marked_download)

NAMES = ["q%d.bin" % i for i in range(6)]


def brief(messages):
    """The start of the queue's brief on the panels' status line."""
    return messages["M_QUEUE_BRIEF"].split("%d")[0]


def queue_title(messages):
    return messages["M_QUEUE_TITLE"] + ":"


def serve(server, size=160_000):
    when = recent_minute()
    data = {}
    for i, name in enumerate(NAMES):
        data[name] = os.urandom(size)
        put(server.root, "pub/" + name, data[name], when - i * 60)
    put(server.root, "other/readme.txt", b"hello from other\n")
    return data, when


def show_queue(tarn, messages):
    """W until the queue's view shows: a key typed while the panel waits on
    the server (the listing read again after an upload) is not taken."""
    for _ in range(10):
        tarn.type("W")
        if harness.wait_until(lambda: tarn.find(queue_title(messages)), 3):
            return
    raise AssertionError("no queue view:\n" + tarn.dump())


def leave_queue(tarn, messages):
    tarn.press("esc")
    tarn.wait_for_gone(queue_title(messages))


def queue_rows(tarn):
    """The queue view's rows: (state text, remote path) per file."""
    out = []
    for line in tarn.lines()[2:-2]:
        match = re.search(r"^(?:get|put)\s+[\d,]+  (.*?)  (/\S+) [-<][->] ", line)
        if match:
            out.append((match.group(1).strip(), match.group(2)))
    return out


def local_names(tarn):
    return [name for name, _ in rows(tarn)]


def test_b_sends_a_running_batch_to_the_queue_while_the_user_browses(
        start_tarn, make_home, ftp_server, messages):
    data, when = serve(ftp_server)
    ftp_server.throttle(20000)
    tarn = start(start_tarn, make_home, ftp_server, path="/pub", **{"parallel-transfers": "3"})
    start_marked_download(tarn, messages, *NAMES)
    tarn.wait_for_text(messages["M_TRANSFER_KEYS_QUEUE"])
    tarn.type("B")
    # Back at the panel at once, with the queue in brief.
    tarn.wait_for_text(brief(messages))
    assert messages["M_TRANSFER_KEYS_QUEUE"] not in tarn.text()
    # Meanwhile: another directory, a file viewed there.
    tarn.type("\\")
    go_to(tarn, "other")
    tarn.press("enter")
    go_to(tarn, "readme.txt")
    tarn.press("ctrl-v")
    assert harness.wait_until(lambda: tarn.lines()[1].startswith("hello from other")), tarn.dump()
    tarn.press("esc")
    tarn.wait_for_text("127.0.0.1:/other")
    # The queue shows every file, some of them on their way.
    show_queue(tarn, messages)
    shown = queue_rows(tarn)
    assert sorted(path for _, path in shown) == ["/pub/" + n for n in NAMES], tarn.dump()
    running = messages["M_QUEUE_RUNNING"].split(" ")[0]
    assert any(state.startswith(running) for state, _ in shown), tarn.dump()
    leave_queue(tarn, messages)
    # The local panel shows the files as they land, without a key.
    tarn.press("tab")
    shows(tarn, lambda: all(n in local_names(tarn) for n in NAMES), "files not shown")
    shows(tarn, lambda: brief(messages) not in tarn.text(), "queue not idle")
    for i, name in enumerate(NAMES):
        assert (tarn.cwd / name).read_bytes() == data[name], name
        assert int((tarn.cwd / name).stat().st_mtime) == when - i * 60, name
    records = (tarn.home / ".tarn" / "tarn.fls").read_text().splitlines()
    assert sorted(r.rsplit("/", 1)[1] for r in records) == NAMES
    # The browsing connection stayed where the user took it.
    tarn.press("tab")
    tarn.wait_for_text("127.0.0.1:/other")
    assert "Not connected" not in tarn.text()


def test_a_refused_file_shows_the_reason_and_goes_on_retry(start_tarn, make_home, ftp_server, messages):
    (ftp_server.root / "in").mkdir()
    local = {"a.txt": b"a" * 5000, "b.txt": b"b" * 7000, "c.txt": b"c" * 9000}
    ftp_server.refuse("STOR", reply="553 Not allowed here.", arg="b.txt", times=1)
    tarn = start(start_tarn, make_home, ftp_server, path="/in", local=local,
                 **{"parallel-transfers": "2", "background-transfers": "yes"})
    tarn.press("tab")
    mark(tarn, *local)
    tarn.type("U")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_TO"])
    tarn.press("enter")
    # No transfer screen: the panel comes back while the queue works.
    shows(tarn, lambda: (ftp_server.root / "in" / "c.txt").exists() and
          (ftp_server.root / "in" / "a.txt").exists(), "uploads not done")
    show_queue(tarn, messages)
    failed = messages["M_QUEUE_FAILED"] % "553 Not allowed here."
    tarn.wait_for_text(failed)
    shows(tarn, lambda: dict((p, s) for s, p in queue_rows(tarn)).get("/in/a.txt") == messages["M_QUEUE_DONE"],
          "a.txt not done")
    assert not (ftp_server.root / "in" / "b.txt").exists()
    # The failed file is the second row.
    tarn.press("home")
    tarn.press("down")
    tarn.type("R")
    shows(tarn, lambda: dict((p, s) for s, p in queue_rows(tarn)).get("/in/b.txt") == messages["M_QUEUE_DONE"],
          "retry not done")
    for name, body in local.items():
        assert (ftp_server.root / "in" / name).read_bytes() == body, name
    # Removed from the list, the done file is gone from the view only.
    tarn.press("home")
    tarn.press("delete")
    shows(tarn, lambda: len(queue_rows(tarn)) == 2, "not removed")
    assert (ftp_server.root / "in" / "a.txt").exists()
    leave_queue(tarn, messages)


def test_items_left_at_f10_are_offered_and_resumed_at_the_next_start(
        start_tarn, make_home, ftp_server, messages):
    data, when = serve(ftp_server, size=300_000)
    ftp_server.throttle(20000)
    options = {"parallel-transfers": "2", "background-transfers": "yes"}
    tarn = start(start_tarn, make_home, ftp_server, path="/pub", **options)
    start_marked_download(tarn, messages, *NAMES)
    tarn.wait_for_text(brief(messages))
    # Some bytes of the first files are in before the user leaves.
    shows(tarn, lambda: any((tarn.cwd / n).exists() and (tarn.cwd / n).stat().st_size > 20000
                            for n in NAMES), "nothing arrived")
    tarn.press("f10")
    question = messages["M_QUEUE_EXIT_QUESTION"].split("%d")[0]
    tarn.wait_for_text(question)
    tarn.press("right")  # Leave
    tarn.press("enter")
    assert tarn.wait_exit() == 0
    kept = tarn.home / ".tarn" / "queue"
    assert kept.exists()
    assert kept.stat().st_mode & 0o777 == 0o600
    text = kept.read_text(errors="replace")
    assert "127.0.0.1" in text and "anonymous" in text
    assert harness.ANON_PASSWORD not in text
    partial = [n for n in NAMES if (tarn.cwd / n).exists() and 0 < (tarn.cwd / n).stat().st_size < 300_000]
    assert partial, [(tarn.cwd / n).stat().st_size for n in NAMES if (tarn.cwd / n).exists()]
    ftp_server.throttle(0)
    ftp_server.clear_log()
    # The next start, at the same site and in the same directories.
    again = start_tarn(tarn.home, ["ftp://127.0.0.1:%d/pub" % ftp_server.port], cwd=tarn.cwd)
    offer = messages["M_QUEUE_OFFER"].split("%d")[1].split("%s")[0]
    again.wait_for_text(offer)
    again.press("enter")
    shows(again, lambda: all((tarn.cwd / n).exists() and (tarn.cwd / n).read_bytes() == data[n]
                             for n in NAMES), "not whole")
    for i, name in enumerate(NAMES):
        assert int((tarn.cwd / name).stat().st_mtime) == when - i * 60, name
    # What was there was resumed, not fetched again from the start.
    assert any(arg != "0" for arg in ftp_server.args("REST")), ftp_server.lines()
    shows(again, lambda: not kept.exists(), "queue file kept after it was taken up")


def test_a_damaged_queue_file_is_told_and_left_as_it_is(start_tarn, make_home, ftp_server, messages):
    home = make_home(overrides={"options": {"login-bell": "no"}})
    damaged = home / ".tarn" / "queue"
    damaged.write_bytes(b"tarn-queue 1\nsite 127.0.0.1 x\n")
    damaged.chmod(0o600)
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/" % ftp_server.port])
    tarn.wait_for_text(messages["M_QUEUE_DAMAGED"].split("%s")[0])
    tarn.press("enter")
    assert damaged.read_bytes() == b"tarn-queue 1\nsite 127.0.0.1 x\n"


def test_the_queue_view_follows_a_resize_and_an_edit_of_the_settings(
        start_tarn, make_home, ftp_server, messages, tmp_path):
    serve(ftp_server)
    ftp_server.throttle(20000)
    home = tmp_path
    editor = home / "editor.sh"
    editor.write_text("#!/bin/sh\necho '; edited' >> \"$1\"\ntouch %s\n" % (home / "edited"))
    editor.chmod(0o755)
    tarn = start(start_tarn, make_home, ftp_server, path="/pub",
                 **{"parallel-transfers": "2", "background-transfers": "yes", "text-editor": str(editor)})
    start_marked_download(tarn, messages, *NAMES)
    show_queue(tarn, messages)
    for rows_, cols in ((14, 50), (30, 100)):
        tarn.resize(rows_, cols)
        keys = messages["M_QUEUE_KEYS"][:cols].rstrip()
        assert harness.wait_until(lambda: tarn.lines()[-1].startswith(keys[:20]) and
                                  tarn.lines()[0].startswith(queue_title(messages))), tarn.dump()
    # The settings are edited while files run: the queue goes on with the
    # ones it was given.
    leave_queue(tarn, messages)
    tarn.press("F9")
    assert harness.wait_until(lambda: (home / "edited").exists()), tarn.dump()
    show_queue(tarn, messages)
    # Paused, nothing more is started; going on finishes the rest.
    tarn.type("P")
    tarn.wait_for_text(messages["M_QUEUE_BRIEF_PAUSED"].lstrip(", "))
    tarn.type("P")
    shows(tarn, lambda: all(state == messages["M_QUEUE_DONE"] for state, _ in queue_rows(tarn)) and
          len(queue_rows(tarn)) == len(NAMES), "queue not done")


def test_a_dropped_file_is_resumed_and_a_stalled_one_stops_at_once(start_tarn, make_home, ftp_server, messages):
    data, _ = serve(ftp_server, size=200_000)
    # The first file's data breaks off after its first bytes, with the
    # control connection; the second one's stalls, both connections silent.
    ftp_server.data_fault("RETR", partial=data[NAMES[0]][:50_000], then="drop")
    tarn = start(start_tarn, make_home, ftp_server, path="/pub",
                 **{"parallel-transfers": "1", "background-transfers": "yes"})
    start_marked_download(tarn, messages, NAMES[0])
    shows(tarn, lambda: (tarn.cwd / NAMES[0]).exists() and (tarn.cwd / NAMES[0]).read_bytes() == data[NAMES[0]],
          "dropped file not whole")
    rests = [arg for arg in ftp_server.args("REST") if arg != "0"]
    assert rests and int(rests[-1]) >= 50_000 - 65536, ftp_server.lines()
    ftp_server.data_fault("RETR", partial=data[NAMES[1]][:30_000], then="stall")
    start_marked_download(tarn, messages, NAMES[1])
    show_queue(tarn, messages)
    running = messages["M_QUEUE_RUNNING"].split(" ")[0]
    shows(tarn, lambda: any(s.startswith(running) and p.endswith(NAMES[1]) for s, p in queue_rows(tarn)),
          "stalled file not running")
    # Waiting on a silent server costs no CPU, and the keys stay free.
    assert tarn.cpu_use(1.0) < 0.2
    tarn.press("end")
    tarn.type("S")
    # The stopped transfer's connection waits a few seconds for what the
    # server still owes, as any stop does, and is then let go.
    stopped = messages["M_QUEUE_STOPPED"].split("%")[0]
    assert harness.wait_until(lambda: any(s.startswith(stopped) and p.endswith(NAMES[1])
                                          for s, p in queue_rows(tarn)), 8), tarn.dump()
    tarn.type("R")
    shows(tarn, lambda: (tarn.cwd / NAMES[1]).read_bytes() == data[NAMES[1]], "stalled file not whole on retry")


def test_a_server_of_one_connection_keeps_the_batch_on_its_screen(start_tarn, make_home, ftp_server, messages):
    serve(ftp_server, size=300_000)
    ftp_server._server.max_cons_per_ip = 1
    ftp_server.throttle(20000)
    tarn = start(start_tarn, make_home, ftp_server, path="/pub", **{"parallel-transfers": "3"})
    start_marked_download(tarn, messages, *NAMES)
    tarn.wait_for_text(messages["M_TRANSFER_KEYS_QUEUE"])
    # The extra connections, tried at the start, are refused: the server
    # takes one.
    time.sleep(3)
    assert "[2]" not in tarn.text() and "[3]" not in tarn.text(), tarn.dump()
    tarn.type("B")
    time.sleep(1)
    assert messages["M_TRANSFER_KEYS_QUEUE"] in tarn.text(), tarn.dump()
    tarn.type("Q")
    stopped = messages["M_TRANSFER_STOPPED"].split("%s")[0]
    tarn.wait_for_text(stopped)
    tarn.press("enter")
    tarn.wait_for_gone(stopped)
    assert messages["M_QUEUE_ONE_CONNECTION"][4:60] in cc_text(tarn, messages, pages=3)
    show_queue(tarn, messages)
    tarn.wait_for_text(messages["M_QUEUE_EMPTY"])
