"""upload-all-dirs (Ctrl-U): marked local directories go up as whole trees,
with the marked files beside them, into the remote panel's directory."""
import os
import pwd
import stat

import pytest

import harness
from test_batch import cc_text, end_text, is_marked, local_panel, mark, shows, start
from test_vsftpd import USER, user_session, vsftpd  # noqa: F401 (a fixture)

STAMP = 1593606896  # 2020-07-01 12:34:56 UTC
# A batch of a few hundred files may take longer than one wait.
LONG_WAIT = harness.TIMEOUT * 6


def make_tree(cwd, messages, dirs, files_per_dir):
    """tree/ in cwd: dirs directories of files_per_dir files, a level below
    each, empty directories, links that lead out of the tree, a FIFO and a
    name with a line break; returns the notes the batch ends with for the
    four left out."""
    outside = cwd.parent / "outside"
    outside.mkdir()
    (outside / "secret.txt").write_bytes(b"never uploaded")
    tree = cwd / "tree"
    for d in range(dirs):
        sub = tree / ("d%02d" % d) / "sub"
        sub.mkdir(parents=True)
        for f in range(files_per_dir):
            where = sub if f % 2 else sub.parent
            path = where / ("f%03d.txt" % f)
            path.write_bytes(("%s\n" % path.relative_to(cwd)).encode() * (1 + f % 7))
            os.utime(path, (STAMP, STAMP))
    (tree / "empty").mkdir()
    (tree / "d00" / "sub" / "empty too").mkdir()
    os.symlink(outside, tree / "out")
    os.symlink(outside / "secret.txt", tree / "d01" / "secret.txt")
    os.mkfifo(tree / "pipe")
    (tree / "d00" / "two\nlines.txt").write_bytes(b"a name no server takes")
    link, fifo, name = (messages[key] for key in ("M_TREE_SKIP_LINK", "M_TREE_SKIP_SPECIAL",
                                                 "M_NAME_FAULT_CONTROL"))
    return ["tree/out: " + link, "tree/d01/secret.txt: " + link, "tree/pipe: " + fifo,
            "tree/d00/two\\x0alines.txt: " + name]



def contents(root, under="."):
    """(directories, {file: bytes}) below root: links not followed, only
    regular files, none whose name holds a line break."""
    dirs, files = set(), {}
    for top, subdirs, names in os.walk(root / under):
        for name in subdirs:
            path = os.path.join(top, name)
            if not os.path.islink(path):
                dirs.add(os.path.relpath(path, root))
        for name in names:
            path = os.path.join(top, name)
            if "\n" not in name and stat.S_ISREG(os.lstat(path).st_mode):
                files[os.path.relpath(path, root)] = open(path, "rb").read()
    return dirs, files


def logins(server):
    return sum(1 for line in server.lines() if line.startswith("PASS "))


def upload_tree(tarn, messages, question, end):
    """Marks tree and beside.txt in the local panel, answers the question
    (which must read question) and waits for the end line end."""
    local_panel(tarn, messages)
    tarn.press("ctrl-r")  # the tree was made after the start
    mark(tarn, "tree", "beside.txt")
    tarn.press("ctrl-u")
    tarn.wait_for_text(harness.printf_regex(messages["M_REALLY_UPLOAD_TREE"].split("\n")[0]))
    assert question in tarn.text(), tarn.dump()
    tarn.press("enter")
    # The end line may take two rows: its start is waited for, the whole of
    # it looked for in the screen's words.
    tarn.wait_for_text(end[:40], timeout=LONG_WAIT)
    screen = tarn.text()
    assert end in " ".join(screen.split()), screen
    tarn.press("enter")
    tarn.wait_for_gone(end[:40])
    return screen


