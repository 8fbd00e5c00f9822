"""Batches over several connections at once (`parallel-transfers`): the
same files, stamps and log lines as over one, faster, and whole when the
server takes fewer connections or the user stops."""
import re

import harness
from test_batch import (cc_text, download_marked, end_text, finish, is_marked, local_panel, mark,
                        mark_tree, marked_count, put, recent_minute, shows, start, upload_marked)

NAMES = ["f%02d.txt" % i for i in range(20)]


def content(name):
    return (name.encode() + b"\n") * (50 + NAMES.index(name) * 37)


def serve_files(server, when):
    for i, name in enumerate(NAMES):
        put(server.root, name, content(name), when - i * 60)


def logins(server):
    return sum(1 for line in server.lines() if line.startswith("PASS "))


def test_twenty_marked_files_come_whole_stamped_and_logged_once(
        start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    serve_files(ftp_server, when)
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "4"})
    mark(tarn, *NAMES)
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    tarn.wait_for_text(messages["M_TRANSFER_COMPLETED"].strip())
    # The screen the batch ends on counts every file, and every byte once.
    screen = "\n".join(tarn.lines())
    assert re.search(r"\b20 %s" % messages["M_TRANSFER_IMAGE02"], screen), screen
    assert re.search(r"\b0 %s" % messages["M_TRANSFER_IMAGE03"], screen), screen
    total = sum(len(content(name)) for name in NAMES)
    assert screen.count("{:,} ".format(total)) == 2, screen  # in all, and done
    finish(tarn, messages)
    for i, name in enumerate(NAMES):
        assert (tarn.cwd / name).read_bytes() == content(name), name
        assert int((tarn.cwd / name).stat().st_mtime) == when - i * 60, name
    assert sorted(ftp_server.args("RETR")) == NAMES
    records = (tarn.home / ".tarn" / "tarn.fls").read_text().splitlines()
    assert sorted(r.rsplit("/", 1)[1] for r in records) == NAMES
    assert logins(ftp_server) > 1
    shows(tarn, lambda: marked_count(tarn) == 0)
    text = cc_text(tarn, messages)
    assert "[2] " in text
    assert harness.printf_regex(messages["M_RESP_TRANSFER_DONE"][3:]).search(text)


def test_a_server_that_takes_two_connections_gets_the_batch_done_over_two(
        start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    serve_files(ftp_server, when)
    ftp_server._server.max_cons_per_ip = 2
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "4"})
    mark(tarn, *NAMES)
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    text = messages["M_TRANSFER_COMPLETED"].strip()
    tarn.wait_for_text(text)
    # Nothing alarming: no box, no error on the screen the batch ends on.
    screen = tarn.text()
    assert "rror" not in screen and "efused" not in screen, screen
    tarn.press("enter")
    tarn.wait_for_gone(text)
    for name in NAMES:
        assert (tarn.cwd / name).read_bytes() == content(name), name
    assert logins(ftp_server) == 2
    # The next batch of the run does not knock again.
    connections = ftp_server.connections()
    for name in NAMES[:3]:
        (tarn.cwd / name).unlink()
    download_marked(tarn, messages, *NAMES[:3])
    assert ftp_server.connections() == connections + 1
    for name in NAMES[:3]:
        assert (tarn.cwd / name).read_bytes() == content(name), name


def test_q_stops_every_connection_and_a_next_download_resumes_each_file(
        start_tarn, make_home, ftp_server, messages):
    big = {"big%d.bin" % i: bytes([65 + i]) * 300000 for i in range(4)}
    for name, data in big.items():
        put(ftp_server.root, name, data)
    ftp_server.throttle(20000)
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "4"})
    mark(tarn, *sorted(big))
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    ftp_server.wait_for_command("RETR", 4)
    harness.wait_until(lambda: all((tarn.cwd / n).exists() and (tarn.cwd / n).stat().st_size > 0
                                   for n in big))
    tarn.type("Q")
    tarn.wait_for_text(end_text(messages, stopped=4))
    tarn.press("enter")
    partial = {n: (tarn.cwd / n).stat().st_size for n in big}
    assert all(0 < size < 300000 for size in partial.values()), partial
    for name, size in partial.items():
        assert (tarn.cwd / name).read_bytes() == big[name][:size]
    shows(tarn, lambda: all(is_marked(tarn, n) for n in big))
    ftp_server.throttle(0)
    ftp_server.clear_log()
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    finish(tarn, messages)
    for name, data in big.items():
        assert (tarn.cwd / name).read_bytes() == data, name
    # Each resumed after its last 64 KiB were read back and compared.
    checks = [str(s - 65536) for s in partial.values() if s > 65536]
    assert sorted(ftp_server.args("REST")) == sorted(checks + [str(s) for s in partial.values()])


def test_a_tree_comes_whole_over_several_connections(start_tarn, make_home, ftp_server, messages):
    tree = {"pub/top.txt": b"top", "pub/a/mid.txt": b"middle", "pub/a/b/deep.txt": b"deep"}
    tree.update({"pub/a/b/n%d.txt" % i: b"n" * i for i in range(6)})
    for path, data in tree.items():
        put(ftp_server.root, path, data)
    tarn = start(start_tarn, make_home, ftp_server, "/pub", **{"parallel-transfers": "3"})
    mark_tree(tarn, messages, "a")
    mark(tarn, "top.txt")
    tarn.press("ctrl-d")
    tarn.wait_for_text(harness.printf_regex(messages["M_KEEP_TREE_INTACT"].split("\n")[0]))
    tarn.press("enter")
    finish(tarn, messages)
    got = {str(p.relative_to(tarn.cwd)): p.read_bytes() for p in tarn.cwd.rglob("*") if p.is_file()}
    assert got == {path[len("pub/"):]: data for path, data in tree.items()}
    assert logins(ftp_server) > 1
    shows(tarn, lambda: not is_marked(tarn, "a") and not is_marked(tarn, "top.txt"))


def test_marked_files_go_up_over_several_connections(start_tarn, make_home, ftp_server, messages):
    local = {"u%02d.txt" % i: b"up %d\n" % i * (i + 1) for i in range(8)}
    tarn = start(start_tarn, make_home, ftp_server, local=local, **{"parallel-transfers": "4"})
    local_panel(tarn, messages)
    upload_marked(tarn, messages, *sorted(local))
    for name, data in local.items():
        assert (ftp_server.root / name).read_bytes() == data, name
    assert sorted(ftp_server.args("STOR")) == sorted(local)
    assert logins(ftp_server) > 1
    shows(tarn, lambda: not any(is_marked(tarn, n) for n in local))


def test_a_connection_dropped_during_a_batch_loses_no_file(
        start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    serve_files(ftp_server, when)
    # The browsing connection never drops; the second is closed at its
    # ninth command, among its first files' commands.
    ftp_server.drop_after(10 ** 6)
    ftp_server.drop_after(9)
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "2"})
    download_marked(tarn, messages, *NAMES)
    for name in NAMES:
        assert (tarn.cwd / name).read_bytes() == content(name), name
    records = (tarn.home / ".tarn" / "tarn.fls").read_text().splitlines()
    assert sorted(r.rsplit("/", 1)[1] for r in records) == NAMES
