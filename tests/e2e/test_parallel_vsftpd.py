"""Batches over several connections at once against stock vsftpd: plain,
with a limit of connections per address, and over TLS demanding that each
data connection reuse its own control connection's session."""
import re

import pytest

import harness
from test_batch import (cc_text, download_marked, finish, is_marked, mark, mark_tree, marked_count,
                        put, recent_minute, shows, start)
from test_parallel import NAMES, content
from test_tls import HEADER_SIGN, certificate, question_line  # noqa: F401 (a fixture)
from test_tls import Vsftpd as TlsVsftpd
from test_vsftpd import can_run_vsftpd, started_vsftpd

# vsftpd's own log: every connection, every login and every whole download.
LOGGED = {"xferlog_enable": "YES", "xferlog_std_format": "NO", "log_ftp_protocol": "YES"}


@pytest.fixture
def start_tarn(start_tarn):
    # Twenty files and a directory in one panel.
    return harness.on_tall_screen(start_tarn)


class ServerLog:
    """What a vsftpd log file says happened."""

    def __init__(self, path):
        self.path = path

    def _lines(self):
        return self.path.read_text().splitlines() if self.path.exists() else []

    def count(self, word):
        return sum(1 for line in self._lines() if word in line)

    def connections(self):
        return self.count("CONNECT: Client")

    def logins(self):
        return self.count("OK LOGIN: Client")

    def refused(self):
        return self.count("too many sessions for this address")

    def downloads(self):
        """The names of the files sent whole, one entry per sending."""
        found = (re.search(r'OK DOWNLOAD: Client "[^"]*", "([^"]*)"', line) for line in self._lines())
        return [m.group(1).rsplit("/", 1)[1] for m in found if m]


def serve_names(root, when):
    for i, name in enumerate(NAMES):
        put(root, "pub/" + name, content(name), when - i * 60)


def transfer_records(tarn):
    return sorted(r.rsplit("/", 1)[1]
                  for r in (tarn.home / ".tarn" / "tarn.fls").read_text().splitlines())


@pytest.fixture
def plain(tmp_path):
    """start(**vsftpd settings) -> a started vsftpd logging into its base."""
    running = []

    def start_one(**options):
        can_run_vsftpd()
        log = tmp_path / ("vsftpd%d.log" % len(running))
        generator = started_vsftpd(dict(LOGGED, vsftpd_log_file=str(log), **options))
        server = next(generator)
        server.server_log = ServerLog(log)
        running.append(generator)
        return server
    yield start_one
    for generator in running:
        generator.close()


def test_twenty_marked_files_and_a_tree_over_four_connections(start_tarn, make_home, plain, messages):
    server = plain()
    when = recent_minute()
    serve_names(server.anon_root, when)
    tree = {"a/mid.txt": b"middle", "a/b/deep.txt": b"deep"}
    tree.update({"a/b/n%d.txt" % i: b"n" * (i * 1000 + 1) for i in range(8)})
    for path, data in tree.items():
        put(server.anon_root, "pub/" + path, data, when)
    tarn = start(start_tarn, make_home, server, "/pub", **{"parallel-transfers": "4"})
    download_marked(tarn, messages, *NAMES)
    for i, name in enumerate(NAMES):
        assert (tarn.cwd / name).read_bytes() == content(name), name
        assert int((tarn.cwd / name).stat().st_mtime) == when - i * 60, name
    assert transfer_records(tarn) == NAMES
    assert sorted(server.server_log.downloads()) == NAMES
    assert server.server_log.logins() > 1
    shows(tarn, lambda: marked_count(tarn) == 0)
    assert "[2] " in cc_text(tarn, messages)

    for name in NAMES:
        (tarn.cwd / name).unlink()
    mark_tree(tarn, messages, "a")
    tarn.press("ctrl-d")
    tarn.wait_for_text(harness.printf_regex(messages["M_KEEP_TREE_INTACT"].split("\n")[0]))
    tarn.press("enter")
    finish(tarn, messages)
    got = {str(p.relative_to(tarn.cwd)): p.read_bytes() for p in tarn.cwd.rglob("*") if p.is_file()}
    assert got == tree
    for path in tree:
        assert int((tarn.cwd / path).stat().st_mtime) == when, path
    assert transfer_records(tarn) == sorted(NAMES + [p.rsplit("/", 1)[1] for p in tree])
    assert sorted(server.server_log.downloads()) == sorted(NAMES + [p.rsplit("/", 1)[1] for p in tree])
    shows(tarn, lambda: not is_marked(tarn, "a"))


