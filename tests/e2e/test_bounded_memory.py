"""Memory stays bounded by what the user asked for: huge listing lines, huge
listings, NUL bytes and absurd sizes in a listing, a file far larger than
listed, and rereading the same large listing again and again.  The program's
resident memory is read from /proc while it works."""
import os
import time

import pytest

import harness
from ftpserver import listing_line, unix_listing
from test_local_panel import status_counts

# About LIST and its listings: pyftpdlib offers MLSD, which these tarns do not use.
pytestmark = pytest.mark.list_only

MIB = 1 << 20
# The sanitizer build holds freed memory back for a while before reusing it;
# a short quarantine makes its resident size follow the program's own use.
SAN_ENV = {"ASAN_OPTIONS": ":".join(
    filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=1", "thread_local_quarantine_size_kb=64"]))}


def rss(tarn):
    """Resident memory of the program in bytes."""
    with open("/proc/%d/status" % tarn.pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmRSS")


def peak_rss_until(tarn, predicate, timeout=60):
    """Samples the resident memory until predicate holds; the highest seen."""
    peak = rss(tarn)
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("timed out:\n" + tarn.dump())
        peak = max(peak, rss(tarn))
        time.sleep(0.02)
    return max(peak, rss(tarn))


def session(start_tarn, make_home, server, options=None):
    """Tarn logged in and showing /pub, which holds readme.txt."""
    (server.root / "pub").mkdir(exist_ok=True)
    (server.root / "pub" / "readme.txt").write_text("read me\n")
    home = make_home(overrides={
        "options": dict({"login-retry": "0", "auto-fetch-descriptions": "no"}, **(options or {})),
        "firewalling": {"use-PASV-mode": "yes"},
    })
    tarn = start_tarn(home, [harness.ftp_address(server, "/pub")], env=SAN_ENV)
    harness.wait_at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    return tarn


def line_bytes(name, size=1):
    return (listing_line(name, size) + "\r\n").encode()


def temp_files(tarn):
    return list((tarn.home.parent / "tmp").iterdir())


def test_a_200_mb_line_is_cut_and_the_listing_still_read(start_tarn, make_home, ftp_server):
    def listing():
        yield line_bytes("before.txt")
        yield listing_line("long", 5)[:-4].encode() + b"x" * 1000
        block = b"y" * MIB
        for _ in range(200):
            yield block
        yield b"\r\n" + line_bytes("after.txt")

    tarn = session(start_tarn, make_home, ftp_server)
    base = rss(tarn)
    ftp_server.raw_listing(listing, "/pub")
    tarn.press("ctrl-r")
    peak = peak_rss_until(tarn, lambda: "after.txt" in tarn.text())
    assert "before.txt" in tarn.text() and "xxxxxxx" in tarn.text()
    assert peak - base < 100 * MIB, (base, peak)
    assert temp_files(tarn) == []


def test_a_listing_past_the_limit_is_stopped_and_not_kept(start_tarn, make_home, ftp_server, messages):
    def listing():  # 1 GiB, made as it is sent
        block = b"".join(line_bytes("big%06d.txt" % i) for i in range(16000))
        for _ in range((1 << 30) // len(block) + 1):
            yield block

    tarn = session(start_tarn, make_home, ftp_server, {"max-listing-size": "32"})
    base = rss(tarn)
    ftp_server.raw_listing(listing, "/pub")
    tarn.press("ctrl-r")
    shown = harness.printf_regex(messages["M_LISTING_TOO_LARGE"].split("\n")[1])
    peak = peak_rss_until(tarn, lambda: shown.search(tarn.text()) is not None)
    assert "/pub" in tarn.text()
    assert peak - base < 100 * MIB, (base, peak)
    tarn.press("enter")
    tarn.wait_for_gone("max-listing-size")
    assert "readme.txt" in tarn.text() and "big0" not in tarn.text()
    assert temp_files(tarn) == []

    # Esc stops such a listing at once, too.
    tarn.press("ctrl-r")
    ftp_server.wait_for_command("LIST", 3)
    time.sleep(0.3)
    started = time.monotonic()
    tarn.press("Esc")
    tarn.wait_for_gone("directory listing")
    assert time.monotonic() - started < 2
    assert "readme.txt" in tarn.text()


def test_a_nul_byte_ends_its_line_only(start_tarn, make_home, ftp_server):
    tarn = session(start_tarn, make_home, ftp_server)
    ftp_server.raw_listing(line_bytes("one.txt") + listing_line("two.txt").encode() + b"\0junk\r\n"
                           + line_bytes("three.txt"), "/pub")
    tarn.press("ctrl-r")
    tarn.wait_for_text("three.txt")
    assert "one.txt" in tarn.text() and "two.txt" in tarn.text() and "junk" not in tarn.text()


def test_sizes_past_64_bits_give_saturated_totals(start_tarn, make_home, ftp_server, messages):
    tarn = session(start_tarn, make_home, ftp_server)
    top = 9223372036854775807
    huge = ("-rw-r--r--   1 owner    group %s Jan 10 12:00 huge.bin" % ("9" * 20)).encode() + b"\r\n"
    ftp_server.raw_listing(line_bytes("a.bin", top) + line_bytes("b.bin", top) + huge, "/pub")
    tarn.press("ctrl-r")
    tarn.wait_for_text("huge.bin")
    tarn.press("ctrl-a")  # mark every file
    harness.wait_until(lambda: status_counts(tarn, messages)[3] == "3")
    files, kb, _, marked, marked_kb = status_counts(tarn, messages)
    assert (files, marked) == ("3", "3")
    assert kb == marked_kb == str(2**31 - 1)  # the most the line shows
    assert tarn.alive()


def test_a_file_far_larger_than_listed_is_viewed_only_up_to_the_limit(start_tarn, make_home, ftp_server,
                                                                     messages):
    tarn = session(start_tarn, make_home, ftp_server, {"max-view-size": "1"})
    with open(ftp_server.root / "pub" / "big.txt", "wb") as f:
        f.truncate(40 * MIB)  # sparse: no disk used
    ftp_server.raw_listing(line_bytes("readme.txt", 8) + line_bytes("big.txt", 4 * MIB), "/pub")
    tarn.press("ctrl-r")
    tarn.wait_for_text("big.txt")
    tarn.press("down")  # ".." comes first, then big.txt
    base = rss(tarn)
    tarn.press("ctrl-v")
    question = harness.printf_regex(messages["M_VIEW_TOO_LARGE"].split("\n")[1])
    harness.wait_until(lambda: question.search(tarn.text()) is not None)
    tarn.press("enter")  # show the first MiB
    cut = harness.printf_regex(messages["M_VIEW_CUT"].split("\n")[1])
    peak = peak_rss_until(tarn, lambda: cut.search(tarn.text()) is not None)
    assert "1 MiB of big.txt" in tarn.text()
    assert peak - base < 60 * MIB, (base, peak)
    assert temp_files(tarn) == []


def test_rereading_a_large_listing_gives_its_memory_back(start_tarn, make_home, ftp_server):
    reads = [0]

    def listing():
        reads[0] += 1
        block = b"".join(line_bytes("file%06d.txt" % i, i) for i in range(16000))
        for _ in range(16 * MIB // len(block)):
            yield block
        yield line_bytes("0read%02d.txt" % reads[0])  # sorts first, so it is shown

    tarn = session(start_tarn, make_home, ftp_server)
    ftp_server.raw_listing(listing, "/pub")

    def reread(n):
        tarn.press("ctrl-r")
        tarn.wait_for_text("0read%02d.txt" % n, timeout=60)
        time.sleep(0.3)

    reread(1)
    one = rss(tarn)
    for n in range(2, 21):
        reread(n)
    assert rss(tarn) < one * 1.1, (one, rss(tarn))
