"""Commands that cannot do what was asked say why in a box: a refusal in
the server's own words, a local directory that cannot be made, an empty
file, a download with only directories marked."""
import pytest

import harness
from test_remote_ops import answer_box, move_to, names, open_at, shows, text_of
import test_local_panel as local


def remote_delete_full_dir(tarn, messages):
    move_to(tarn, "full")
    tarn.press("f8")
    answer_box(tarn, [messages["M_REALLY_DELETE_ONE"] % "full"], "enter")


def remote_cd_missing(tarn, messages):
    tarn.type("C")
    tarn.wait_for_text(messages["M_ENTER_DIRECTORY"].strip())
    tarn.type("/nowhere")
    tarn.press("enter")


def remote_view_empty(tarn, messages):
    move_to(tarn, "empty.txt")
    tarn.press("f3")


def remote_download_dirs_only(tarn, messages):
    move_to(tarn, "full")
    tarn.type("M")  # walks the tree, then counts what it marked
    answer_box(tarn, text_of(messages, "M_WALK_TREE", "/pub/full"), "enter")
    answer_box(tarn, text_of(messages, "M_MARKED_STATISTICS", messages["M_N_FILES1"] % 1,
                             messages["M_N_DIRS1"] % 1, "1")[:1], "enter")
    move_to(tarn, "empty.txt")
    tarn.type("D")


# name, what the user does, the box's lines (messages -> lines), the server
# commands that must never arrive
REMOTE_CASES = [
    ("rmd-refused", remote_delete_full_dir,
     lambda m: text_of(m, "M_DELETE_REFUSED", "full", "550 Directory not empty."), []),
    ("cwd-refused", remote_cd_missing,
     lambda m: text_of(m, "M_CHDIR_REFUSED", "/nowhere", "550 No such directory."),
     ["LIST"]),
    ("view-empty", remote_view_empty, lambda m: text_of(m, "M_FILE_EMPTY", "empty.txt"), []),
    ("download-dirs-only", remote_download_dirs_only,
     lambda m: text_of(m, "M_NO_FILES_MARKED", "ctrl-d"), ["RETR"]),
]


@pytest.mark.list_only
@pytest.mark.parametrize("act, expected, never", [c[1:] for c in REMOTE_CASES],
                         ids=[c[0] for c in REMOTE_CASES])
def test_remote_failures_say_why(start_tarn, ftp_server, messages, act, expected, never):
    pub = ftp_server.root / "pub"
    (pub / "full").mkdir(parents=True)
    (pub / "full" / "inner.txt").write_bytes(b"x")
    (pub / "empty.txt").write_bytes(b"")
    tarn = open_at(start_tarn, ftp_server, "/pub")
    shows(tarn, lambda: names(tarn) == ["..", "full", "empty.txt"])
    ftp_server.clear_log()
    act(tarn, messages)
    answer_box(tarn, expected(messages), "enter")
    harness.wait_at_path(tarn, "/pub")
    assert not set(never) & {c.name for c in ftp_server.log()}
    assert (pub / "full" / "inner.txt").exists()
    # Nothing else was started: no entry field, no viewer left open.
    assert not tarn.find(messages["M_ENTER_RETRIEVE_AS"].strip()), tarn.dump()


def local_mkdir(name):
    def act(tarn, messages):
        tarn.press("f7")
        tarn.wait_for_text(messages["M_MKDIR_ENTER_NAME"].strip())
        tarn.type(name)
        tarn.press("enter")
    return act


def local_view(name):
    def act(tarn, messages):
        local.move_to(tarn, name)
        tarn.press("f3")
    return act


LOCAL_CASES = [
    ("mkdir-slash", local_mkdir("a/b/c"), lambda m: text_of(m, "M_MKDIR_NAME_SLASH", "a/b/c")),
    ("mkdir-existing", local_mkdir("old"),
     lambda m: text_of(m, "M_CANT_CREATE_LOCAL_DIR", "old", "File exists")),
    ("view-empty", local_view("empty.txt"), lambda m: text_of(m, "M_FILE_EMPTY", "empty.txt")),
]


@pytest.mark.parametrize("act, expected", [c[1:] for c in LOCAL_CASES],
                         ids=[c[0] for c in LOCAL_CASES])
def test_local_failures_say_why(start_tarn, messages, tmp_path, act, expected):
    cwd = tmp_path / "here"
    (cwd / "a").mkdir(parents=True)
    (cwd / "old").mkdir()
    (cwd / "empty.txt").write_bytes(b"")
    tarn = local.open_local(start_tarn, messages, cwd)
    shows(tarn, lambda: local.names(tarn) == ["..", "a", "old", "empty.txt"])
    act(tarn, messages)
    answer_box(tarn, expected(messages), "enter")
    shows(tarn, lambda: local.names(tarn) == ["..", "a", "old", "empty.txt"])
    assert sorted(p.name for p in cwd.rglob("*")) == ["a", "empty.txt", "old"]


def test_a_directory_refused_with_500_shows_the_servers_words(start_tarn, ftp_server, messages):
    # A server may answer a path it cannot take with a 500 rather than a 550.
    (ftp_server.root / "pub").mkdir()
    tarn = open_at(start_tarn, ftp_server, "/pub")
    ftp_server.refuse("CWD", "500 Command too long.", arg="/deep")
    tarn.type("C")
    tarn.wait_for_text(messages["M_ENTER_DIRECTORY"].strip())
    tarn.type("/deep")
    tarn.press("enter")
    answer_box(tarn, text_of(messages, "M_CHDIR_REFUSED", "/deep", "500 Command too long."), "enter")
    harness.wait_at_path(tarn, "/pub")
