"""A resume only goes on with what it continues: before REST the bytes
already there (the last 64 KiB before the resume point, or the whole part)
are read back and compared. Other bytes make it no resume: one download
asks as for an existing file, a batch sends the file whole and names it at
its end."""
import random

import harness
from test_batch import cc_text, download_marked, finish, local_panel, put, recent_minute, start, upload_marked
from test_fetch import UTC, address, answer_box, sample, serve_file, with_local_file
from test_upload_resume import FEAT_WITHOUT_REST, question_line, upload_one
from test_upload_resume import start as start_with_times

OVERLAP = 65536


def other(data):
    """As long as data, differing from its second byte on."""
    return data[:1] + bytes((b + 1) % 256 for b in data[1:])


def note_line(messages, path, reason):
    note = messages["M_NOTE_RESTARTED"] % messages[reason]
    return (messages["M_RESP_FILE_NOTE"] % (path, note))[3:]


def rest_points(*resumes):
    """The REST a checked resume at each of resumes sends: the overlap's
    start (none when the part is read from byte 0), then the resume."""
    points = []
    for at in resumes:
        if at > OVERLAP:
            points.append(str(at - OVERLAP))
        points.append(str(at))
    return points


def test_one_download_of_a_part_of_other_bytes_asks_without_resume(start_tarn, make_home, ftp_server, messages):
    data = sample(100000)
    serve_file(ftp_server, "/pub/data.bin", data)
    home = make_home()
    local = with_local_file(home, "data.bin", other(data[:1000]))
    tarn = start_tarn(home, ["-f", address(ftp_server, "/pub/data.bin")], env=UTC)
    tarn.wait_for_text(messages["M_REASON_NOT_START"])
    assert "Resume" not in tarn.text()
    answer_box(tarn, messages, "M_REGET_NOT_START")  # Overwrite is the first button
    assert harness.wait_until(lambda: local.read_bytes() == data)
    assert ftp_server.args("REST") == []  # the part read from byte 0, the file fetched whole
    assert ftp_server.args("RETR") == ["data.bin", "data.bin"]


