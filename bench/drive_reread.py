"""Starts Tarn in a pseudo-terminal on a directory of many entries served by
pyftpdlib on loopback, rereads it (Ctrl-R) again and again and prints the
resident memory (VmRSS) after the first listing and after the last reread.

    drive_reread.py TARN ENTRIES REREADS WORKDIR

Uses the end-to-end test harness (tests/e2e): its FtpServer sends a listing
made as it is sent, the same entries each time plus one line naming the
reread, which sorts first and so shows when the reread is in.
"""
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import harness  # noqa: E402
from ftpserver import FtpServer, listing_line  # noqa: E402

tarn_binary, entries, rereads, work = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), Path(sys.argv[4])

rng = random.Random(1998)
names = []
for i in range(entries):
    stem = "%x." % i
    tail = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789_-") for _ in range(max(0, rng.randint(1, 200) - len(stem))))
    names.append((stem + tail)[:200])
body = "".join(listing_line(n, i) + "\r\n" for i, n in enumerate(names)).encode("latin-1")
reads = [0]


def listing():
    reads[0] += 1
    yield ("%s\r\n" % listing_line("0read%03d.txt" % reads[0])).encode("latin-1")
    for at in range(0, len(body), 1 << 20):
        yield body[at:at + (1 << 20)]


server = FtpServer(work / "server")
server.start()
(server.root / "dir").mkdir(exist_ok=True)
server.raw_listing(listing, "/dir")
home = harness.make_home(work, overrides={
    "options": {"login-retry": "0", "auto-fetch-descriptions": "no"},
    "firewalling": {"use-PASV-mode": "yes"},
})
tarn = harness.Tarn(home, [harness.ftp_address(server, "/dir")], binary=tarn_binary)
try:
    tarn.wait_for_text("0read001.txt", timeout=120)
    first = tarn.rss()
    for n in range(2, rereads + 2):
        tarn.press("ctrl-r")
        tarn.wait_for_text("0read%03d.txt" % n, timeout=120)
    last = tarn.rss()
finally:
    tarn.kill()
    server.stop()
print("entries %d, rereads %d" % (entries, rereads))
print("RSS after the first listing: %.1f MiB" % (first / 2**20))
print("RSS after reread %d:         %.1f MiB" % (rereads, last / 2**20))
print("ratio last/first: %.3f" % (last / first))