def test_two_connections_per_address_do_the_batch_and_are_not_exceeded_again(
        start_tarn, make_home, plain, messages):
    server = plain(max_per_ip="2")
    when = recent_minute()
    serve_names(server.anon_root, when)
    tarn = start(start_tarn, make_home, server, "/pub", **{"parallel-transfers": "4"})
    mark(tarn, *NAMES)
    tarn.type("D")
    tarn.wait_for_text(messages["M_REALLY_TRANSFER_FROM"])
    tarn.press("enter")
    done = messages["M_TRANSFER_COMPLETED"].strip()
    tarn.wait_for_text(done)
    screen = tarn.text()
    assert "rror" not in screen and "efused" not in screen and "421" not in screen, screen
    tarn.press("enter")
    tarn.wait_for_gone(done)
    for name in NAMES:
        assert (tarn.cwd / name).read_bytes() == content(name), name
    assert transfer_records(tarn) == NAMES
    log = server.server_log
    assert log.logins() == 2 and log.refused() >= 1
    # The next batch of the run opens one more connection and no more.
    connections = log.connections()
    for name in NAMES[:3]:
        (tarn.cwd / name).unlink()
    download_marked(tarn, messages, *NAMES[:3])
    for name in NAMES[:3]:
        assert (tarn.cwd / name).read_bytes() == content(name), name
    # (Its connection and login may be given up once the browsing connection
    # has done all, so it may open none.)
    assert log.connections() <= connections + 1 and log.logins() <= 3


def download_pids(server_log):
    """The vsftpd session processes that sent a whole file."""
    return {re.search(r"\[pid (\d+)\]", line).group(1)
            for line in server_log.path.read_text().splitlines() if "OK DOWNLOAD: Client" in line}


@pytest.fixture
def tls_vsftpd(tmp_path, certificate):  # noqa: F811 (the fixture imported)
    """vsftpd demanding TLS on control and data, with each data connection
    reusing its control connection's session, and sending at most 400 kB/s
    per connection: no single connection gets through the batch alone."""
    can_run_vsftpd()
    server = TlsVsftpd(tmp_path, certificate[0], "anon_max_rate=400000\n")
    yield server
    server.stop()


@pytest.mark.parametrize("passive", [True, False], ids=["passive", "active"])
def test_every_connection_over_tls_reusing_its_own_session(start_tarn, make_home, tls_vsftpd,
                                                          messages, passive):
    big = {"t%d.bin" % i: bytes((i * 31 + j) % 253 for j in range(300000)) for i in range(8)}
    for name, data in big.items():
        put(tls_vsftpd.root, "pub/" + name, data)
    home = make_home(use_tls="yes", overrides={
        "options": {"login-bell": "no", "parallel-transfers": "4"},
        "firewalling": {"use-PASV-mode": "yes" if passive else "no"}})
    cwd = home.parent / "cwd"
    cwd.mkdir()
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/pub" % tls_vsftpd.port], cwd=cwd)
    question = question_line(messages, "M_TLS_CERT_UNVERIFIED")
    tarn.wait_for_text(question)
    tarn.press("enter")  # Once
    harness.wait_at_path(tarn, "/pub")
    download_marked(tarn, messages, *sorted(big))
    for name, data in big.items():
        assert (cwd / name).read_bytes() == data, name
    assert transfer_records(tarn) == sorted(big)
    log = ServerLog(tls_vsftpd.log)
    assert sorted(log.downloads()) == sorted(big) and log.count("FAIL DOWNLOAD") == 0
    # Every connection logged in carried files, with no second question.
    assert log.logins() > 1 and len(download_pids(log)) == log.logins()
    assert question not in tarn.text()
    assert not (home / ".tarn" / "known_certs").exists()
    text = cc_text(tarn, messages)
    assert "[2] " in text and HEADER_SIGN in text