def test_a_batch_overwrites_a_part_of_other_bytes_and_resumes_a_true_one(
        start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    foreign, grown = sample(53399), sample(200000)
    put(ftp_server.root, "f05.bin", foreign, when)
    put(ftp_server.root, "grow.bin", grown, when)
    tarn = start(start_tarn, make_home, ftp_server)
    # Newer and smaller here: the unattended table resumes both.
    put(tarn.cwd, "f05.bin", bytes(1000), when + 600)
    put(tarn.cwd, "grow.bin", grown[:70000], when + 600)
    download_marked(tarn, messages, "f05.bin", "grow.bin")
    assert (tarn.cwd / "f05.bin").read_bytes() == foreign
    assert (tarn.cwd / "grow.bin").read_bytes() == grown
    # Only the true part is resumed, after its check.
    assert ftp_server.args("REST") == rest_points(70000)
    log = cc_text(tarn, messages)
    assert note_line(messages, "/f05.bin", "M_REASON_NOT_START")[:60] in log
    assert "/grow.bin: " not in log


def test_a_batch_upload_onto_a_part_of_other_bytes_sends_the_file_whole(
        start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    data = sample(200000)
    put(ftp_server.root, "half.bin", other(data[:70000]), when)
    put(ftp_server.root, "true.bin", data[:90000], when)
    tarn = start_with_times(start_tarn, make_home, ftp_server, {"half.bin": (data, when), "true.bin": (data, when)})
    local_panel(tarn, messages)
    upload_marked(tarn, messages, "half.bin", "true.bin")
    assert (ftp_server.root / "half.bin").read_bytes() == data
    assert (ftp_server.root / "true.bin").read_bytes() == data
    assert ftp_server.args("REST") == [str(70000 - OVERLAP)] + rest_points(90000)
    assert sorted(ftp_server.wire_uploads(), key=len) == [data[90000:], data]
    tarn.press("tab")
    log = cc_text(tarn, messages)
    assert note_line(messages, "/half.bin", "M_REASON_NOT_START")[:60] in log


def test_a_refused_overlap_read_fetches_the_file_whole(start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    data = sample(100000)
    put(ftp_server.root, "grow.bin", data, when)
    tarn = start(start_tarn, make_home, ftp_server)
    put(tarn.cwd, "grow.bin", data[:80000], when + 600)
    ftp_server.refuse("REST", "502 Command not implemented.")
    download_marked(tarn, messages, "grow.bin")
    assert (tarn.cwd / "grow.bin").read_bytes() == data
    log = cc_text(tarn, messages)
    assert note_line(messages, "/grow.bin", "M_REASON_UNCHECKED")[:60] in log


def test_a_file_given_back_after_a_lost_connection_resumes_after_the_check(
        start_tarn, make_home, ftp_server, messages):
    data = sample(100000)
    # Either may be cut first: both start with the bytes the cut one gets.
    files = {"a.bin": data, "b.bin": data[:30000] + other(data[30000:])}
    for name, data in files.items():
        put(ftp_server.root, name, data)
    # The first RETR sends 30000 bytes, then both connections close.
    ftp_server.data_fault("RETR", partial=data[:30000], then="drop")
    tarn = start(start_tarn, make_home, ftp_server, **{"parallel-transfers": "2"})
    download_marked(tarn, messages, *sorted(files))
    for name, data in files.items():
        assert (tarn.cwd / name).read_bytes() == data, name
    cut = [c.arg for c in ftp_server.log() if c.name == "RETR"][0]
    per_file = [c.line for c in ftp_server.log() if c.name == "REST" or c.line == "RETR " + cut]
    # Cut, read back whole (30000 bytes: from byte 0), then resumed.
    assert per_file == ["RETR " + cut] * 2 + ["REST 30000", "RETR " + cut]


def test_one_upload_onto_a_part_of_other_bytes_asks_again_without_resume(
        start_tarn, make_home, ftp_server, messages):
    when = recent_minute()
    data = sample(100000)
    put(ftp_server.root, "half.bin", other(data[:40000]), when)
    tarn = start_with_times(start_tarn, make_home, ftp_server, {"half.bin": (data, when)})
    local_panel(tarn, messages)
    upload_one(tarn, messages, "half.bin")
    tarn.wait_for_text(question_line(messages, "M_UPLOAD_RESUME", -1))
    tarn.press("enter")  # resume, as far as the sizes tell
    tarn.wait_for_text(messages["M_REASON_NOT_START"])
    assert "Resume" not in tarn.text()
    tarn.press("enter")  # overwrite
    finish(tarn, messages)
    assert (ftp_server.root / "half.bin").read_bytes() == data
    assert ftp_server.wire_uploads() == [data] and ftp_server.args("REST") == []


def test_an_append_cut_off_goes_on_after_what_the_server_holds(start_tarn, make_home, ftp_server, messages):
    ftp_server.refuse("FEAT", FEAT_WITHOUT_REST)  # uploads resume with APPE
    when = recent_minute()
    # More than the socket buffers on the way take: the sender stalls.
    data = random.Random(7).randbytes(24_000_000)
    put(ftp_server.root, "half.bin", data[:70000], when)
    home = make_home(overrides={"options": {"login-bell": "no", "parallel-transfers": "1"},
                                "network": {"network-timeout": "2"}})
    put(home.parent / "cwd", "half.bin", data, when)
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/" % ftp_server.port], cwd=home.parent / "cwd")
    assert harness.wait_until(lambda: tarn.lines()[-1].strip() == "127.0.0.1:/"), tarn.dump()
    # The first APPE stops being read on the way, with part of it written.
    ftp_server.stall_upload(3_000_000)
    local_panel(tarn, messages)
    upload_marked(tarn, messages, "half.bin")
    held = (ftp_server.root / "half.bin").read_bytes()
    assert len(held) == len(data) and held == data
    # The second APPE goes on after what the server held, once read back.
    after = [c.line for c in ftp_server.log() if c.name in ("APPE", "SIZE", "REST", "RETR")]
    assert after[:4] == ["REST 4464", "RETR half.bin", "APPE half.bin", "SIZE /half.bin"], after
    assert after[4].startswith("REST ") and int(after[4][5:]) + OVERLAP > 70000, after
    assert after[5:] == ["RETR half.bin", "APPE half.bin"], after