@pytest.mark.parametrize("lanes", ["1", "4"])
def test_a_marked_tree_arrives_whole_and_no_link_is_followed(
        start_tarn, make_home, ftp_server, messages, lanes):
    tarn = start(start_tarn, make_home, ftp_server, local={"beside.txt": b"beside"},
                 **{"parallel-transfers": lanes})
    notes = make_tree(tarn.cwd, messages, 10, 30)
    screen = upload_tree(tarn, messages, "Upload 301 files in 23 directories",
                         end_text(messages, done=301, skipped=4))
    # The server holds the local tree, empty directories too, and nothing else.
    local_dirs, local_files = contents(tarn.cwd, "tree")
    local_files["beside.txt"] = b"beside"
    # The screen the batch ends on counts every byte once: in all, and done.
    assert screen.count("{:,} ".format(sum(len(data) for data in local_files.values()))) == 2, screen
    assert contents(ftp_server.root) == (local_dirs | {"tree"}, local_files)
    assert "secret.txt" not in str(sorted(ftp_server.root.rglob("*")))
    assert not [p for p in ftp_server.root.rglob("*") if "lines" in p.name or p.name == "pipe"]
    # Every file carries its local time; none in a directory made now was
    # asked about first.
    assert {int(os.stat(ftp_server.root / name).st_mtime) for name in local_files if name != "beside.txt"} \
        == {STAMP}
    assert [a for a in ftp_server.args("SIZE") if a.startswith("/tree/")] == []
    assert len(ftp_server.args("MKD")) == 23
    records = (tarn.home / ".tarn" / "tarn.fls").read_text().splitlines()
    assert sorted(r.split("127.0.0.1:", 1)[1] for r in records) == \
        sorted("/" + name for name in local_files)
    assert (logins(ftp_server) == 1) == (lanes == "1")
    shows(tarn, lambda: not is_marked(tarn, "tree") and not is_marked(tarn, "beside.txt"))
    # Each entry left out is named with why.
    log = cc_text(tarn, messages)
    for note in notes:
        assert note[:78] in log, log


def test_a_remote_file_in_the_way_fails_that_directory_and_the_rest_arrives(
        start_tarn, make_home, ftp_server, messages):
    (ftp_server.root / "tree").mkdir()
    (ftp_server.root / "tree" / "d01").write_bytes(b"in the way")
    tarn = start(start_tarn, make_home, ftp_server, local={"beside.txt": b"beside"})
    make_tree(tarn.cwd, messages, 3, 4)
    # d00 is there with two of its files: the same one is kept, a shorter
    # one resumed, as in an upload of marked files.
    same, shorter = "tree/d00/f000.txt", "tree/d00/sub/f001.txt"
    (ftp_server.root / "tree" / "d00" / "sub").mkdir(parents=True)
    (ftp_server.root / same).write_bytes((tarn.cwd / same).read_bytes())
    half = (tarn.cwd / shorter).read_bytes()[:20]
    (ftp_server.root / shorter).write_bytes(half)
    # d01 and its sub are not made: their 4 files fail.
    screen = upload_tree(tarn, messages, "Upload 13 files in 9 directories",
                         end_text(messages, done=8, failed=4, skipped=5, dirs=2))
    assert int(os.stat(ftp_server.root / same).st_mtime) != STAMP  # not sent again
    assert str(len(half)) in ftp_server.args("REST")
    # Only files in directories that were there are asked about.
    assert [a for a in ftp_server.args("SIZE") if "/d02" in a] == []
    reason = messages["M_NOTE_REMOTE_DIR_REFUSED"].split("%s")[0]
    assert "/tree/d01: %s550 " % reason in screen, screen
    assert (ftp_server.root / "tree" / "d01").read_bytes() == b"in the way"
    local_dirs, local_files = contents(tarn.cwd, "tree")
    got_dirs, got_files = contents(ftp_server.root)
    assert got_dirs == {d for d in local_dirs if not d.startswith("tree/d01")} | {"tree"}
    assert {n: b for n, b in got_files.items() if n != "tree/d01"} == \
        {n: b for n, b in local_files.items() if not n.startswith("tree/d01/")} | {"beside.txt": b"beside"}
    # The tree is not all there: it stays marked; the file beside it does not.
    shows(tarn, lambda: is_marked(tarn, "tree") and not is_marked(tarn, "beside.txt"))
    # The server's own words are in the control log, with the note.
    log = cc_text(tarn, messages)
    assert "/tree/d01: %s550 " % reason in log, log


def test_stock_vsftpd_takes_the_tree_into_a_directory_it_has(start_tarn, make_home, vsftpd, messages):
    # vsftpd refuses MKD of a directory that is there (550); CWD enters it
    # and its files arrive.
    there = vsftpd.user_root / "tree" / "d00"
    there.mkdir(parents=True)
    for d in (there, there.parent):
        os.chown(d, pwd.getpwnam(USER).pw_uid, -1)
    tarn = user_session(start_tarn, make_home, vsftpd, messages, passive=True, local={"beside.txt": b"beside"})
    make_tree(tarn.cwd, messages, 2, 3)
    upload_tree(tarn, messages, "Upload 7 files in 7 directories", end_text(messages, done=7, skipped=4))
    local_dirs, local_files = contents(tarn.cwd, "tree")
    local_files["beside.txt"] = b"beside"
    assert contents(vsftpd.user_root) == (local_dirs | {"tree"}, local_files)
